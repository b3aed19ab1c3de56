#pragma once
// The manual control screen "手动控制" (F9): the operator drives the saw by hand. Hold buttons
// set their marker while held, toggles invert theirs, the mode buttons switch between manual and
// automatic, four value fields write PLC variables, and lamps and fields show the PLC.

#include <map>
#include <vector>

#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/ui/plcscreen.h"

class CContinueButton;
class CDynamicLed;
class CNumKeyBoardStatic;

class CFormViewF9 : public CPlcScreen {
public:
    CFormViewF9(wxWindow* parent, CKerfpilotDoc& document);

    CContinueButton& Button(int id) const;
    CDynamicLed& Lamp(int id) const;
    CNumKeyBoardStatic& Field(int id) const;

private:
    void SetUpControls() override;
    void RefreshAreas() override;
    void RefreshMarker(int byte, int bit) override;

    void OnButton(const ManualButton& button, bool pressed);
    void OnMode(int id);
    bool ConfirmStopDownload();
    void OnValueEntered(const PlcValueField& field);
    std::string ControlLabel(int id) const;

    void RefreshButtonTexts();
    void RefreshLamps(decltype(PlcBit::Area) area);
    void RefreshValues();
    void ShowLamp(const ManualLamp& lamp);
    bool Bit(const PlcBit& bit) const;
    bool Bit(const PlcMarker& marker) const {
        return Bit({PlcBit::kMarker, marker.Byte, marker.Bit});
    }

    std::vector<PlcValueField> valueFields_;
    std::map<int, CContinueButton*> buttons_;
    std::map<int, CDynamicLed*> lamps_;
    std::map<int, CNumKeyBoardStatic*> fields_;
    decltype(PlcImage::MB) markers_{};
    decltype(PlcImage::QB) outputs_{};
    decltype(PlcImage::VD) reals_{};
    decltype(PlcImage::VW) words_{};
};

#pragma once
// The machine parameter screen "机床参数设置" (F10): eight reals of the PLC, each a value field
// whose keypad entry is written at once and which shows the PLC's value whenever it changes.

#include <vector>

#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/ui/plcscreen.h"

class CNumKeyBoardStatic;

class CFormViewF10 : public CPlcScreen {
public:
    static constexpr int kGroupBoxId = 1294;

    CFormViewF10(wxWindow* parent, CKerfpilotDoc& document);

    CNumKeyBoardStatic& Field(int id) const;

private:
    void SetUpControls() override;
    void RefreshAreas() override;
    void OnValueEntered(const MachineParameterRow& row);

    std::vector<MachineParameterRow> rows_;
    std::vector<CNumKeyBoardStatic*> fields_;  // in row order
    decltype(PlcImage::VD) reals_{};
};

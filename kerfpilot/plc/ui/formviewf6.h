#pragma once
// The I/O signal screen "输入/输出信号" (F6): the inputs and outputs that the site's I.txt and
// Q.txt list, each as a lamp with its text in the grid of its group box, following the PLC.

#include <array>
#include <vector>

#include "kerfpilot/plc/ui/plcscreen.h"

class CColorStatic;
class CDynamicLed;

class CFormViewF6 : public CPlcScreen {
public:
    static constexpr int kInputBoxId = 1086;
    static constexpr int kOutputBoxId = 1087;
    static constexpr int kFirstInputLedId = 1224;
    static constexpr int kFirstOutputLedId = 1324;

    CFormViewF6(wxWindow* parent, CKerfpilotDoc& document);

    // The lamp and text of a signal (byte * 8 + bit); none when its list does not name it.
    CDynamicLed* InputLed(int index) const { return inputs_.at(index).Led; }
    CDynamicLed* OutputLed(int index) const { return outputs_.at(index).Led; }
    CColorStatic* InputText(int index) const { return inputs_.at(index).Text; }
    CColorStatic* OutputText(int index) const { return outputs_.at(index).Text; }

private:
    struct Signal {
        CColorStatic* Text = nullptr;
        CDynamicLed* Led = nullptr;
    };
    using Signals = std::array<Signal, 128>;
    using Bytes = std::array<std::uint8_t, 16>;

    void SetUpControls() override;
    void RefreshAreas() override;
    void CreateSignals(char letter, int boxId, int firstLedId, Signals& signals);
    static void ShowBits(const Signals& signals, const Bytes& bytes);

    Signals inputs_{};
    Signals outputs_{};
    Bytes inputBytes_{};
    Bytes outputBytes_{};
};

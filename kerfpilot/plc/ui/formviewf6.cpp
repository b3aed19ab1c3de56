#include "kerfpilot/plc/ui/formviewf6.h"

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/plc/signalgrid.h"
#include "kerfpilot/plc/signallists.h"
#include "platform/win/controltemplate.h"

namespace {

using win::ControlKind;

constexpr std::array<win::ControlTemplate, 2> kControls{{
    {CFormViewF6::kInputBoxId, ControlKind::GroupBox, 8, 7, 657, 178, "输入信号I0.0_I15.7"},
    {CFormViewF6::kOutputBoxId, ControlKind::GroupBox, 8, 185, 657, 194, "输出信号Q0.0_Q15.7"},
}};

// The index counts byte * 8 + bit: index 13 reads byte 1, bit 5. Because of at(), an index past
// 127 throws.
bool BitOf(const std::array<std::uint8_t, 16>& bytes, int index) {
    return (bytes.at(index / 8) >> (index % 8)) & 1;
}

}  // namespace

CFormViewF6::CFormViewF6(wxWindow* parent, CKerfpilotDoc& document)
    : CPlcScreen(parent, document, station::ScreenId::F6) {
    win::CreateControls(*this, kControls);
}

void CFormViewF6::SetUpControls() {
    // After the language texts, so that the signals' texts are the lists' own.
    CreateSignals('I', kInputBoxId, kFirstInputLedId, inputs_);
    CreateSignals('Q', kOutputBoxId, kFirstOutputLedId, outputs_);
}

void CFormViewF6::CreateSignals(char letter, int boxId, int firstLedId, Signals& signals) {
    // The list's file is named by the letter, so 'I' reads I.txt and 'Q' reads Q.txt from the
    // application folder.
    const std::string file = std::string(1, letter) + ".txt";
    const std::vector<SignalLine> lines = ReadSignalList(Document().AppFolder / file, letter);
    Bytes& bytes = letter == 'I' ? inputBytes_ : outputBytes_;
    // Copies the live area first so that each new lamp starts in the PLC's current state.
    CopyArea(bytes, letter == 'I' ? Image().IB : Image().QB);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const SignalLine& line = lines[k];
        // at() throws if a list line names an index above 127.
        Signal& signal = signals.at(line.Index);
        // The cell row is the line's position k in the list, not its signal index, so the grid
        // packs without gaps even when the list skips signals.
        const wxRect lamp =
            CreateCellText(boxId, SignalCell, static_cast<int>(k), line.Text, signal.Text);
        signal.Led =
            new CDynamicLed(this, firstLedId + line.Index, lamp.GetPosition(), lamp.GetSize());
        ShowBitLamp(*signal.Led, BitOf(bytes, line.Index));
    }
}

void CFormViewF6::RefreshAreas() {
    CopyArea(inputBytes_, Image().IB);
    ShowBits(inputs_, inputBytes_);
    CopyArea(outputBytes_, Image().QB);
    ShowBits(outputs_, outputBytes_);
}

void CFormViewF6::ShowBits(const Signals& signals, const Bytes& bytes) {
    // Walks all 128 slots; slots with no lamp are ones the list never named.
    for (std::size_t index = 0; index < signals.size(); ++index) {
        if (signals[index].Led) {
            ShowBitLamp(*signals[index].Led, BitOf(bytes, static_cast<int>(index)));
        }
    }
}

#pragma once
// What the I/O, M-signal, manual control and machine parameter screens add to the machine screen
// base: the link test, the PLC update split into the full refresh and the one-bit refresh of a
// marker write, the copies of the image's areas, the writes with the event-log line of an entry
// the PLC did not take (on the fault line until the PLC shows it), and the signal grid's texts.

#include <mutex>
#include <string>
#include <string_view>

#include "kerfpilot/plc/plcimage.h"
#include "kerfpilot/plc/signalgrid.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/machinescreen.h"

class CColorStatic;
class CDynamicLed;
class CNumKeyBoardStatic;

class CPlcScreen : public CMachineScreen {
public:
    // Language texts, the screen's own controls, the status row, then the first refresh.
    void OnInitialUpdate() final;

    // Every area the screen shows, then the status lines.
    void RefreshAll() override;

protected:
    // Showing the screen refreshes all it shows: the PLC's updates went to another screen.
    CPlcScreen(wxWindow* parent, CKerfpilotDoc& document, station::ScreenId id);

    // Runs after the language texts and before the status row starts.
    virtual void SetUpControls() {}
    // The screen's own areas from the image (the words are the row's).
    virtual void RefreshAreas() = 0;
    // A marker write reported with its writer's tag; the screens that show no difference
    // refresh their areas.
    virtual void RefreshMarker(int /*byte*/, int /*bit*/) { RefreshAreas(); }

    bool Linked() const;

    // A copy of one image area, taken under the link's lock.
    template <typename Area>
    void CopyArea(Area& copy, const Area& area) const {
        std::lock_guard lock(Document().Plc.ImageLock);
        copy = area;
    }
    const PlcImage& Image() const;

    // Whether a write was handed to the link; one that was not goes to the event log with the
    // control's text and the value, and the screen keeps showing the PLC's value.
    bool Written(int handed, std::string_view controlText, std::string_view value);
    // The completion of a write handed over: the same log line when the PLC did not take it;
    // then hears the outcome.
    PlcWriteDone LogIfNotTaken(std::string_view controlText, std::string_view value,
                               PlcWriteDone then = {});
    // The same, and the write not taken stands on the fault line until the PLC shows the value
    // asked (COPCClient::KeepUntilHeld).
    PlcWriteDone SayUntilHeld(const PlcValue& asked, std::string_view controlText,
                              std::string_view value, PlcWriteDone then = {});
    // A value field's entry written to its word or real; a text that is no number writes nothing.
    // True when it was handed to the link; then hears whether the PLC took it.
    bool WriteField(const CNumKeyBoardStatic& field, int area, int address, int writerTag,
                    std::string_view controlText, PlcWriteDone then = {});
    // A hold button's marker, and a toggle's new value.
    void WriteHold(int writerTag, int byte, int bit, bool pressed, std::string_view controlText);
    void WriteBit(int writerTag, int byte, int bit, int value, std::string_view controlText);

    // The k-th listed signal's text, created in its cell of the group box's grid; returns where
    // the signal's lamp or button goes.
    using CellOf = GridCell (*)(const GridRect& groupBox, int k);
    wxRect CreateCellText(int boxId, CellOf cellOf, int k, std::string_view text,
                          CColorStatic*& created);

private:
    win::LResult OnPlcMessage(win::MessageId message, win::WParam wParam,
                              win::LParam lParam) override;
};

// Green while the bit is 1, red while 0.
void ShowBitLamp(CDynamicLed& led, bool set);

// The text of a window of the screen by id, for the log line of its write.
std::string ControlText(const wxWindow& screen, int id);

#pragma once
// What every screen of the main frame has in common: its id, its document, the messages the frame
// relays to it, the hooks the frame calls on a switch, and the F-key convention (F2..F10 ask the
// frame for their screen, F12 held writes the fault-recovery marker). A screen whose own window
// is not built yet is this base alone: an empty panel of the screen's size.

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/panel.h>

#include <optional>
#include <string>

#include "kerfpilot/base/stationmessages.h"
#include "platform/win/usermessage.h"

class CKerfpilotDoc;
class CNumKeyboardDlg;

class CStationScreen : public wxPanel, private wxEventFilter {
public:
    // The layouts are 674 x 436 dialog units.
    static wxSize ScreenSize();

    CStationScreen(wxWindow* parent, CKerfpilotDoc& document, station::ScreenId id);
    ~CStationScreen() override;

    station::ScreenId Id() const { return id_; }
    CKerfpilotDoc& Document() const { return document_; }

    // Runs once, after the window is created and the document has been read.
    virtual void OnInitialUpdate() {}

    // Called by the frame on every switch to the nesting and manual-layout screens (F2, F5).
    virtual void RefreshPlanTree() {}
    // Called by the frame on every switch to the simulation screen (F4), in this order.
    virtual void SyncFirstInFirstCut() {}
    virtual void LoadPatternForSimulation() {}
    // The station's status changed: the screen's status row shows it.
    virtual void ShowStatus() {}
    // The log line of the fault-recovery hold starting or ending, in the screen's texts.
    virtual std::string FaultRecoveryLogLine(bool started) const;

protected:
    // The clock, once a second.
    virtual win::LResult OnClockTick() { return 0; }
    // PLC and download notices relayed by the frame (update, spare, link lost, download state,
    // and on the cutting screen group sent, download finished, group wrap).
    virtual win::LResult OnPlcMessage(win::MessageId, win::WParam, win::LParam) { return 0; }
    // A new event-log line (the log screen).
    virtual win::LResult OnLogLine(std::string_view) { return 0; }
    // A wheel turn anywhere on the screen (screen coordinates); true when the screen took it.
    virtual bool OnWheel(int /*delta*/, const wxPoint& /*screenPoint*/) { return false; }

private:
    int FilterEvent(wxEvent& event) override;
    void OnIdle(wxIdleEvent& event);
    bool HandleFunctionKey(const wxKeyEvent& key);
    static bool IsMenuKey(const wxKeyEvent& key);
    // The other screen that a key press asks for.
    std::optional<station::ScreenId> ScreenAskedFor(const wxKeyEvent& key) const;
    bool HandleKeyOnKeypad(CNumKeyboardDlg& keypad, const wxKeyEvent& key);
    CNumKeyboardDlg* KeypadOf(wxObject* object) const;
    bool ContainsWindow(const wxObject* object) const;
    bool TakesKeysOf(const wxObject* object) const;
    void AskFrame(win::LParam switchViewParam);

    CKerfpilotDoc& document_;
    const station::ScreenId id_;
};

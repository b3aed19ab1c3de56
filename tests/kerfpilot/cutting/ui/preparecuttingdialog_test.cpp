// The prepare-cutting dialog driven through its controls' events, shown modally as its callers
// show it, and a screenshot of it.

#include "kerfpilot/cutting/ui/preparecuttingdialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "labelsmith/postekprinting.h"
#include "platform/win/controltemplate.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/tempappfolder.h"

namespace {

using Dlg = CPrepareCuttingDialog;

// Text entries such as combo boxes and text controls give their typed value; any other control
// gives its label. The result comes back as UTF-8.
std::string Text(const wxWindow& dialog, int id) {
    const wxWindow* control = win::FindControl(dialog, id);
    if (const auto* entry = dynamic_cast<const wxTextEntry*>(control)) {
        return std::string(entry->GetValue().ToUTF8().data());
    }
    return std::string(control->GetLabel().ToUTF8().data());
}

// Lets the dialog take the printing system's answer on where labels go; false when it has not
// come after the wait.
bool AwaitPrinter(const Dlg& dialog) {
    // Polls at most 6000 rounds of a yield plus a 5 ms sleep, about 30 seconds. The yields let the
    // queued answer reach the dialog, and the loop ends as soon as AskingForPrinter turns false.
    for (int round = 0; round < 6000 && dialog.AskingForPrinter(); ++round) {
        wxYield();
        wxMilliSleep(5);
    }
    return !dialog.AskingForPrinter();
}

class PrepareCuttingDialog : public ::testing::Test {
protected:
    // PRINTER is set before the dialog is built so its printer question sees the default. The
    // counters give 12 groups starting at index 0 (shown as 1), 11 continuous and 3 sheets in a
    // load, as the first test reads them back.
    PrepareCuttingDialog() {
        setenv("PRINTER", "QL-Label", 1);
        dialog_ = new Dlg(nullptr);
        dialog_->SetAppFolder(folder_.Path());
        dialog_->SetCounters(12, 0, 0, 11, 10, 3, 5);  // the whole pattern's run
        dialog_->SetMostSheetsPerLoad(20);
        PrintSettings settings;
        // Label-text-files mode with a stored name of "Stored": the first test still shows
        // "QL-Label", the default printer, and it shows the 60.7 width as "60".
        settings.PrintMode = PrintSettings::kLabelTextFiles;
        settings.PrinterName = "Stored";
        settings.LabelWidth = 60.7f;
        dialog_->SetPrintSettings(settings);
    }
    // The steps run in order. The dialog's pending printer question is awaited while PRINTER is
    // still set. Destroy and the pending events then take the dialog down, the static language
    // texts are freed, and only then is PRINTER removed.
    ~PrepareCuttingDialog() override {
        AwaitPrinter(*dialog_);  // its question reads PRINTER
        dialog_->Destroy();
        wxTheApp->ProcessPendingEvents();
        Dlg::FreeLanguageTexts();
        unsetenv("PRINTER");
    }

    // The cast is unchecked, so the caller must name the control's real type for that id.
    template <typename Control>
    Control& At(int id) {
        return *static_cast<Control*>(win::FindControl(*dialog_, id));
    }

    // SetSelection raises no event, so the pick a user would make is sent by hand. The index is in
    // the event's int and the combo is its object, so a handler reading either one sees it.
    void Choose(int id, int index) {
        auto& combo = At<wxComboBox>(id);
        combo.SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, id);
        event.SetInt(index);
        event.SetEventObject(&combo);
        combo.GetEventHandler()->ProcessEvent(event);
    }

    void Type(int id, const char* text) {
        At<wxComboBox>(id).SetValue(wxString::FromUTF8(text));  // raises the text event
    }

    // The click goes straight to the OK button's handler, so the dialog does not need to be shown
    // for it.
    void PressOk() {
        wxCommandEvent event(wxEVT_BUTTON, Dlg::kOkId);
        At<wxButton>(Dlg::kOkId).GetEventHandler()->ProcessEvent(event);
    }

    TempAppFolder folder_;
    Dlg* dialog_ = nullptr;
};

TEST_F(PrepareCuttingDialog, OpensOnTheWholePatternWithTheDefaultPrinter) {
    // OnInitDialog is called directly, without showing the dialog, which is enough to fill the
    // controls.
    dialog_->OnInitDialog();
    EXPECT_EQ(Text(*dialog_, Dlg::kPrinterId), "QL-Label") << "PRINTER names it: known at once";
    // The wait must succeed before the other fields are read, so that they reflect the printing
    // system's answer.
    ASSERT_TRUE(AwaitPrinter(*dialog_));
    EXPECT_EQ(Text(*dialog_, Dlg::kGroupCountId), "12");
    EXPECT_EQ(Text(*dialog_, Dlg::kStartGroupId), "1");
    EXPECT_EQ(Text(*dialog_, Dlg::kCurrentGroupId), "1");
    EXPECT_EQ(Text(*dialog_, Dlg::kContinuousId), "11");
    EXPECT_EQ(At<wxComboBox>(Dlg::kContinuousId).GetCount(), 12u);
    EXPECT_EQ(Text(*dialog_, Dlg::kSheetsInLoadId), "3");
    EXPECT_EQ(Text(*dialog_, Dlg::kPrinterId), "QL-Label");
    // The 60.7 width set in the fixture shows cut down to "60".
    EXPECT_EQ(Text(*dialog_, Dlg::kLabelWidthId), "60");
    EXPECT_TRUE(At<wxRadioButton>(Dlg::kLabelFilesId).GetValue());
}

// With the printer library and two label queues the printer shown is the queue the labels will
// go to: the default printer's, else the one the fallback name finds (on a site without a default
// printer too), or the queue of a run that goes on. OK hands the one shown back.
TEST(PrepareCuttingDialogOnCups, ShowsTheQueueTheLabelsGoTo) {
    TestCupsScheduler scheduler;
    ASSERT_TRUE(scheduler.Running());
    scheduler.AddLabelQueue("LBL-A1");
    scheduler.AddLabelQueue("Hall2", "POSTEK G-3106");
    const TempAppFolder folder;
    // The printer library is linked into the app folder under the name the dialog loads it by.
    std::filesystem::create_symlink(std::filesystem::absolute(PrinterLibrary()),
                                    folder.Path() / kLabelPrinterLibraryName);
    const struct {
        const char* what;
        const char* defaultPrinter;  // none: no default printer
        std::string runPrinter;
        std::string shown;
    } cases[] = {
        {"no default printer", nullptr, "", "Hall2"},
        {"the default printer's queue", "LBL-A1", "", "LBL-A1"},
        {"a default printer without a queue", "Gone", "", "Hall2"},
        {"a run that goes on", "LBL-A1", "Hall2", "Hall2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // LPDEST is cleared in every case so that only PRINTER, or its absence, decides the
        // default printer.
        unsetenv("LPDEST");
        if (c.defaultPrinter) {
            setenv("PRINTER", c.defaultPrinter, 1);
        } else {
            unsetenv("PRINTER");
        }
        // The dialog is built on the heap because it is ended with Destroy rather than by going
        // out of scope.
        auto* dialog = new Dlg(nullptr);
        dialog->SetAppFolder(folder.Path());
        dialog->SetCounters(2, 0, 0, 1, 2, 2, 1);
        dialog->SetPrintSettings(PrintSettings{});
        dialog->SetRunPrinter(c.runPrinter);
        dialog->OnInitDialog();
        ASSERT_TRUE(AwaitPrinter(*dialog));
        EXPECT_EQ(Text(*dialog, Dlg::kPrinterId), c.shown);
        PrintSettings chosen;
        // OK hands back the printer that was shown, so both checks expect the same queue.
        dialog->GetPrintSettings(chosen);
        EXPECT_EQ(chosen.PrinterName, c.shown);
        dialog->Destroy();
        // Pending events are processed so that each case's dialog is gone before the next case
        // starts.
        wxTheApp->ProcessPendingEvents();
    }
    unsetenv("PRINTER");
    Dlg::FreeLanguageTexts();
}

// Opened as its callers open it: what the printer field shows, then Cancel.
class ReadPrinterAndCancel : public wxExpectModalBase<Dlg, ReadPrinterAndCancel> {
public:
    // The string is written through a reference because OnInvoked is const and runs inside
    // ShowModal, while the test reads the string afterwards.
    explicit ReadPrinterAndCancel(std::string& shown) : shown_(shown) {}

protected:
    // The value returned here becomes ShowModal's result, so the dialog ends as if Cancel had been
    // pressed.
    int OnInvoked(Dlg* dialog) const override {
        shown_ = Text(*dialog, Dlg::kPrinterId);
        return wxID_CANCEL;
    }

private:
    std::string& shown_;
};

// With the scheduler stopped (SIGSTOP) throughout, the dialog opens all the same and shows where
// labels go as far as the station knows it: the site's printer, or the queue of a run that goes
// on. The question to the scheduler waits beside it.
TEST(PrepareCuttingDialogOnCups, OpensOnAStoppedSchedulerShowingTheKnownQueue) {
    TestCupsScheduler scheduler;
    ASSERT_TRUE(scheduler.Running());
    scheduler.AddLabelQueue("LBL-A1");
    const TempAppFolder folder;
    std::filesystem::create_symlink(std::filesystem::absolute(PrinterLibrary()),
                                    folder.Path() / kLabelPrinterLibraryName);
    unsetenv("LPDEST");
    unsetenv("PRINTER");  // the default printer is the scheduler's to tell
    // The scheduler stays stopped for both loop rounds, so no answer from it can arrive while the
    // dialog is open.
    scheduler.Freeze();
    for (const std::string runPrinter : {"", "Hall2"}) {
        SCOPED_TRACE(runPrinter);
        // This dialog lives on the stack: it is shown modally, ended by the expectation, and
        // destroyed at the end of each round.
        Dlg dialog(nullptr);
        dialog.SetAppFolder(folder.Path());
        dialog.SetCounters(2, 0, 0, 1, 2, 2, 1);
        PrintSettings site;
        site.PrintMode = PrintSettings::kLabelPrinter;
        site.PrinterName = "LBL-A1";  // printinfo.ini's
        dialog.SetPrintSettings(site);
        dialog.SetRunPrinter(runPrinter);
        std::string shown;
        int answer = 0;
        // wxTEST_DIALOG answers the modal loop with ReadPrinterAndCancel, so ShowModal returns
        // even though the scheduler never answers.
        wxTEST_DIALOG(answer = dialog.ShowModal(), ReadPrinterAndCancel(shown));
        EXPECT_EQ(answer, wxID_CANCEL);
        EXPECT_EQ(shown, runPrinter.empty() ? "LBL-A1" : runPrinter);
    }
    // The scheduler must still be running after both dialogs have closed, and it is only then let
    // go on.
    EXPECT_TRUE(scheduler.Running());
    scheduler.Thaw();
    Dlg::FreeLanguageTexts();
}

TEST_F(PrepareCuttingDialog, TheListsFollowTheStartAndOkNeedsTwoPresses) {
    dialog_->OnInitDialog();
    ASSERT_TRUE(AwaitPrinter(*dialog_));
    dialog_->Show();
    // Picking start index 4 of 12 groups leaves 8 groups. The current-group list therefore gets 8
    // entries and the continuous count becomes 7.
    Choose(Dlg::kStartGroupId, 4);
    EXPECT_EQ(At<wxComboBox>(Dlg::kCurrentGroupId).GetCount(), 8u);
    EXPECT_EQ(Text(*dialog_, Dlg::kContinuousId), "7");
    Choose(Dlg::kContinuousId, 4);
    // The current-group list now begins at group 5, so its item 3 is "8".
    EXPECT_EQ(At<wxComboBox>(Dlg::kCurrentGroupId).GetString(3).ToUTF8().data(), std::string("8"));
    EXPECT_EQ(Text(*dialog_, Dlg::kHintId), "提示：连续组数改变");

    // A letter puts the list back on its first item at once.
    Type(Dlg::kCurrentGroupId, "a");
    // A letter puts the current group back on the list's first item, group 5.
    EXPECT_EQ(Text(*dialog_, Dlg::kCurrentGroupId), "5");

    // The first press only relabels OK and leaves the dialog shown; the second press closes it
    // with wxID_OK.
    PressOk();
    EXPECT_EQ(Text(*dialog_, Dlg::kOkId), "最终确认");
    EXPECT_TRUE(dialog_->IsShown());
    At<wxRadioButton>(Dlg::kNoLabelsId).SetValue(true);
    At<wxCheckBox>(Dlg::kContinueId).SetValue(true);
    PressOk();
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
    // The values read back are 0-based: start 4 is the group shown as 5.
    EXPECT_EQ(dialog_->StartGroup(), 4);
    EXPECT_EQ(dialog_->CurrentGroup(), 4);
    EXPECT_EQ(dialog_->ContinuousCount(), 3);
    EXPECT_EQ(dialog_->ContinueWithFollowing(), 1);
    PrintSettings settings;
    dialog_->GetPrintSettings(settings);
    EXPECT_EQ(settings.PrintMode, PrintSettings::kNoLabels);
    EXPECT_EQ(settings.PrinterName, "QL-Label");
}

TEST_F(PrepareCuttingDialog, TheSpinSetsTheSheetsAndANonIntegerIsRefused) {
    dialog_->OnInitDialog();
    auto& spin = At<wxSpinButton>(Dlg::kSheetsSpinId);
    // SetValue on a spin button raises no event, so the spin event carrying position 7 is sent by
    // hand.
    spin.SetValue(7);
    wxSpinEvent event(wxEVT_SPIN, Dlg::kSheetsSpinId);
    event.SetPosition(7);
    spin.GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(Text(*dialog_, Dlg::kSheetsInLoadId), "7");

    // ChangeValue raises no text event, so "x" sits in the field unchecked until OK is pressed.
    At<wxTextCtrl>(Dlg::kSheetsInLoadId).ChangeValue(wxASCII_STR("x"));
    PressOk();
    // The press after the one that relabelled OK hits the "x" and opens a message box. That box is
    // answered OK, and the dialog's OK keeps its second-stage label.
    wxTEST_DIALOG(PressOk(), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(Text(*dialog_, Dlg::kOkId), "最终确认");
    At<wxTextCtrl>(Dlg::kSheetsInLoadId).ChangeValue(wxASCII_STR("0"));
    // With OK already at its second stage, a press with 0 is answered on the hint line.
    PressOk();
    EXPECT_EQ(Text(*dialog_, Dlg::kHintId), "提示：输入编组数据不合法");
}

// The caller's path: ShowModal, answered by pressing OK twice inside the dialog.
class PressOkTwice : public wxExpectModalBase<Dlg, PressOkTwice> {
protected:
    // Both clicks go to OK's handler inside the modal loop. The dialog's return code after the
    // second click is what ShowModal returns.
    int OnInvoked(Dlg* dialog) const override {
        for (int press = 0; press < 2; ++press) {
            wxCommandEvent event(wxEVT_BUTTON, Dlg::kOkId);
            win::FindControl(*dialog, Dlg::kOkId)->GetEventHandler()->ProcessEvent(event);
        }
        return dialog->GetReturnCode();
    }
};

// A run of groups 5 to 10 stopped after group 6 was cut.
TEST_F(PrepareCuttingDialog, OpensOnAStoppedRunFromItsFirstGroupNotYetCut) {
    // The stopped run is 0-based start index 4, shown as 5, with group 6 done. The dialog opens on
    // group 7, which is selection 2 of the 6 entries for groups 5 to 10, and it hands back 6.
    dialog_->SetCounters(12, 6, 4, 5, 10, 3, 5);
    dialog_->OnInitDialog();
    EXPECT_EQ(Text(*dialog_, Dlg::kStartGroupId), "5");
    EXPECT_EQ(Text(*dialog_, Dlg::kCurrentGroupId), "7");
    EXPECT_EQ(Text(*dialog_, Dlg::kContinuousId), "5");
    EXPECT_EQ(At<wxComboBox>(Dlg::kCurrentGroupId).GetSelection(), 2);
    EXPECT_EQ(At<wxComboBox>(Dlg::kCurrentGroupId).GetCount(), 6u);
    PressOk();
    PressOk();
    EXPECT_EQ(dialog_->CurrentGroup(), 6);
    EXPECT_EQ(dialog_->StartGroup(), 4);
    EXPECT_EQ(dialog_->ContinuousCount(), 5);
}

TEST_F(PrepareCuttingDialog, ShownModallyItClosesWithOkAfterTwoPresses) {
    int answer = 0;
    wxTEST_DIALOG(answer = dialog_->ShowModal(), PressOkTwice());
    EXPECT_EQ(answer, wxID_OK);
    // Pressing OK twice on the fixture's counters hands back start 0, a continuous count of 11 and
    // 3 sheets in a load.
    EXPECT_EQ(dialog_->StartGroup(), 0);
    EXPECT_EQ(dialog_->ContinuousCount(), 11);
    EXPECT_EQ(dialog_->SheetsInLoad(), 3);
}

TEST_F(PrepareCuttingDialog, LanguageFileRenamesControlsAndTheCaption) {
    // The language file lives in the app folder's UI_Language folder. Each line is an id and its
    // text: 1321 and 1350 rename controls, and 6001 sets the caption.
    folder_.WriteFile("UI_Language/PrepareCutting.txt",
                      "1321 Cutting\n1350 Go on\n6001 Prepare\n7000 x\n");
    dialog_->OnInitDialog();
    EXPECT_EQ(Text(*dialog_, 1321), "Cutting");
    EXPECT_EQ(Text(*dialog_, Dlg::kContinueId), "Go on");
    EXPECT_EQ(dialog_->GetTitle().ToUTF8().data(), std::string("Prepare"));
}

TEST_F(PrepareCuttingDialog, EveryControlLiesInsideTheDialog) {
    dialog_->OnInitDialog();
    // The dialog is placed and shown, and its events are run, so the children have their final
    // sizes before they are measured.
    dialog_->Move(0, 0);
    dialog_->Show();
    wxTheApp->ProcessPendingEvents();
    wxYield();
    const wxRect client(wxPoint(0, 0), dialog_->GetClientSize());
    for (const wxWindow* child : dialog_->GetChildren()) {
        // A failing check names the id of the child that lies outside the client area.
        EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetId();
    }
    // The screenshot of the dialog, for a look.
    if (const char* shot = std::getenv("KP_SCREENSHOT_DIR")) {
        const wxSize size = dialog_->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC memory(bitmap);
        wxClientDC client(dialog_);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
        // The bitmap is taken out of the memory DC before it is saved.
        memory.SelectObject(wxNullBitmap);
        bitmap.SaveFile(wxString::FromUTF8(std::string(shot) + "/preparecutting.png"),
                        wxBITMAP_TYPE_PNG);
    }
}

}  // namespace

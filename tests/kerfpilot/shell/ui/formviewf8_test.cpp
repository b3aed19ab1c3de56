// The log screen and the status row as the station shows them: the live and replayed logs, the
// deletion of the logs, the clocks, the LEDs, the status lines and the F-buttons.

#include "kerfpilot/shell/ui/formviewf8.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/plc/plcnotify.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/logfiledialog.h"
#include "kerfpilot/shell/ui/statusscreen.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/editor/ui/simulatedinput.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/tempappfolder.h"
#include "tests/support/xbuttons.h"

namespace {

using station::ScreenId;

// The open-file dialog for log files, cancelled: it opens in the log folder and fits the screen.
class ExpectLogFileDialog : public wxExpectModalBase<CLogFileDialog, ExpectLogFileDialog> {
public:
    explicit ExpectLogFileDialog(std::filesystem::path logFolder)
        : logFolder_(std::move(logFolder)) {}

protected:
    // Returns Cancel without choosing a file. The 1024 x 768 limits are the screen size the dialog
    // must fit within.
    int OnInvoked(CLogFileDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->Wildcard()), "日志文件 (*.log)|*.log|所有文件 (*.*)|*.*");
        EXPECT_EQ(dialog->StartFolder(), logFolder_);
        EXPECT_LE(dialog->GetSize().y, 768);
        EXPECT_LE(dialog->GetSize().x, 1024);
        EXPECT_EQ(Utf8(win::FindControl(*dialog, wxID_CANCEL)->GetLabel()), "取消");
        return wxID_CANCEL;
    }

private:
    std::filesystem::path logFolder_;
};

// Each test builds the station windows anew over its own temporary folder and document, so no log
// lines or screens carry over from one test to the next.
class LogScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the startup line and creates log/.keep, so the log folder exists before the frame
        // starts writing the run's log.
        StartupLogText() = StartupTexts().LogText();
        folder.WriteFile("log/.keep", "");
        frame = CreateStationWindows(document, StationScreens());
        frame->Show();
    }
    void TearDown() override {
        document.Plc.Connected = 0;  // no server stands behind the link the tests fake
        frame->Destroy();
        // Runs idle processing so the destroyed frame is really deleted before the fixture's
        // folder and document go away.
        wxTheApp->ProcessIdle();
    }

    CFormViewF8& ShowF8() {
        // The screen id travels as the LParam of the switch, as a window message would carry it.
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F8));
        return *dynamic_cast<CFormViewF8*>(frame->ActiveScreen());
    }
    static std::string Cell(const wxListCtrl& list, long row, int column) {
        return Utf8(list.GetItemText(row, column));
    }
    static std::string ColumnTitle(wxListCtrl& list, int column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(column, item);
        return Utf8(item.GetText());
    }
    // Columns 0 to 3 are the number, the time, the category and the text.
    static std::vector<std::string> Row(const wxListCtrl& list, long row) {
        std::vector<std::string> cells;
        for (int column = 0; column < 4; ++column) {
            cells.push_back(Cell(list, row, column));
        }
        return cells;
    }
    // The lines of the run's log as they stand in memory.
    std::vector<std::string> LoggedTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : document.LogLines) {
            // Drops everything up to the first space. A line with no space gives npos + 1, which
            // is 0, so the whole line is kept.
            texts.push_back(line.substr(line.find(' ') + 1));
        }
        return texts;
    }
    void Link(std::uint16_t faultWord, std::uint16_t workStateWord) {
        // Only marks the link up and writes the two words into the PLC image; the screen reads
        // them from there.
        document.Plc.Connected = 1;
        document.Image.VW[PlcImage::kFaultWord] = faultWord;
        document.Image.VW[PlcImage::kWorkStateWord] = workStateWord;
    }

    TempAppFolder folder;
    DefaultSettings defaults;
    // Declared after defaults because the document is built from it, and members initialize in
    // declaration order.
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
};

TEST_F(LogScreen, ShowsTheStartUpLineAndEachNewLine) {
    CFormViewF8& f8 = ShowF8();
    wxListCtrl& live = f8.LiveList();
    ASSERT_EQ(live.GetItemCount(), 1);
    const auto first = Row(live, 0);
    EXPECT_EQ(first[0], "0");
    EXPECT_EQ(first[1].size(), 19u);  // 2026/12/14_14:05:09
    EXPECT_EQ(first[1][10], '_');
    // The number column counts from 0. The category is WriteLog's second argument, 0 for the
    // startup line and 1 for the line below.
    EXPECT_EQ(first[2], "0");
    EXPECT_EQ(first[3], "系统启动！");
    document.WriteLog("板 1  号", 1);
    ASSERT_EQ(live.GetItemCount(), 2);
    EXPECT_EQ(Cell(live, 1, 0), "1");
    EXPECT_EQ(Cell(live, 1, 2), "1");
    EXPECT_EQ(Cell(live, 1, 3), "板 1  号");
    EXPECT_EQ(ColumnTitle(live, 3), "说明");
}

// The newest line comes into view while the list shows its end; scrolled back by the operator
// (the wheel over the list), the list stays on the lines they read, until they scroll to the end.
TEST_F(LogScreen, TheLiveListFollowsNewLinesUnlessScrolledBack) {
    CFormViewF8& f8 = ShowF8();
    wxListCtrl& live = f8.LiveList();
    const auto lastRowShown = [&] {
        // True when the top row plus the rows a page holds reaches the row count, that is, when
        // the last row is on screen.
        return live.GetTopItem() + live.GetCountPerPage() >= live.GetItemCount();
    };
    for (int i = 1; i <= 30; ++i) {
        document.WriteLog(text::FormatC("第%d行", i), 1);
        EXPECT_TRUE(lastRowShown()) << i;
    }
    // Lets the list lay out and scroll, so GetTopItem reflects what is really shown.
    Settle();
    ASSERT_GT(live.GetTopItem(), 0);
    wxUIActionSimulator input;
    // The wheel goes to the window under the pointer, so the pointer is put over the list first.
    input.MouseMove(live.ClientToScreen(wxPoint(live.GetClientSize().x / 2, 60)));
    Settle(200);
    ASSERT_TRUE(TurnMouseWheel(3));
    Settle();
    const long readingAt = live.GetTopItem();
    ASSERT_FALSE(lastRowShown());
    document.WriteLog("新的一行", 1);
    Settle();
    EXPECT_EQ(live.GetTopItem(), readingAt);
    EXPECT_FALSE(lastRowShown());

    // Twenty notches down reach the end again, and from there the list follows new lines once
    // more.
    ASSERT_TRUE(TurnMouseWheel(-20));
    Settle();
    ASSERT_TRUE(lastRowShown());
    document.WriteLog("最新的一行", 1);
    Settle();
    EXPECT_TRUE(lastRowShown());
    // Moves the pointer off the list before ImageMagick's import captures the root window; system
    // returns 0 when the capture succeeds.
    input.MouseMove(frame->ClientToScreen(wxPoint(1000, 700)));
    Settle();
    const std::string command = "import -window root '" + ShotPath("f8_following_new_lines") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(LogScreen, ReplaysALogFileAndASecondPressClearsIt) {
    const auto log = folder.WriteFile(
        "log/old.log", text::Utf8ToCodePage("2011/05/03_14:05:09 0 系统启动！\r\n无空格\r\n"
                                            "2011/05/03_14:05:10\r\n"
                                            "2011/05/03_14:05:10 1 故障：3   急停 按下\r\n"));
    CFormViewF8& f8 = ShowF8();
    wxListCtrl& replay = f8.ReplayList();
    // GTK's file chooser takes a chosen path only while it is really shown, so the test
    // answers it with Cancel and replays the file the operator would have chosen.
    wxTEST_DIALOG(f8.OnOpenLogFile(), ExpectLogFileDialog(folder.Path() / "log"));
    // OnOpenLogFile shows the dialog while the replay list is empty; once rows are shown, the
    // second press below only clears them.
    EXPECT_EQ(replay.GetItemCount(), 0);
    f8.ReplayLogFile(log);
    // Four lines in the file make three rows: the line without a time joins the row before it, and
    // the time-only line makes a row with empty category and text.
    ASSERT_EQ(replay.GetItemCount(), 3);
    // A line without a time is the text of the event before it, broken by an older station.
    EXPECT_EQ(Row(replay, 0),
              (std::vector<std::string>{"0", "2011/05/03_14:05:09", "0", "系统启动！ 无空格"}));
    EXPECT_EQ(Row(replay, 1), (std::vector<std::string>{"1", "2011/05/03_14:05:10", "", ""}));
    EXPECT_EQ(Cell(replay, 2, 3), "故障：3   急停 按下");
    f8.OnOpenLogFile();  // no dialog: only clears
    EXPECT_EQ(replay.GetItemCount(), 0);
}

TEST_F(LogScreen, ALogThatCannotBeWrittenIsSaidOnTheFaultLinesAndOnTheLogScreen) {
    // A plain file named log now stands where the folder was, so the next write to the log fails.
    std::filesystem::remove_all(folder.Path() / "log");
    folder.WriteFile("log", "a file where the log folder should be");
    document.WriteLog("之后", 1);
    auto* f2 = dynamic_cast<CStatusScreen*>(frame->Screen(ScreenId::F2));
    ASSERT_TRUE(f2);
    EXPECT_EQ(f2->StatusRow().FaultLine().Text(), "故障：日志文件无法写入");
    CFormViewF8& f8 = ShowF8();
    EXPECT_EQ(f8.StatusRow().FaultLine().Text(), "故障：日志文件无法写入");
    // Rows: 0 is the startup line, 1 is "之后", 2 is the failure detail and 3 is the fault line. The
    // lines stay in memory and on screen though the disk write failed.
    ASSERT_EQ(f8.LiveList().GetItemCount(), 4);
    EXPECT_EQ(Cell(f8.LiveList(), 1, 3), "之后");
    EXPECT_EQ(Cell(f8.LiveList(), 3, 3), "故障：日志文件无法写入");
    EXPECT_TRUE(Cell(f8.LiveList(), 2, 3).starts_with("日志文件无法写入"))
        << Cell(f8.LiveList(), 2, 3);
}

TEST_F(LogScreen, ALineLongerThanTheReadLimitReplaysAsWholeCharacters) {
    std::string chang;
    // 2048 copies of 长 make one line longer than the replay reads at once. It splits into two
    // rows, and the split falls between characters, so the second row holds the last 长 whole.
    for (int i = 0; i < 2048; ++i) {
        chang += "长";
    }
    const auto log = folder.WriteFile("log/long.log", text::Utf8ToCodePage(chang + "\r\n"));
    CFormViewF8& f8 = ShowF8();
    f8.ReplayLogFile(log);
    ASSERT_EQ(f8.ReplayList().GetItemCount(), 2);
    EXPECT_EQ(Cell(f8.ReplayList(), 0, 1) + Cell(f8.ReplayList(), 1, 1), chang);
    EXPECT_EQ(Cell(f8.ReplayList(), 1, 1), "长");
}

TEST_F(LogScreen, AFileThatDoesNotOpenIsReported) {
    CFormViewF8& f8 = ShowF8();
    wxTEST_DIALOG(f8.ReplayLogFile(folder.Path() / "log" / "gone.log"),
                  ExpectMessageBox(wxID_OK, "日志文件打开失败！", "打开日志文件"));
    EXPECT_EQ(f8.ReplayList().GetItemCount(), 0);
}

TEST_F(LogScreen, AFileThatIsNoTextIsRefusedInChinese) {
    // The length 8 keeps the embedded NULs. The split literal stops \x7F from swallowing the
    // following E as a further hex digit.
    const auto binary = folder.WriteFile("log/core.log", std::string("\x7F"
                                                                     "ELF\x02\x01\0\0",
                                                                     8));
    CFormViewF8& f8 = ShowF8();
    wxTEST_DIALOG(
        f8.ReplayLogFile(binary),
        ExpectMessageBox(wxID_OK, "所选文件不是文本日志文件：" + binary.string(), "打开日志文件"));
    EXPECT_EQ(f8.ReplayList().GetItemCount(), 0);
}

TEST_F(LogScreen, DeletingAllLogsAsksFirstAndTheRunKeepsLogging) {
    folder.WriteFile("log/old.log", "x\r\n");
    // Only entries ending in .log, in either case, go. notes.txt stays, and so do the folder named
    // folder.log and the file inside it.
    folder.WriteFile("log/OTHER.LOG", "x\r\n");
    folder.WriteFile("log/notes.txt", "x\r\n");
    folder.WriteFile("log/folder.log/inner.log", "x\r\n");
    CFormViewF8& f8 = ShowF8();
    wxTEST_DIALOG(f8.OnDeleteAllLogs(),
                  ExpectMessageBox(wxID_NO, "删除日志过程不可逆，是否继续？", "删除日志"));
    // Answering No leaves the live list and the current log file untouched.
    EXPECT_EQ(f8.LiveList().GetItemCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(document.LogPath));
    wxTEST_DIALOG(f8.OnDeleteAllLogs(),
                  ExpectMessageBox(wxID_YES, "删除日志过程不可逆，是否继续？", "删除日志"));
    EXPECT_EQ(f8.LiveList().GetItemCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(document.LogPath));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "log/old.log"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "log/OTHER.LOG"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "log/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "log/folder.log/inner.log"));
    EXPECT_EQ(document.LogLines.size(), 1u);  // the memory keeps the run's lines
    document.WriteLog("之后", 0);
    // After deletion the live list starts again from the next line, and that write recreates the
    // log file on disk.
    EXPECT_EQ(f8.LiveList().GetItemCount(), 1);
    EXPECT_EQ(Cell(f8.LiveList(), 0, 3), "之后");
    EXPECT_NE(ReadFileBytes(document.LogPath).find(text::Utf8ToCodePage("之后")),
              std::string::npos);
}

TEST_F(LogScreen, ClockShowsNowAndTheRunningTimeInDaysHoursMinutesSeconds) {
    CFormViewF8& f8 = ShowF8();
    const std::time_t now = std::time(nullptr);
    // Started 1 day, 2 hours, 3 minutes and 4 seconds ago, which shows as "1:02:03:04", days then
    // hh:mm:ss.
    document.StartTime = now - (24 * 3600 + 2 * 3600 + 3 * 60 + 4);
    win::SendMessage(&f8, station::kClockTick);
    // A second may pass between the two readings of the clock.
    EXPECT_TRUE(f8.StatusRow().RunTimeLine().Text() == "1:02:03:04" ||
                f8.StatusRow().RunTimeLine().Text() == "1:02:03:05");
    EXPECT_EQ(f8.StatusRow().ClockLine().Text().size(), 19u);  // 2026/12/14 14:05:09
}

// Without a link nothing answers: both LEDs are red and the status lines keep their texts.
TEST_F(LogScreen, WithoutALinkTheLedsAreRedAndTheStatusLinesKeepTheirTexts) {
    document.Image.VW[PlcImage::kFaultWord] = 7;
    CFormViewF8& f8 = ShowF8();
    CStatusRow& row = f8.StatusRow();
    EXPECT_EQ(row.LinkLed().State().ColourCode(), led::kRed);
    EXPECT_EQ(row.CuttingLed().State().ColourCode(), led::kRed);
    // Without a link the update leaves the link LED red, and the fault word 7 set above is never
    // shown.
    win::SendMessage(&f8, station::kPlcUpdate, 255, 1);
    EXPECT_EQ(row.LinkLed().State().ColourCode(), led::kRed);
    EXPECT_EQ(row.FaultLine().Text(), "故障：无");
    EXPECT_EQ(row.WorkStateLine().Text(), "系统工作状态：未启动");
    // Fault recovery without a link writes no log line; only the startup line remains.
    row.OnFaultRecovery(true);
    EXPECT_EQ(document.LogLines.size(), 1u);
    // The download state turns the cutting LED green even while the link is down.
    win::SendMessage(frame, station::kDownloadState, 1);
    EXPECT_EQ(row.CuttingLed().State().ColourCode(), led::kGreen);
}

TEST_F(LogScreen, LinkedStatusLinesChangeWithTheirWordsAndAnyFaultIsShown) {
    // Texts are indexed by the word's value: fault 1 reads 急停 and work state 1 reads 锯切.
    document.ErrorTexts = {"", "急停"};
    document.WorkStateTexts = {"待机", "锯切"};
    CFormViewF8& f8 = ShowF8();
    CStatusRow& row = f8.StatusRow();
    Link(1, 1);
    win::SendMessage(&f8, station::kRefreshAll);
    EXPECT_EQ(row.FaultLine().Text(), "故障：1   急停");
    EXPECT_EQ(row.WorkStateLine().Text(), "当前工作状态：1   锯切");
    EXPECT_TRUE(frame->FaultDialog()->IsShown());
    EXPECT_EQ(frame->FaultDialog()->MessageText(), "故障：1   急停");
    frame->ShowErrorText(false, "");
    // A fault word without a text line is still a fault.
    Link(9, 1);
    win::SendMessage(frame, station::kPlcUpdate, 255, 1);
    EXPECT_EQ(row.FaultLine().Text(), "故障：9   ");
    EXPECT_TRUE(frame->FaultDialog()->IsShown());
    Link(0, 1);
    win::SendMessage(&f8, station::kRefreshAll);
    EXPECT_EQ(row.FaultLine().Text(), "故障：无");
    // Trace: fault 1 and work state 1 are logged on the first refresh. Fault 9 follows, and when
    // the word falls to 0 its recovery is logged as 故障解除 with the last fault's text. The work
    // state is logged once because it never changes, and fault 1 gets no recovery line because 9
    // replaced it.
    const std::vector<std::string> expected{"0 系统启动！", "1 故障：1   急停",
                                            "1 当前工作状态：1   锯切", "1 故障：9   ",
                                            "1 故障解除：9   "};
    EXPECT_EQ(LoggedTexts(), expected);
    // Losing the link turns the link LED red again.
    win::SendMessage(frame, station::kPlcLinkLost);
    EXPECT_EQ(row.LinkLed().State().ColourCode(), led::kRed);
}

TEST_F(LogScreen, HoldingFaultRecoveryLogsStartAndStopAndHidesTheFaultWindow) {
    CFormViewF8& f8 = ShowF8();
    Link(0, 0);
    frame->ShowErrorText(true, "故障：1");
    wxCommandEvent press(wxEVT_BUTTON, status_row::kFaultRecoveryId);
    // The press carries 1. The release below leaves the int at 0, which stops the recovery.
    press.SetInt(1);
    f8.StatusRow().FaultRecoveryButton().GetEventHandler()->ProcessEvent(press);
    EXPECT_FALSE(frame->FaultDialog()->IsShown());
    wxCommandEvent release(wxEVT_BUTTON, status_row::kFaultRecoveryId);
    f8.StatusRow().FaultRecoveryButton().GetEventHandler()->ProcessEvent(release);
    // The link is marked up without a PLC behind it, so each write fails and is logged too.
    const std::vector<std::string> expected{"0 系统启动！", "0 写入PLC失败：故障恢复 1",
                                            "0 开始故障恢复", "0 写入PLC失败：故障恢复 0",
                                            "0 停止故障恢复"};
    EXPECT_EQ(LoggedTexts(), expected);
}

TEST_F(LogScreen, EveryScreenCarriesTheFunctionButtonsAndTheyAskForTheirScreens) {
    CFormViewF8& f8 = ShowF8();
    // Index 7 is F8; the current screen's own button is disabled.
    EXPECT_FALSE(f8.StatusRow().FunctionButton(7).IsEnabled());  // F8 itself
    // Button index 4 and id kFirstFKeyId + 4 both stand for F5.
    wxCommandEvent f5(wxEVT_BUTTON, status_row::kFirstFKeyId + 4);
    f8.StatusRow().FunctionButton(4).GetEventHandler()->ProcessEvent(f5);
    // The screen switch is queued, so pending events must run before the active screen changes.
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(frame->ActiveScreen()->Id(), ScreenId::F5);
    for (const auto id : {ScreenId::F2, ScreenId::F4, ScreenId::F5, ScreenId::F8}) {
        frame->SwitchView(static_cast<win::LParam>(id));
        for (int i = 0; i < 10; ++i) {
            // Each of the four screens holds all ten ids, F1 to F10.
            EXPECT_TRUE(win::FindControl(*frame->Screen(id), status_row::kFirstFKeyId + i))
                << static_cast<int>(id) << " F" << i + 1;
        }
    }
    auto* f2 = dynamic_cast<CStatusScreen*>(frame->Screen(ScreenId::F2));
    ASSERT_TRUE(f2);
    // On F2, its own button, index 1, is disabled, while F8's button, index 7, stays enabled.
    EXPECT_FALSE(f2->StatusRow().FunctionButton(1).IsEnabled());
    EXPECT_TRUE(f2->StatusRow().FunctionButton(7).IsEnabled());
    wxCommandEvent f3(wxEVT_BUTTON, status_row::kFirstFKeyId + 2);
    f2->StatusRow().FunctionButton(2).GetEventHandler()->ProcessEvent(f3);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(frame->ActiveScreen()->Id(), ScreenId::F8);  // no F3 screen: nothing changes
}

TEST_F(LogScreen, TextsComeFromF8Txt) {
    // Each line is an id and a text. 1078 relabels the open button and 7000 column 0. With no line
    // for column 2, it keeps its built-in title 类别.
    folder.WriteFile("UI_Language/F8.txt",
                     text::Utf8ToCodePage("1078 Open log\r\n7000 No.\r\n7001 Time\r\n"));
    CFormViewF8& f8 = ShowF8();
    EXPECT_EQ(Utf8(win::FindControl(f8, CFormViewF8::kOpenLogId)->GetLabel()), "Open log");
    EXPECT_EQ(ColumnTitle(f8.LiveList(), 0), "No.");
    EXPECT_EQ(ColumnTitle(f8.LiveList(), 2), "类别");
}

// An F8.txt the station refuses (no plain file of bounded size) opens the screen with its
// built-in texts, and the live list shows the line naming the file once, in its columns.
TEST_F(LogScreen, ARefusedF8TxtIsLoggedInTheListsColumns) {
    const auto file = folder.Path() / "UI_Language" / "F8.txt";
    // Four ways to refuse the file: a folder, a FIFO, a symlink to a device, and a 1 GiB sparse
    // file over the size bound.
    const std::vector<std::pair<std::string, std::function<void()>>> damaged{
        {"a folder", [&] { std::filesystem::create_directories(file); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
        {"a device", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
        {"1 GiB",
         [&] {
             folder.WriteFile("UI_Language/F8.txt", "");
             std::filesystem::resize_file(file, 1ull << 30);
         }},
    };
    for (const auto& [what, make] : damaged) {
        SCOPED_TRACE(what);
        std::filesystem::create_directories(file.parent_path());
        make();
        // Rebuilding the frame makes the screen read F8.txt again. Clearing LogLines makes the row
        // count match only this build's lines.
        frame->Destroy();
        wxTheApp->ProcessIdle();
        document.LogLines.clear();
        frame = CreateStationWindows(document, StationScreens());
        frame->Show();

        CFormViewF8& f8 = ShowF8();
        wxListCtrl& live = f8.LiveList();
        EXPECT_EQ(ColumnTitle(live, 3), "说明");
        // One row per log line shows each line once. The last row names the refused file, and its
        // number equals its index.
        ASSERT_EQ(live.GetItemCount(), static_cast<int>(document.LogLines.size()));
        const long last = live.GetItemCount() - 1;
        EXPECT_NE(Cell(live, last, 3).find(file.string()), std::string::npos);
        EXPECT_EQ(Cell(live, last, 0), std::to_string(last));
        // Only the folder case is captured on screen.
        if (what == damaged.front().first) {
            Settle();
            const std::string command =
                "import -window root '" + ShotPath("f8_refused_texts_file") + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        // Removes the damaged entry so the next case can create its own at the same path.
        std::filesystem::remove_all(file);
    }
}

}  // namespace

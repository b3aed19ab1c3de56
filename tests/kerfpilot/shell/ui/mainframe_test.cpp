/*
 * Checks CMainFrame, the station's fixed main window, against a temporary program folder.
 * RecordingScreen stands in for the F2, F4, F5 and F8 screens and records what the frame does to
 * it: refresh calls, clock ticks, relayed PLC messages and log lines. The MainFrame fixture builds
 * the windows through CreateStationWindows with these creators and shows them, and its TearDown
 * destroys the frame. Tests drive the frame with key events, simulated typing, sent messages and
 * menu commands, and answer its boxes with wxTEST_DIALOG. SitePlcLink adds a simulated S7-200
 * registered as the OPC server. Its Update pumps the PLC's answers and then runs pending events.
 */
#include "kerfpilot/shell/ui/mainframe.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/shell/ui/aboutdlg.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/stationscreen.h"
#include "platform/opc/simulateds7200.h"
#include "platform/text/encoding.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

using station::ScreenId;

// The defaulted == lets whole vectors of relayed messages be compared in one EXPECT_EQ.
struct RelayedMessage {
    win::MessageId Message;
    win::WParam WParam;
    win::LParam LParam;
    bool operator==(const RelayedMessage&) const = default;
};

// A screen that records what the frame does to it.
class RecordingScreen : public CStationScreen {
public:
    using CStationScreen::CStationScreen;

    // Counts initial updates so the tests can show that a screen is created and initialised once,
    // however often it is shown.
    void OnInitialUpdate() override { ++InitialUpdates; }
    void RefreshPlanTree() override { Calls.push_back("RefreshPlanTree"); }
    void SyncFirstInFirstCut() override { Calls.push_back("SyncFirstInFirstCut"); }
    void LoadPatternForSimulation() override { Calls.push_back("LoadPatternForSimulation"); }

    int InitialUpdates = 0;
    int ClockTicks = 0;
    std::vector<std::string> Calls;
    std::vector<RelayedMessage> PlcMessages;
    std::vector<std::string> LogLines;

protected:
    // The comma expression counts the tick and then returns 0.
    win::LResult OnClockTick() override { return ++ClockTicks, 0; }
    win::LResult OnPlcMessage(win::MessageId message, win::WParam wParam,
                              win::LParam lParam) override {
        PlcMessages.push_back({message, wParam, lParam});
        return 0;
    }
    win::LResult OnLogLine(std::string_view line) override {
        LogLines.emplace_back(line);
        return 0;
    }
};

// Only these four ids get creators, so a request for any other screen finds nothing to create, and
// frame->Screen gives null for it.
ScreenCreators RecordingScreens() {
    ScreenCreators creators;
    for (const auto id : {ScreenId::F2, ScreenId::F4, ScreenId::F5, ScreenId::F8}) {
        creators[id] = [id](wxWindow& parent, CKerfpilotDoc& document) {
            return new RecordingScreen(&parent, document, id);
        };
    }
    return creators;
}

// A language file in the ANSI code page: one "id text" line per text.
std::string LanguageFile(const std::vector<std::string>& texts) {
    std::string content = "# menu\r\n";
    for (const auto& text : texts) {
        content += "7000 " + text + "\r\n";
    }
    return text::Utf8ToCodePage(content);
}

// For example, Numbered("菜单", 3) gives 菜单0, 菜单1 and 菜单2.
std::vector<std::string> Numbered(const std::string& prefix, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(prefix + std::to_string(i));
    }
    return texts;
}

class MainFrame : public ::testing::Test {
protected:
    // Tests that close the frame themselves set frame to null, so it is not destroyed twice.
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }

    // Start-up's windows over the test's program folder, shown.
    void Start() {
        frame = CreateStationWindows(document, RecordingScreens());
        ShowStationFrame(*frame);
    }

    // Gives null when the active screen is not a RecordingScreen.
    RecordingScreen* Shown() const { return dynamic_cast<RecordingScreen*>(frame->ActiveScreen()); }
    RecordingScreen* ScreenOf(ScreenId id) const {
        return dynamic_cast<RecordingScreen*>(frame->Screen(id));
    }

    // A key as it reaches the window that has the focus on the shown screen.
    void PressKey(int keyCode, wxEventType type = wxEVT_KEY_DOWN, bool autoRepeat = false) {
        wxKeyEvent key(type);
        key.m_keyCode = keyCode;
        key.m_isRepeat = autoRepeat;
        key.SetEventObject(frame->ActiveScreen());
        // The event is handled synchronously by the shown screen's handler. Running pending events
        // afterwards completes anything the frame posted in reply, such as a screen switch, before
        // the test checks it.
        frame->ActiveScreen()->GetEventHandler()->ProcessEvent(key);
        wxTheApp->ProcessPendingEvents();
    }

    TempAppFolder folder;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
};

TEST_F(MainFrame, StartsAsOneFixedFrameOnTheNestingScreenWithBuiltInTexts) {
    Start();  // no UI_Language, no ini folder
    EXPECT_TRUE(frame->IsShown());
    // Equal minimum and maximum sizes keep the frame at exactly 1024x768.
    EXPECT_EQ(frame->GetSize(), wxSize(1024, 768));
    EXPECT_EQ(frame->GetMinSize(), wxSize(1024, 768));
    EXPECT_EQ(frame->GetMaxSize(), wxSize(1024, 768));
    EXPECT_EQ(Utf8(frame->GetTitle()), "Kerfpilot 开料锯操作站");
    EXPECT_EQ(Utf8(frame->GetMenuBar()->GetMenuLabel(0)), "文件(&F)");
    EXPECT_EQ(Utf8(frame->GetMenuBar()->GetLabel(menu_id::kAbout)), "关于本系统(&A)...");

    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->Id(), ScreenId::F2);
    EXPECT_TRUE(Shown()->IsShown());
    EXPECT_GE(Shown()->GetSize().x, CStationScreen::ScreenSize().x);
    EXPECT_GE(Shown()->GetSize().y, CStationScreen::ScreenSize().y);
    EXPECT_EQ(Shown()->InitialUpdates, 1);
    // The document was read before the screen's first update.
    EXPECT_EQ(document.AppFolder, folder.Path());
    EXPECT_EQ(frame->MenuTexts().Count(), 0u);
}

// textsLeft is the number of texts MenuTexts still holds after the main menu has taken its own.
struct MenuCase {
    int textCount;
    std::string caption;
    std::vector<std::string> topLevel;  // the two drop-downs' titles
    std::vector<std::string> items;     // exit, help topics, manual, about
    std::size_t textsLeft;
};

TEST_F(MainFrame, MenuTextsRenameCaptionAndMenusByPosition) {
    const std::vector<std::string> builtInItems{"退出(&X)", "帮助主题(&H)", "电子文档(&D)",
                                                "关于本系统(&A)..."};
    // Worked through: with 1 text nothing is renamed and 1 text is left. With 10 texts, texts 0
    // and 1 form the caption joined by "-", and texts 8 and 9 title the drop-downs. With 14 texts,
    // texts 10 to 13 also rename the four items. Both of those cases leave 8 texts.
    const MenuCase cases[] = {
        {1, "Kerfpilot 开料锯操作站", {"文件(&F)", "帮助(&H)"}, builtInItems, 1},
        {10, "菜单0-菜单1", {"菜单8", "菜单9"}, builtInItems, 8},
        {14, "菜单0-菜单1", {"菜单8", "菜单9"}, {"菜单10", "菜单11", "菜单12", "菜单13"}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textCount);
        folder.WriteFile("UI_Language/Menu.txt", LanguageFile(Numbered("菜单", c.textCount)));
        CKerfpilotDoc doc{defaults};
        CMainFrame* station = CreateStationWindows(doc, RecordingScreens());
        ShowStationFrame(*station);
        EXPECT_EQ(Utf8(station->GetTitle()), c.caption);
        wxMenuBar* bar = station->GetMenuBar();
        EXPECT_EQ(Utf8(bar->GetMenuLabel(0)), c.topLevel[0]);
        EXPECT_EQ(Utf8(bar->GetMenuLabel(1)), c.topLevel[1]);
        const int ids[] = {menu_id::kExit, menu_id::kHelpTopics, menu_id::kHelpDocument,
                           menu_id::kAbout};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Utf8(bar->GetLabel(ids[i])), c.items[i]);
        }
        EXPECT_EQ(station->MenuTexts().Count(), c.textsLeft);
        {
            // With 8 texts left the about box keeps its own texts.
            CAboutDlg about(station, station->MenuTexts());
            EXPECT_EQ(Utf8(about.GetTitle()), "关于 Kerfpilot");
        }
        station->Destroy();
        wxTheApp->ProcessIdle();
    }
}

// A Menu.txt text that cannot be a label (a 100,000-character line, GBK garbage) leaves the
// built-in text in its place; every other text still lands where its position says.
TEST_F(MainFrame, UnusableMenuTextsLeaveTheBuiltInOnesInTheirPlaces) {
    std::string garbage;
    // Every byte value from 1 to 255 except CR and LF, so the damaged text stays on one line of
    // the file.
    for (int i = 1; i < 256; ++i) {
        if (i != '\n' && i != '\r') {
            garbage += static_cast<char>(i);
        }
    }
    for (const std::string& damage : {std::string(100000, 'x'), garbage}) {
        SCOPED_TRACE(damage.size());
        std::string file = text::Utf8ToCodePage("# menu\r\n");
        for (int i = 0; i < 14; ++i) {
            // Damaging text 0 keeps the whole built-in caption, text 8 the first drop-down's
            // title, and text 10 the exit item. Text 13 keeps the about item, and text 3 keeps the
            // exit question's caption. Texts 2, 9, 11 and 12 are still used.
            const bool damaged = i == 0 || i == 3 || i == 8 || i == 10 || i == 13;
            file += "7000 " +
                    (damaged ? damage : text::Utf8ToCodePage("菜单" + std::to_string(i))) + "\r\n";
        }
        folder.WriteFile("UI_Language/Menu.txt", file);
        CKerfpilotDoc doc{defaults};
        CMainFrame* station = CreateStationWindows(doc, RecordingScreens());
        ShowStationFrame(*station);
        EXPECT_EQ(Utf8(station->GetTitle()), "Kerfpilot 开料锯操作站");
        wxMenuBar* bar = station->GetMenuBar();
        EXPECT_EQ(Utf8(bar->GetMenuLabel(0)), "文件(&F)");
        EXPECT_EQ(Utf8(bar->GetMenuLabel(1)), "菜单9");
        EXPECT_EQ(Utf8(bar->GetLabel(menu_id::kExit)), "退出(&X)");
        EXPECT_EQ(Utf8(bar->GetLabel(menu_id::kHelpTopics)), "菜单11");
        EXPECT_EQ(Utf8(bar->GetLabel(menu_id::kHelpDocument)), "菜单12");
        EXPECT_EQ(Utf8(bar->GetLabel(menu_id::kAbout)), "关于本系统(&A)...");
        EXPECT_EQ(station->MenuTexts().ExitQuestion(), "菜单2");
        EXPECT_EQ(station->MenuTexts().ExitQuestionCaption(), "提示信息");
        station->Destroy();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(MainFrame, TextsAfterTheMainMenuGoToTheTreeMenuAndTheAboutBox) {
    folder.WriteFile("UI_Language/Menu.txt", LanguageFile(Numbered("T", 17)));
    Start();
    // 17 texts leave 11, as the next comment says. Texts 14 to 16 are then given to the tree
    // menu's items below.
    ASSERT_EQ(frame->MenuTexts().Count(), 11u);  // 8 + the three after the main menu's

    wxMenu tree;
    auto* plan = new wxMenu;
    plan->Append(1, wxASCII_STR("a"));
    plan->AppendSeparator();
    plan->Append(2, wxASCII_STR("b"));
    auto* pattern = new wxMenu;
    pattern->Append(3, wxASCII_STR("c"));
    pattern->Append(4, wxASCII_STR("d"));
    tree.AppendSubMenu(plan, wxASCII_STR("0"));
    tree.AppendSubMenu(pattern, wxASCII_STR("1"));
    // The texts go to the leaf items in order, skipping the separator. Item 4 keeps "d" because
    // only three texts remain.
    EXPECT_EQ(frame->ApplyPopupMenuTexts(tree), 0);
    EXPECT_EQ(Utf8(tree.GetLabel(1)), "T14");
    EXPECT_EQ(Utf8(tree.GetLabel(2)), "T15");
    EXPECT_EQ(Utf8(tree.GetLabel(3)), "T16");
    EXPECT_EQ(Utf8(tree.GetLabel(4)), "d");  // no text left for it

    CAboutDlg about(frame, frame->MenuTexts());
    // The about box is titled with text 4 of the file, and its two lines and OK button take texts
    // 5 to 7.
    EXPECT_EQ(Utf8(about.GetTitle()), "T4");
    EXPECT_EQ(Utf8(win::FindControl(about, 1323)->GetLabel()), "T5");
    EXPECT_EQ(Utf8(win::FindControl(about, 1324)->GetLabel()), "T6");
    EXPECT_EQ(Utf8(win::FindControl(about, wxID_OK)->GetLabel()), "T7");
}

TEST_F(MainFrame, TheAboutBoxShowsItsPictureAndWholeTextLines) {
    // The picture comes from the source tree, named by KP_SOURCE_DIR, and is copied into the
    // test's program folder where the about box looks for it.
    const auto source =
        std::filesystem::path(getenv("KP_SOURCE_DIR")) / "kerfpilot/res/bmp/194.png";
    folder.WriteFile("bmp/194.png", ReadFileBytes(source));
    Start();
    CAboutDlg about(frame, frame->MenuTexts());
    auto* picture = dynamic_cast<wxStaticBitmap*>(win::FindControl(about, 194));
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->GetBitmap().IsOk());
    for (const int id : {1323, 1324}) {
        wxWindow* line = win::FindControl(about, id);
        // A line at least as tall as its best size shows its text without clipping.
        EXPECT_GE(line->GetSize().y, line->GetBestSize().y) << id;
    }
    // Every control inside the box, the box inside the screen.
    const wxSize client = about.GetClientSize();
    for (wxWindow* child : about.GetChildren()) {
        const wxRect rect = child->GetRect();
        EXPECT_LE(rect.GetBottom(), client.y) << child->GetId();
        EXPECT_LE(rect.GetRight(), client.x) << child->GetId();
    }
    EXPECT_LE(about.GetSize().y, 768);
}

TEST_F(MainFrame, FunctionKeysSwitchScreensAndKeepEachOne) {
    Start();
    RecordingScreen* nesting = Shown();
    // Start-up has already refreshed the nesting screen's plan tree once.
    ASSERT_EQ(nesting->Calls, std::vector<std::string>{"RefreshPlanTree"});

    PressKey(WXK_F5);
    ASSERT_EQ(Shown()->Id(), ScreenId::F5);
    EXPECT_EQ(Shown()->Calls, std::vector<std::string>{"RefreshPlanTree"});
    EXPECT_FALSE(nesting->IsShown());

    PressKey(WXK_F8);
    ASSERT_EQ(Shown()->Id(), ScreenId::F8);
    EXPECT_FALSE(ScreenOf(ScreenId::F5)->IsShown());

    PressKey(WXK_F4);
    ASSERT_EQ(Shown()->Id(), ScreenId::F4);
    // The first time F4 is shown it gets these two calls, in this order.
    EXPECT_EQ(Shown()->Calls,
              (std::vector<std::string>{"SyncFirstInFirstCut", "LoadPatternForSimulation"}));

    PressKey(WXK_F2);
    EXPECT_EQ(Shown(), nesting);  // the same screen, refreshed on the way back
    EXPECT_TRUE(nesting->IsShown());
    EXPECT_EQ(nesting->Calls, (std::vector<std::string>{"RefreshPlanTree", "RefreshPlanTree"}));
    // Returning to F2 refreshes it again but does not re-initialise it: each screen is kept once
    // made.
    EXPECT_EQ(nesting->InitialUpdates, 1);
    for (const auto id : {ScreenId::F4, ScreenId::F5, ScreenId::F8}) {
        EXPECT_FALSE(ScreenOf(id)->IsShown());
        EXPECT_EQ(ScreenOf(id)->InitialUpdates, 1);
    }
}

// Lets the display deliver what the simulated keyboard typed.
void LetEventsArrive() {
    // Simulated input travels through the display server, so 300 ms of yields with short sleeps
    // gives it time to arrive.
    const wxLongLong until = wxGetLocalTimeMillis() + 300;
    while (wxGetLocalTimeMillis() < until) {
        wxYield();
        wxMilliSleep(10);
    }
}

TEST_F(MainFrame, TypedKeysSwitchScreensWhileF10AndNewOpenSaveDoNothing) {
    Start();
    int menusOpened = 0;
    frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        ++menusOpened;
        event.Skip();
    });
    const std::size_t logLines = document.LogLines.size();
    wxUIActionSimulator keyboard;
    // The pointer is moved into the frame so the typed keys reach it.
    keyboard.MouseMove(frame->GetScreenPosition() + wxPoint(500, 400));
    LetEventsArrive();

    keyboard.Char(WXK_F5);
    LetEventsArrive();
    ASSERT_EQ(Shown()->Id(), ScreenId::F5);

    keyboard.Char(WXK_F10);  // GTK would open the menu bar on it
    // Ctrl+N, Ctrl+O and Ctrl+S must not act. An unchanged log count shows that no new document
    // was made.
    keyboard.Char('n', wxMOD_CONTROL);
    keyboard.Char('o', wxMOD_CONTROL);
    keyboard.Char('s', wxMOD_CONTROL);
    LetEventsArrive();
    EXPECT_EQ(menusOpened, 0);
    EXPECT_EQ(Shown()->Id(), ScreenId::F5);
    EXPECT_EQ(document.LogLines.size(), logLines);  // no second creation of the document

    keyboard.Char(WXK_F8);
    LetEventsArrive();
    EXPECT_EQ(Shown()->Id(), ScreenId::F8);
}

TEST_F(MainFrame, KeysOfScreensTheStationDoesNotCreateChangeNothing) {
    Start();
    RecordingScreen* nesting = Shown();
    for (const int key : {WXK_F3, WXK_F6, WXK_F7, WXK_F9, WXK_F10, WXK_F12}) {
        PressKey(key);
        PressKey(key, wxEVT_KEY_UP);
    }
    for (const auto id : {ScreenId::F3, ScreenId::F6, ScreenId::F7, ScreenId::F9, ScreenId::F10}) {
        // The same request the F-buttons make, with a screen id that has no creator, leaves F2
        // shown and creates nothing.
        frame->SwitchView(static_cast<win::LParam>(id));  // as the F-buttons ask
        EXPECT_EQ(frame->Screen(id), nullptr);
    }
    EXPECT_EQ(Shown(), nesting);
    EXPECT_TRUE(nesting->IsShown());
    // One call means no refresh beyond the one from start-up.
    EXPECT_EQ(nesting->Calls.size(), 1u);
    EXPECT_EQ(frame->Screen(ScreenId::F4), nullptr);
}

// The frame makes one hold of the presses (the PLC's side is the machine screens' tests).
TEST_F(MainFrame, HoldingF12AsksForTheHoldAtEachPressAndForItsEndAtTheRelease) {
    Start();
    std::vector<win::LParam> requests;
    win::BindMessage(*frame, station::kCommand, [&](win::WParam wParam, win::LParam lParam) {
        EXPECT_EQ(wParam, static_cast<win::WParam>(station::kSwitchViewCommand));
        requests.push_back(lParam);
        // Returning 1 marks each request as handled, so the frame's own switching does not run for
        // it.
        return win::LResult{1};
    });
    PressKey(WXK_F12);
    PressKey(WXK_F12, wxEVT_KEY_DOWN, true);
    PressKey(WXK_F12, wxEVT_KEY_UP);
    // Each press, including the auto-repeated one, asks with the same value. The release asks with
    // the same low part without the 0x10000 bit.
    EXPECT_EQ(requests, (std::vector<win::LParam>{0x100AC, 0x100AC, 0xAC}));
}

TEST_F(MainFrame, AskingForTheShownScreenKeepsItShownAndCreatesNoSecond) {
    Start();
    PressKey(WXK_F8);
    RecordingScreen* log = Shown();
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F8));
    // The key of the screen already shown neither switches nor re-creates it.
    PressKey(WXK_F8);  // a screen's own key is left to the screen
    EXPECT_EQ(Shown(), log);
    EXPECT_TRUE(log->IsShown());
    EXPECT_EQ(log->InitialUpdates, 1);
    int screens = 0;
    for (const wxWindow* child : frame->GetChildren()) {
        screens += dynamic_cast<const CStationScreen*>(child) != nullptr;
    }
    // Only the screens actually asked for exist among the frame's children.
    EXPECT_EQ(screens, 2);  // F2 and F8
}

TEST_F(MainFrame, RelaysReachTheShownScreenAndTheClockTicksIt) {
    Start();
    PressKey(WXK_F5);
    RecordingScreen* manual = Shown();

    // MakeLParam(9, 7) packs 9 in the low word and 7 in the high word, which is why the record
    // below expects 0x70009.
    win::SendMessage(frame, station::kPlcUpdate, 255, station::MakeLParam(9, 7));
    win::SendMessage(frame, station::kPlcSpare, 1, 2);
    win::SendMessage(frame, station::kPlcLinkLost, 3, 4);
    win::SendMessage(frame, station::kDownloadState, 5, 6);
    // The handshake's notices are for the cutting screen alone, which the station never creates.
    win::SendMessage(frame, station::kGroupSent, 4, 1);
    win::SendMessage(frame, station::kDownloadFinished, 4, 1);
    EXPECT_EQ(manual->PlcMessages, (std::vector<RelayedMessage>{{station::kPlcUpdate, 255, 0x70009},
                                                                {station::kPlcSpare, 1, 2},
                                                                {station::kPlcLinkLost, 3, 4},
                                                                {station::kDownloadState, 5, 6}}));
    // The frame keeps the wParam of the last link-lost and download-state messages, here 3 and 5.
    EXPECT_EQ(frame->LastLinkLostParam(), 3);
    EXPECT_EQ(frame->LastDownloadStateParam(), 5);
    // Relays go only to the shown screen, never to hidden ones.
    EXPECT_TRUE(ScreenOf(ScreenId::F2)->PlcMessages.empty());

    ASSERT_TRUE(frame->ClockTimer().IsRunning());
    EXPECT_EQ(frame->ClockTimer().GetInterval(), 1000);
    frame->ClockTimer().Notify();
    // Notify posts the tick, so nothing reaches the screen until pending events run.
    EXPECT_EQ(manual->ClockTicks, 0);  // posted, not sent
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(manual->ClockTicks, 1);
    EXPECT_EQ(ScreenOf(ScreenId::F2)->ClockTicks, 0);
}

TEST_F(MainFrame, LogLinesReachTheLogScreenOnceItExists) {
    Start();
    document.WriteLog("before", 0);
    PressKey(WXK_F8);
    document.WriteLog("开始故障恢复", 0);
    // The line written before the F8 screen existed is not delivered to it later.
    ASSERT_EQ(ScreenOf(ScreenId::F8)->LogLines.size(), 1u);
    // The screen receives the line in the form the document stored it, not the raw text given to
    // WriteLog.
    EXPECT_EQ(ScreenOf(ScreenId::F8)->LogLines[0], document.LogLines.back());
}

TEST_F(MainFrame, FaultTextShowsAndHidesTheFaultWindow) {
    Start();
    CDialogErrorWarning* fault = frame->FaultDialog();
    ASSERT_NE(fault, nullptr);
    EXPECT_FALSE(fault->IsShown());
    const std::string text = "故障：5   急停";
    // A wParam of 1 with a text shows the fault window with that text. A wParam of 0 hides it
    // again.
    win::SendMessage(frame, station::kFaultText, 1, station::TextParam(text));
    EXPECT_TRUE(fault->IsShown());
    EXPECT_EQ(fault->MessageText(), text);
    win::SendMessage(frame, station::kFaultText, 0, 0);
    EXPECT_FALSE(fault->IsShown());
}

TEST_F(MainFrame, AMissingManualGivesAMessage) {
    Start();
    wxCommandEvent manual(wxEVT_MENU, menu_id::kHelpDocument);
    // The frame looks for the manual under hlp in the program folder and names that full path in
    // its message.
    const std::string path = (folder.Path() / "hlp" / "MachineDetail.pdf").string();
    wxTEST_DIALOG(frame->ProcessWindowEvent(manual),
                  ExpectMessageBox(wxID_OK, "无法打开帮助文件：\n" + path, "Kerfpilot", "确定"));
}

// As on a station without a PDF viewer: the manual is there, but nothing here opens PDF files.
TEST_F(MainFrame, AManualNoProgramOpensSaysSoAndNamesIt) {
    // GIO's default application for PDF files decides the case. A machine that has one cannot show
    // this box, so the test is skipped there.
    GAppInfo* viewer = g_app_info_get_default_for_type("application/pdf", FALSE);
    if (viewer != nullptr) {
        g_object_unref(viewer);
        GTEST_SKIP() << "this machine has a program for PDF files";
    }
    const std::string path = folder.WriteFile("hlp/MachineDetail.pdf", "%PDF-1.4\n").string();
    Start();
    wxCommandEvent manual(wxEVT_MENU, menu_id::kHelpDocument);
    wxTEST_DIALOG(
        frame->ProcessWindowEvent(manual),
        ExpectMessageBox(wxID_OK, "本机没有可以打开PDF文件的程序，无法打开帮助文件：\n" + path,
                         "Kerfpilot", "确定"));
}

std::string LimitFile() {
    std::string content;
    // Nine values, each preceded by a label line, in the CRLF layout the settings files use.
    const char* values[] = {"3300", "200", "90", "-160", "3600", "-500", "1000", "2440", "1420"};
    for (const char* value : values) {
        content += std::string("label\r\n") + value + "\r\n";
    }
    return content;
}

TEST_F(MainFrame, ClosingAsksAndYesSavesTheSettings) {
    folder.WriteFile("ini/limit.txt", LimitFile());
    Start();
    wxTEST_DIALOG(frame->Close(), ExpectMessageBox(wxID_NO, "是否退出系统？", "提示信息"));
    // Answering No leaves the frame open and saves nothing: printinfo.ini is never written.
    EXPECT_FALSE(wxPendingDelete.Member(frame));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "printinfo.ini"));

    document.FirstOutFirstCut = 1;
    document.SetDefaultBoardSize(2800.0f, 2070.0f);
    wxTEST_DIALOG(frame->Close(), ExpectMessageBox(wxID_YES, "是否退出系统？", "提示信息"));
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    // The idle pass deletes the frame, so TearDown must not destroy it again.
    frame = nullptr;
    wxTheApp->ProcessIdle();

    EXPECT_EQ(ReadFileBytes(folder.Path() / "printinfo.ini").size(), 24u);
    // Four bytes holding FirstOutFirstCut's value of 1, lowest byte first.
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini" / "cutdirect.dat"), std::string("\1\0\0\0", 4));
    const std::string limits = ReadFileBytes(folder.Path() / "ini" / "limit.txt");
    // The new board size is written into limit.txt with six decimals, and limit.bak receives the
    // same content.
    EXPECT_NE(limits.find("2800.000000\r\nlabel\r\n2070.000000"), std::string::npos) << limits;
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini" / "limit.bak"), limits);
}

TEST_F(MainFrame, AnExitThatCannotSaveNamesTheFilesAndStillEnds) {
    folder.WriteFile("ini/limit.txt", LimitFile());
    Start();
    {
        ReadOnlyFolder readOnly(folder.Path());
        const std::string unsaved = "以下文件未能保存，本次运行的修改已丢失：\n" +
                                    (folder.Path() / "ini/limit.txt").string() + "\n" +
                                    (folder.Path() / "printinfo.ini").string() + "\n" +
                                    (folder.Path() / "ini/cutdirect.dat").string();
        // After Yes, a second box lists every file that could not be written, in the order
        // limit.txt, printinfo.ini, cutdirect.dat. The frame still closes.
        wxTEST_DIALOG(frame->Close(), ExpectMessageBox(wxID_YES, "是否退出系统？", "提示信息"),
                      ExpectMessageBox(wxID_OK, unsaved, "提示信息", "确定"));
    }
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    frame = nullptr;
    wxTheApp->ProcessIdle();
}

TEST_F(MainFrame, TheEndOfASessionClosesWithoutAQuestionOrABox) {
    folder.WriteFile("ini/limit.txt", LimitFile());
    Start();
    // A directory standing at the path of cutdirect.dat makes that file impossible to write.
    std::filesystem::create_directories(folder.Path() / "ini/cutdirect.dat/in-the-way");
    frame->Close(true);  // no dialog may show: the test main fails any
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    frame = nullptr;
    wxTheApp->ProcessIdle();
    // Despite the failed file, no box shows and printinfo.ini is still saved.
    EXPECT_EQ(ReadFileBytes(folder.Path() / "printinfo.ini").size(), 24u);
}

TEST_F(MainFrame, ExitQuestionTakesItsTextsFromMenuTxt) {
    // Texts 2 and 3 of Menu.txt become the exit question and its caption.
    folder.WriteFile("UI_Language/Menu.txt", LanguageFile({"A", "B", "Quit?", "Station"}));
    Start();
    wxTEST_DIALOG(frame->Close(), ExpectMessageBox(wxID_NO, "Quit?", "Station"));
}

// Start-up with a simulated S7-200 standing by as the OPC server.
class SitePlcLink : public MainFrame {
protected:
    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    // The registration is held for the fixture's lifetime, so start-up finds this simulated PLC as
    // its OPC server.
    opc::ServerRegistration registration = plc->Register();

    // One update of the PLC: it answers the writes handed to it.
    void Update() {
        plc->Pump();
        wxTheApp->ProcessPendingEvents();
    }
};

TEST_F(SitePlcLink, StationShipsWithoutTheLink) {
    folder.WriteFile("ini/plclink.txt", "0\r\n");
    Start();
    EXPECT_EQ(document.Plc.Connected, 0);
    // With 0 in plclink.txt, start-up never calls the PLC.
    EXPECT_TRUE(plc->Calls().empty());
}

TEST_F(SitePlcLink, OneStartsTheLinkAndSendsTheParameterList) {
    folder.WriteFile("ini/plclink.txt", "1\r\n");
    folder.WriteFile("ini/system.txt", "ClampTime 2 440 0 1.5\r\nDryRun 0 4 2 1\r\n");
    Start();
    // One update lets the PLC answer the parameter writes. The values from system.txt then appear
    // both in the PLC and in the document's image of it.
    Update();
    EXPECT_EQ(document.Plc.Connected, 1);
    EXPECT_FLOAT_EQ(plc->Real(440), 1.5f);
    EXPECT_TRUE(plc->Marker(4, 2));
    EXPECT_FLOAT_EQ(document.Image.VD[110], 1.5f);
}

TEST_F(SitePlcLink, ClockWritesAMissedHoldReleaseAgain) {
    folder.WriteFile("ini/plclink.txt", "1\r\n");
    Start();
    ASSERT_EQ(document.Plc.WriteHold(0x90, 2, 1, true), 1);
    Update();
    // Only the next write fails. It is the release, so its callback reports false and the marker
    // stays set.
    plc->FailWrites(1);
    std::optional<bool> released;
    document.Plc.WriteHold(0x90, 2, 1, false, [&](bool taken) { released = taken; });
    Update();
    EXPECT_EQ(released, false);
    EXPECT_TRUE(plc->Marker(2, 1));
    // The clock tick writes the missed release again, and this time the PLC takes it.
    frame->ClockTimer().Notify();
    Update();
    EXPECT_FALSE(plc->Marker(2, 1));
}

TEST_F(SitePlcLink, AnF12ReleaseThePlcDidNotTakeIsLogged) {
    folder.WriteFile("ini/plclink.txt", "1\r\n");
    Start();
    // A press of the F12 hold sets marker 9.7 once the PLC is updated.
    frame->SwitchView(station::MakeLParam(station::kF12Hold, 1));
    Update();
    EXPECT_TRUE(plc->Marker(9, 7));
    plc->FailWrites(1);
    frame->SwitchView(station::kF12Hold);
    // The release does not end the hold at once. It ends only after a wait with no repeated press,
    // so events must be let in.
    LetEventsArrive();  // the hold ends when no repeated press follows the release
    Update();
    // The failed write leaves the marker set. The log then holds the end of the hold followed by
    // the PLC's refusal.
    EXPECT_TRUE(plc->Marker(9, 7));
    // The end of the hold, as the fault-recovery button logs it, then the PLC's refusal.
    ASSERT_GE(document.LogLines.size(), 2u);
    EXPECT_TRUE(document.LogLines.end()[-2].ends_with(" 0 停止故障恢复"));
    EXPECT_TRUE(document.LogLines.back().ends_with(" 0 写入PLC失败：F12 0"));
}

TEST_F(MainFrame, FailedPlcLinkIsLoggedAndTheStationRunsOn) {
    // This fixture registers no simulated PLC, so starting the link fails. The failure is logged
    // and the frame is still shown.
    folder.WriteFile("ini/plclink.txt", "1\r\n");  // no OPC server stands by
    Start();
    EXPECT_EQ(document.Plc.Connected, 0);
    ASSERT_FALSE(document.LogLines.empty());
    EXPECT_TRUE(
        document.LogLines.back().ends_with(" 0 启动OPC服务器失败：未找到OPC服务器S7200.OPCServer"))
        << document.LogLines.back();
    EXPECT_TRUE(frame->IsShown());
}

}  // namespace

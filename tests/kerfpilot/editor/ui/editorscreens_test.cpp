// The editor screens F2 and F5 as the station shows them: their controls, language files,
// status row, console by keys, the canvas's pixels and the pattern settings.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/formviewf5.h"
#include "kerfpilot/editor/ui/patterncanvas.h"
#include "kerfpilot/pattern/ui/setpatterninfo.h"
#include "kerfpilot/plc/plcnotify.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "platform/text/encoding.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/editor/ui/expectsettings.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/tempappfolder.h"

namespace {

using station::ScreenId;
using win::ControlKind;

// Lets the display deliver what the simulated keyboard and mouse sent.
void LetEventsArrive() {
    // A fixed 300 ms of local time rather than a count of yields: each pass lets wxYield dispatch
    // whatever the display has delivered so far, then sleeps 10 ms, so about thirty passes run
    // however fast the machine is.
    const wxLongLong until = wxGetLocalTimeMillis() + 300;
    while (wxGetLocalTimeMillis() < until) {
        wxYield();
        wxMilliSleep(10);
    }
}

// SetUp prepares only the temporary app folder; the windows are built later by Start, so a test
// can first write language files or open a pattern and have the screens read them as they are
// created.
class EditorScreens : public testing::Test {
protected:
    void SetUp() override {
        StartupLogText() = StartupTexts().LogText();
        // An empty .keep file is how the fixture gets the log and ini folders into the temporary
        // app folder.
        folder.WriteFile("log/.keep", "");
        folder.WriteFile("ini/.keep", "");
    }
    void TearDown() override {
        // Link sets the connection flag to 1; it is cleared first, before the frame is destroyed.
        document.Plc.Connected = 0;
        // Tests that never call Start leave frame null, so there is nothing to destroy.
        if (frame) {
            frame->Destroy();
            // A destroyed top-level window is only deleted at idle time, so idle processing runs
            // here, before the document the windows refer to goes out of scope.
            wxTheApp->ProcessIdle();
        }
    }
    void Start() {
        // The screens are built from the document as it stands now; pattern, plan and language
        // files set afterwards are not read by this step.
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        wxTheApp->ProcessPendingEvents();
    }
    // The F2 screen whether or not it is the active one.
    CFormViewF2& F2() const { return *dynamic_cast<CFormViewF2*>(frame->Screen(ScreenId::F2)); }
    CFormViewF5& ShowF5() {
        // The screen id travels as the message parameter; the screen that becomes active is taken
        // to be F5.
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F5));
        return *dynamic_cast<CFormViewF5*>(frame->ActiveScreen());
    }
    // In the ANSI code page, as the station's language files are.
    void WriteScreenFile(std::string_view name, std::string_view text) {
        // Each screen's language file is UI_Language/<name>.txt in the temporary folder, converted
        // from UTF-8 to the code page before writing.
        folder.WriteFile("UI_Language/" + std::string(name) + ".txt", text::Utf8ToCodePage(text));
    }
    // A pattern of the plan (PLAN1): the sheet 2440 x 1220 with a width trim of 15, a strip of
    // 600 split off, and two parts of 800 in it, the first of them current.
    void OpenCutPattern(const std::string& plan = "PLAN1") {
        PatternModel& pattern = document.Pattern;
        document.NCDataRoot = folder.Path() / "NCData";
        std::filesystem::create_directories(document.NCDataRoot / plan);
        document.PatternPath = document.NCDataRoot / plan / "P1.ncp";
        document.PlanName = plan;
        document.PatternName = "P1";
        // The sheet is 2440 x 1220 with a kerf of 4.8; the other arguments are passed as the tests
        // need them.
        pattern.Init(2440, 1220, 4.8, 18, 0, "白橡", 1, 1);
        pattern.CurrentBoard = 0;
        ASSERT_TRUE(pattern.AddCutLines(15, WidthTrim, 1));
        // After the trim at 15 the strip of 600 reaches 615, and the 4.8 kerf puts the cut's far
        // edge at 619.8: the edges TheCanvasDrawsThePattern looks for.
        ASSERT_TRUE(pattern.AddCutLines(600, WidthCut, 1));
        ASSERT_TRUE(pattern.SplitBoards());
        // The cuts that follow go into the 2440 x 600 strip, not into the whole sheet.
        pattern.CurrentBoard = BoardOfSize(2440, 600);
        // Two cuts at 800 give parts of 0..800 and 804.8..1604.8 along the length, with the rest
        // of the strip after them.
        ASSERT_TRUE(pattern.AddCutLines(800, LengthCut, 2));
        ASSERT_TRUE(pattern.SplitBoards());
        // The first part is the leaf at x 0, y 15, the trim's width in from the edge.
        pattern.CurrentBoard = BoardAt(0, 15);
        document.PatternOpen = 1;
        // The view is fitted to the whole sheet, so canvas pixels map from the sheet's
        // millimetres.
        document.SetViewScale(2440, 1220);
    }
    // The frame as the screen shows it, the GL canvas read back from its own buffer, saved
    // beside the program folder in the build tree.
    bool SaveScreenshot(CEditorScreen& screen, const std::string& name) {
        // The frame is copied off the screen first, then the canvas's own read-back picture is
        // drawn over it at the canvas's offset within the frame.
        wxScreenDC display;
        const wxRect frameRect = frame->GetScreenRect();
        wxBitmap shot(frameRect.width, frameRect.height, 24);
        {
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, frameRect.width, frameRect.height, &display, frameRect.x,
                        frameRect.y);
            const wxImage canvas = screen.Canvas()->ReadPicture();
            memory.DrawBitmap(wxBitmap(canvas),
                              screen.Canvas()->GetScreenPosition() - frameRect.GetPosition());
        }
        // With KP_PROGRAM_DIR set the file goes into that folder's parent; without it, into the
        // working directory.
        const char* programDir = getenv("KP_PROGRAM_DIR");
        const std::string path = programDir ? std::string(programDir) + "/../" + name : name;
        return shot.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    }
    // Index 0 is skipped, as the document's boards start with the whole sheet; the first later
    // board of exactly that size wins, and -1 means none.
    int BoardOfSize(double length, double width) const {
        const auto& boards = document.Pattern.Boards;
        for (std::size_t i = 1; i < boards.size(); ++i) {
            if (boards[i].Length == length && boards[i].Width == width) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Only leaves count (no children); x must match exactly, y within 1e-9 to allow for sums of
    // fractional offsets such as the 4.8 kerf.
    int BoardAt(double x, double y) const {
        const auto& boards = document.Pattern.Boards;
        for (std::size_t i = 1; i < boards.size(); ++i) {
            if (boards[i].ChildCount == 0 && boards[i].X == x &&
                std::fabs(boards[i].Y - y) < 1e-9) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Only writes the three words into the image and marks the link up; nothing is redrawn until
    // the test sends kRefreshAll.
    void Link(std::uint16_t fault, std::uint16_t state, std::uint16_t state1994) {
        document.Plc.Connected = 1;
        document.Image.VW[PlcImage::kFaultWord] = fault;
        document.Image.VW[PlcImage::kWorkStateWord] = state;
        document.Image.VW[PlcImage::kStateWord1994] = state1994;
    }
    // Drops each line's text up to its first space; a line without a space stays whole, as npos +
    // 1 wraps to 0.
    std::vector<std::string> LoggedTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : document.LogLines) {
            texts.push_back(line.substr(line.find(' ') + 1));
        }
        return texts;
    }
    // The header text of the given column, read through a text-only mask.
    static std::string ColumnTitle(wxListCtrl& list, int column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(column, item);
        return Utf8(item.GetText());
    }

    TempAppFolder folder;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
};

// Counts non-zero bytes, not pixels: a white pixel adds 3, so the result serves only to tell a
// black picture from one with anything drawn.
int LitPixels(const wxImage& image) {
    int lit = 0;
    for (int i = 0; i < image.GetWidth() * image.GetHeight() * 3; ++i) {
        lit += image.GetData()[i] != 0;
    }
    return lit;
}

// A control id with the rectangle as the screen's control template gives it, before conversion by
// win::ControlRect.
struct Place {
    int id;
    int x, y, width, height;
};

// Each control must sit exactly where the converted rectangle puts it, except labels, which may be
// larger; a missing control ends the checks at that entry.
void ExpectPlaces(const wxWindow& screen, const std::vector<Place>& places) {
    for (const Place& place : places) {
        const wxWindow* control = win::FindControl(screen, place.id);
        ASSERT_NE(control, nullptr) << place.id;
        const wxRect expected = win::ControlRect(
            {place.id, ControlKind::Custom, place.x, place.y, place.width, place.height, ""});
        if (dynamic_cast<const wxStaticText*>(control)) {
            // A label takes its place and grows to show its whole text.
            EXPECT_TRUE(control->GetRect().Contains(expected)) << place.id;
            EXPECT_GE(control->GetSize().y, control->GetBestSize().y) << place.id;
        } else {
            EXPECT_EQ(control->GetRect(), expected) << place.id;
        }
    }
}

TEST_F(EditorScreens, StartsOnF2WithEveryControlAtItsPlace) {
    Start();
    ASSERT_EQ(frame->ActiveScreen()->Id(), ScreenId::F2);
    CFormViewF2& f2 = F2();
    ExpectPlaces(f2,
                 {{1037, 13, 12, 35, 8},    {1050, 532, 29, 85, 8},    {1078, 652, 28, 15, 8},
                  {1208, 58, 10, 106, 14},  {1209, 58, 26, 241, 14},   {1216, 620, 26, 29, 14},
                  {1040, 166, 12, 22, 8},   {1051, 7, 48, 113, 13},    {1089, 7, 62, 113, 159},
                  {1080, 7, 222, 113, 13},  {1090, 7, 235, 113, 144},  {1023, 122, 246, 21, 23},
                  {1026, 122, 164, 21, 23}, {1246, 145, 48, 503, 13},  {1032, 145, 62, 503, 281},
                  {1054, 651, 64, 20, 22},  {1066, 651, 340, 20, 22},  {1028, 145, 344, 503, 36},
                  {1036, 7, 383, 327, 18},  {1225, 340, 383, 327, 18}, {1011, 7, 404, 30, 29},
                  {1020, 313, 404, 30, 29}, {1022, 375, 404, 72, 29},  {1072, 483, 403, 82, 14}});
    EXPECT_FALSE(f2.PatternButton(1023).IsShown());
    EXPECT_TRUE(f2.ToolButton(1054).IsPushed());
    EXPECT_FALSE(f2.ToolButton(1065).IsEnabled()) << "no pattern to undo";
    EXPECT_FALSE(f2.StatusRow().FunctionButton(1).IsEnabled());
    EXPECT_EQ(f2.StatusRow().FaultLine().Text(), "故障：无");
    EXPECT_EQ(Utf8(f2.ToolButton(1066).GetToolTipText()), "重做");
    EXPECT_EQ(Utf8(f2.PatternButton(1026).GetToolTipText()), "图案参数设置");
    // Set up once the window is realised and painted.
    ASSERT_NE(f2.Canvas(), nullptr);
    // The GL canvas gets its context and font only after the window is realised and painted, so
    // the display's events are let in before the checks.
    LetEventsArrive();
    EXPECT_EQ(f2.Canvas()->GlReady(), 1);
    EXPECT_TRUE(f2.Canvas()->HasFont());
}

TEST_F(EditorScreens, F5IsTheVariantWithoutNesting) {
    Start();
    CFormViewF5& f5 = ShowF5();
    ExpectPlaces(f5, {{1079, 7, 62, 113, 317},
                      {1023, 122, 104, 21, 23},
                      {1024, 122, 133, 21, 23},
                      {1025, 122, 162, 21, 23},
                      {1026, 122, 195, 21, 23},
                      {1225, 340, 383, 327, 18}});
    // F5 has no pending list and neither control 1090 nor control 1080.
    EXPECT_EQ(win::FindControl(f5, 1090), nullptr);
    EXPECT_EQ(win::FindControl(f5, 1080), nullptr);
    EXPECT_EQ(f5.PendingList(), nullptr);
    EXPECT_FALSE(f5.ToolButton(1065).IsEnabled());
    EXPECT_FALSE(f5.ToolButton(1066).IsEnabled());
    EXPECT_FALSE(f5.StatusRow().FunctionButton(4).IsEnabled());
    EXPECT_TRUE(f5.StatusRow().FunctionButton(1).IsEnabled());
    // With no language file the console holds only the built-in prompt.
    EXPECT_EQ(f5.Console().Buffer().TextUtf8(), "命令: ");
}

TEST_F(EditorScreens, ThreeTextsAfterTheCaptionLeaveTheBuiltInPromptAndColumns) {
    // The caption plus the prompt and only three column texts: without 6005 the built-in prompt
    // and column titles are kept, while the caption is still taken.
    std::string file = "1051 图案计划\n6001 指令:\n6002 长\n6003 宽\n6004 数\n";
    // A hundred message lines to check that the screen keeps that many messages from the file.
    for (int i = 0; i < 100; ++i) {
        file += "7000 消息" + std::to_string(i) + "\n";
    }
    WriteScreenFile("F2", file);
    Start();
    CFormViewF2& f2 = F2();
    EXPECT_EQ(Utf8(win::FindControl(f2, 1051)->GetLabel()), "图案计划");
    EXPECT_EQ(f2.Console().Buffer().TextUtf8(), "命令: ");
    wxListCtrl& list = *f2.PendingList();
    ASSERT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(ColumnTitle(list, 0), "长度");
    EXPECT_EQ(ColumnTitle(list, 3), "名称");
    EXPECT_TRUE(f2.PendingList()->IsReadOnlyColumn(3));
    // Column widths are fifths of the list's width: a list 500 wide gives w = 100, so column 0 is
    // 150 and column 2 is 100.
    const int w = list.GetSize().x / 5;
    EXPECT_EQ(list.GetColumnWidth(0), 3 * w / 2);
    EXPECT_EQ(list.GetColumnWidth(2), w);
    // A hundred messages leave every later one built-in.
    EXPECT_EQ(f2.Texts().MessageCount(), 100);
    EXPECT_EQ(Utf8(f2.ToolButton(1054).GetToolTipText()), "无命令");
    EXPECT_EQ(f2.StatusRow().FaultLine().Text(), "故障：无");
}

TEST_F(EditorScreens, ScreenFilesGivePromptAndColumnsFromTheCaptionOn) {
    // Here 6005 is present, so the prompt and all four column titles come from the file, and
    // column 3 becomes editable.
    WriteScreenFile("F2", "6001 指令:\n6002 长\n6003 宽\n6004 数\n6005 名\n");
    WriteScreenFile("F5", "6001 手工:\n");
    Start();
    CFormViewF2& f2 = F2();
    EXPECT_EQ(f2.Console().Buffer().TextUtf8(), "指令:");
    EXPECT_EQ(ColumnTitle(*f2.PendingList(), 0), "长");
    EXPECT_EQ(ColumnTitle(*f2.PendingList(), 3), "名");
    EXPECT_FALSE(f2.PendingList()->IsReadOnlyColumn(3));
    EXPECT_EQ(ShowF5().Console().Buffer().TextUtf8(), "手工:");
}

TEST_F(EditorScreens, TheStatusRowShowsEachChangeAndTheLogHasItOnce) {
    Start();
    // Fault texts are indexed by fault code: code 5 shows 主轴过载, and empty entries stand for codes
    // without a text.
    document.ErrorTexts = {"", "急停", "气压低", "", "", "主轴过载"};
    document.WorkStateTexts = {"待机"};
    document.StateTexts1994 = {"", "排料中"};
    CFormViewF2& f2 = F2();
    CStatusRow& row = f2.StatusRow();
    const std::size_t logged = document.LogLines.size();
    Link(0, 0, 0);
    win::SendMessage(&f2, station::kRefreshAll);
    EXPECT_EQ(row.FaultLine().Text(), "故障：无");
    EXPECT_EQ(row.WorkStateLine().Text(), "当前工作状态：0   待机正常");
    Link(5, 0, 0);
    win::SendMessage(&f2, station::kRefreshAll);
    EXPECT_TRUE(frame->FaultDialog()->IsShown());
    EXPECT_EQ(frame->FaultDialog()->MessageText(), "故障：5   主轴过载");
    // The same words a second time add no log line and no second dialog.
    win::SendMessage(&f2, station::kRefreshAll);
    // The second state word alone rewrites nothing.
    Link(0, 0, 1);
    win::SendMessage(&f2, station::kRefreshAll);
    EXPECT_EQ(row.FaultLine().Text(), "故障：无");
    EXPECT_TRUE(frame->FaultDialog()->IsShown());  // it waits for the operator
    EXPECT_EQ(row.WorkStateLine().Text(), "当前工作状态：0   待机正常");
    const std::vector<std::string> texts = LoggedTexts();
    // Each of these lines appears exactly once in the log, in order: the first refresh logs both
    // lines, fault 5 logs itself, and clearing it logs the 故障解除 line.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + logged, texts.end()),
              (std::vector<std::string>{"1 故障：无", "1 当前工作状态：0   待机正常",
                                        "1 故障：5   主轴过载", "1 故障解除：5   主轴过载"}));
    // On F2 a failed update turns the link LED yellow; the same message on F5 turns it red.
    win::SendMessage(frame, station::kPlcUpdate, 255, plc_message::kUpdateFailed);
    EXPECT_EQ(row.LinkLed().State().ColourCode(), led::kYellow);
    // The other screen class shows its own first lines, and a failed update in red; the words
    // did not change, so the log has no more lines.
    const std::size_t linesBefore = document.LogLines.size();
    CFormViewF5& f5 = ShowF5();
    win::SendMessage(frame, station::kPlcUpdate, 255, plc_message::kUpdateFailed);
    EXPECT_EQ(f5.StatusRow().LinkLed().State().ColourCode(), led::kRed);
    EXPECT_EQ(f5.StatusRow().WorkStateLine().Text(), "当前工作状态：0   待机");
    EXPECT_EQ(document.LogLines.size(), linesBefore);
}

TEST_F(EditorScreens, TheConsoleTakesTypedCommands) {
    Start();
    CFormViewF2& f2 = F2();
    std::vector<std::string> received;
    win::BindMessage(f2, station::kConsoleCommand, [&](win::WParam, win::LParam text) {
        received.emplace_back(station::ParamText(text));
        return win::LResult{0};
    });
    CConsoleBox& console = f2.Console();
    console.SetFocus();
    LetEventsArrive();
    wxUIActionSimulator keyboard;
    keyboard.Text("l 100");
    keyboard.Char(WXK_RETURN);
    LetEventsArrive();
    // The typed l 100 reaches the command handler in upper case and goes into the history as sent.
    ASSERT_EQ(received, std::vector<std::string>{"L 100"});
    EXPECT_EQ(console.Buffer().History()[0], "L 100");
    // Unanswered, the line stays as sent under a fresh prompt.
    EXPECT_EQ(Utf8(console.GetValue()), "命令: L 100\n命令: ");
    console.PrintLine("完成");
    // A middle-click paste into the record changes nothing.
    const wxString before = console.GetValue();
    // The primary selection gets zz, so a middle click would paste text if the record took it.
    wxTheClipboard->UsePrimarySelection(true);
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(wxASCII_STR("zz")));
        wxTheClipboard->Close();
    }
    wxTheClipboard->UsePrimarySelection(false);
    keyboard.MouseMove(console.GetScreenPosition() + wxPoint(12, 8));
    keyboard.MouseClick(wxMOUSE_BTN_MIDDLE);
    LetEventsArrive();
    EXPECT_EQ(console.GetValue(), before);
    // Backspace stops at the prompt.
    keyboard.Char(WXK_BACK);
    keyboard.Char(WXK_BACK);
    LetEventsArrive();
    EXPECT_TRUE(Utf8(console.GetValue()).ends_with("完成\n命令: "));
}

TEST_F(EditorScreens, TheCanvasDrawsThePattern) {
    OpenCutPattern();
    Start();
    CFormViewF2& f2 = F2();
    CPatternCanvas& canvas = *f2.Canvas();
    const wxImage picture = canvas.ReadPicture();
    ASSERT_TRUE(picture.IsOk());
    // Maps sheet millimetres to canvas pixels through the document's fit and scales, as the canvas
    // itself draws them.
    const SheetFit fit{document.PatternLength, document.PatternWidth, document.FitScale,
                       document.RelativeScale};
    const auto pixel = [&](double x, double y) {
        double px = 0;
        double py = 0;
        canvas.View().CanvasToPixel(fit.ToCanvas({x, y}), px, py);
        return wxPoint(static_cast<int>(px), static_cast<int>(py));
    };
    const auto colourAt = [&](wxPoint p) {
        return wxColour(picture.GetRed(p.x, p.y), picture.GetGreen(p.x, p.y),
                        picture.GetBlue(p.x, p.y));
    };
    const auto near = [](const wxColour& a, int r, int g, int b) {
        return std::abs(a.Red() - r) <= 2 && std::abs(a.Green() - g) <= 2 &&
               std::abs(a.Blue() - b) <= 2;
    };
    // Any of the pixels around p in the colour.
    const auto around = [&](wxPoint p, int r, int g, int b) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (near(colourAt(p + wxPoint(dx, dy)), r, g, b)) {
                    return true;
                }
            }
        }
        return false;
    };
    // At y 1100 the points from 300 to 2100 lie in the leftover area beyond the strip, which is
    // filled in the sheet's colour.
    for (double x = 300; x <= 2100; x += 100) {
        EXPECT_TRUE(near(colourAt(pixel(x, 1100)), 199, 166, 128)) << x;
    }
    // The edges of the width cut at 615 and 619.8 mm, of the length cuts at 800 and 804.8 mm.
    EXPECT_TRUE(around(pixel(2000, 615), 0, 0, 128));
    EXPECT_TRUE(around(pixel(2000, 619.8), 0, 0, 128));
    EXPECT_TRUE(around(pixel(800, 300), 0, 0, 128));
    EXPECT_TRUE(around(pixel(804.8, 300), 0, 0, 128));
    // The current part (0..800 x 15..615) has a yellow outline.
    EXPECT_TRUE(around(pixel(400, 615), 255, 255, 0));
    // The second part carries its code and sizes.
    int blue = 0;
    int black = 0;
    const wxPoint from = pixel(1600, 600);
    const wxPoint to = pixel(810, 20);
    for (int y = from.y + 2; y < to.y - 2; ++y) {
        for (int x = from.x + 2; x < to.x - 2; ++x) {
            blue += near(colourAt({x, y}), 0, 0, 255);
            black += near(colourAt({x, y}), 0, 0, 0);
        }
    }
    EXPECT_GT(blue, 30);
    EXPECT_GT(black, 30);
    // Points near the picture's left and top edges lie outside the sheet and stay black.
    EXPECT_TRUE(near(colourAt({2, picture.GetHeight() / 2}), 0, 0, 0));
    EXPECT_TRUE(near(colourAt({picture.GetWidth() / 2, 3}), 0, 0, 0));

    // A damaged width draws black, and so does no pattern.
    for (const double width : {0.0, std::nan("")}) {
        document.Pattern.Boards.front().Width = width;
        EXPECT_EQ(LitPixels(canvas.ReadPicture()), 0) << width;
    }
    document.Pattern.Boards.front().Width = 1220;
    EXPECT_GT(LitPixels(canvas.ReadPicture()), 0);
    document.PatternOpen = 0;
    EXPECT_EQ(LitPixels(canvas.ReadPicture()), 0);
}

TEST_F(EditorScreens, AMouseMoveMovesTheCrosshairOverTheKeptPicture) {
    OpenCutPattern();
    Start();
    CPatternCanvas& canvas = *F2().Canvas();
    canvas.View().SetMousePixel(100, 100);
    const wxImage before = canvas.ReadPicture();
    canvas.View().SetMousePixel(300, 200);
    // Redrawing only the crosshair over the kept picture must give the same pixels as a full
    // redraw, and differ from the picture with the mouse at 100, 100.
    const wxImage moved = canvas.ReadPicture(true);
    const wxImage whole = canvas.ReadPicture();
    ASSERT_TRUE(moved.IsOk());
    EXPECT_EQ(
        std::memcmp(moved.GetData(), whole.GetData(), whole.GetWidth() * whole.GetHeight() * 3), 0);
    EXPECT_NE(
        std::memcmp(moved.GetData(), before.GetData(), whole.GetWidth() * whole.GetHeight() * 3),
        0);
    // The crosshair's stippled green runs through the mouse.
    int green = 0;
    // A five-pixel band around x 300; the line is stippled, so only more than a third of the rows
    // have to be pure green.
    for (int y = 0; y < moved.GetHeight(); ++y) {
        for (int x = 298; x <= 302; ++x) {
            green += moved.GetGreen(x, y) == 255 && moved.GetRed(x, y) == 0;
        }
    }
    EXPECT_GT(green, moved.GetHeight() / 3);
}

TEST_F(EditorScreens, AHiddenScreenNeverDraws) {
    OpenCutPattern();
    Start();
    CFormViewF2& f2 = F2();
    CFormViewF5& f5 = ShowF5();
    // After switching to F5, F2's canvas is hidden: it reads back no picture, and asking it to
    // draw does not stop F5's canvas from reading one.
    EXPECT_FALSE(f2.Canvas()->CanvasShown());
    EXPECT_FALSE(f2.Canvas()->ReadPicture().IsOk());
    f2.DrawPattern();
    EXPECT_TRUE(f5.Canvas()->ReadPicture().IsOk());
}

TEST_F(EditorScreens, TheWheelZoomsOnlyWithAPattern) {
    Start();
    CPatternCanvas& canvas = *F2().Canvas();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    canvas.GetEventHandler()->ProcessEvent(wheel);
    // Without a pattern the wheel leaves the zoom at its starting 0.98; with one, one step
    // multiplies it by the factor shown.
    EXPECT_DOUBLE_EQ(canvas.View().Zoom(), 0.98);
    OpenCutPattern();
    canvas.GetEventHandler()->ProcessEvent(wheel);
    EXPECT_DOUBLE_EQ(canvas.View().Zoom(), 0.98 * 1.100000023841858);
}

TEST_F(EditorScreens, F5ScreenshotWithThePattern) {
    OpenCutPattern();
    Start();
    CFormViewF5& f5 = ShowF5();
    f5.UpdatePatternHeader();
    LetEventsArrive();
    EXPECT_TRUE(SaveScreenshot(f5, "f5_screenshot.png"));
    // The F5 screen must fit within a 1024 x 768 display.
    EXPECT_LE(f5.GetRect().GetRight(), 1024);
    EXPECT_LE(f5.GetRect().GetBottom(), 768);
    EXPECT_EQ(f5.Header().PlanName, "PLAN1");
    EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(win::FindControl(f5, 1212))->GetValue()), "2440.0");
}

// The plan's name stands whole in its field, as long as the names a site gives its plans and the
// station makes up, Chinese ones too: the text's width fits the field's text area. It reads in
// the size of the pattern name below it.
TEST_F(EditorScreens, ThePlanNameFieldShowsTheWholeName) {
    for (const char* plan : {"ALPHA_KITCHEN", "NEWPROJECT128", "KITCHEN_2026_01", "厨房柜体计划"}) {
        // Each plan gets its own folder and pattern path; the windows are built once, at the first
        // plan, and the header is refreshed for each later name.
        OpenCutPattern(plan);
        if (!frame) {
            Start();
        }
        CFormViewF2& f2 = F2();
        f2.UpdatePatternHeader();
        LetEventsArrive();
        auto* field = static_cast<wxTextCtrl*>(win::FindControl(f2, 1208));
        EXPECT_EQ(Utf8(field->GetValue()), plan);
        // The name's width as GTK lays it out is compared with the entry's text area, not with the
        // whole field, which includes its frame.
        GtkEntry* entry = GTK_ENTRY(field->GetHandle());
        GdkRectangle area;
        gtk_entry_get_text_area(entry, &area);
        int width = 0;
        pango_layout_get_pixel_size(gtk_entry_get_layout(entry), &width, nullptr);
        EXPECT_LE(width, area.width) << plan;
        const auto* patternName = static_cast<wxTextCtrl*>(win::FindControl(f2, 1209));
        EXPECT_EQ(field->GetFont().GetFractionalPointSize(),
                  patternName->GetFont().GetFractionalPointSize());
        if (plan == std::string("ALPHA_KITCHEN")) {
            EXPECT_TRUE(SaveScreenshot(f2, "f2_plan_name.png"));
        }
    }
}

TEST_F(EditorScreens, F2ScreenshotWithChineseCodes) {
    OpenCutPattern();
    const char* codes[] = {"侧板A", "左侧板-柜体A-0001-加长编号", "背板", "顶板B2"};
    std::size_t next = 0;
    for (PatternBoard& board : document.Pattern.Boards) {
        // Codes go to the uncut leaves in board order; exactly four are expected, the two parts
        // and the two leftovers.
        if (board.ChildCount == 0 && board.CutCount == 0 && next < std::size(codes)) {
            board.Code = codes[next++];
        }
    }
    ASSERT_EQ(next, 4u);
    Start();
    CFormViewF2& f2 = F2();
    LetEventsArrive();
    const wxImage picture = f2.Canvas()->ReadPicture();
    ASSERT_TRUE(picture.IsOk());
    EXPECT_TRUE(SaveScreenshot(f2, "f2_chinese_codes.png"));
}

TEST_F(EditorScreens, PatternSettingsWithoutAPatternSaySo) {
    Start();
    wxTEST_DIALOG(F2().OnPatternSettings(),
                  ExpectMessageBox(wxID_OK, "当前未打开任何图案", "图案设置"));
}

TEST_F(EditorScreens, PatternSettingsOnABareSheetAskAndYesResizesIt) {
    OpenCutPattern();
    Start();
    CFormViewF2& f2 = F2();
    // Only the material changed on a sheet with cuts: no question.
    wxTEST_DIALOG(f2.OnPatternSettings(), ExpectSettings([](CSetPatternInfo& dialog) {
                      win::SetControlText(dialog, CSetPatternInfo::kMaterialId, "胡桃");
                      win::SetControlText(dialog, CSetPatternInfo::kKerfId, "4.805");
                  }));
    EXPECT_EQ(document.Pattern.Material, "胡桃");
    EXPECT_GT(document.Pattern.Boards.size(), 1u);
    EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(win::FindControl(f2, 1210))->GetValue()), "胡桃");
    // A new size asks; Yes makes a bare sheet.
    wxTEST_DIALOG(
        f2.OnPatternSettings(), ExpectSettings([](CSetPatternInfo& dialog) {
            win::SetControlText(dialog, CSetPatternInfo::kLengthId, "2800");
        }),
        ExpectMessageBox(wxID_YES,
                         "改变图案长宽或锯片厚度或裁边宽度将清除当前图案锯切信息，是否继续？",
                         "图案设置"));
    EXPECT_EQ(document.Pattern.Boards.size(), 1u);
    EXPECT_EQ(f2.Header().SheetLength, "2800.0");
    EXPECT_DOUBLE_EQ(f2.Nesting().SheetLength, 2800);
    EXPECT_TRUE(std::filesystem::exists(document.PatternPath));
}

}  // namespace

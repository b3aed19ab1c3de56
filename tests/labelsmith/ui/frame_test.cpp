/*
 * Drives the main frame as a user would, through menu commands, opened and dropped files, closing,
 * saving and the clipboard, and checks the title, the menu state and the files left on disk. Each
 * fixture test shows a new frame inside a temporary app folder and lets events settle. Command
 * sends a menu event and settles again, and MenuItem runs the frame's update handlers before a
 * menu item is read. Dialogs are answered through wxTEST_DIALOG in the order they come up. The
 * clipboard test trades records with xclip in another process while events keep running, and the
 * settings tests open a profile through OpenProfile and check what is written back.
 */
#include <wx/clipbrd.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>

#include "labelsmith/labelformatfile.h"
#include "labelsmith/recentfiles.h"
#include "labelsmith/ui/labelsmithapp.h"
#include "labelsmith/ui/labelsmithview.h"
#include "labelsmith/ui/mainframe.h"
#include "tests/labelsmith/ui/labelsmithgui.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempappfolder.h"

namespace {

using namespace command_id;

class LabelsmithFrameTest : public testing::Test {
protected:
    // folder is declared before frame, so it is set up before the frame's constructor runs.
    LabelsmithFrameTest() : frame(new labelsmith::CMainFrame(wxSize(1024, 768))) {
        frame->Show();
        Settle();
    }
    // Tests that closed or destroyed the frame set closed, so it is not destroyed twice. Settle
    // then lets the pending deletion run before the members go.
    ~LabelsmithFrameTest() override {
        if (!closed) {
            frame->Destroy();
        }
        Settle();
    }
    void Command(int id) {
        wxCommandEvent command(wxEVT_MENU, MenuId(id));
        frame->ProcessWindowEvent(command);
        Settle();
    }
    // UpdateWindowUI comes first so the enabled and checked states come from the frame's update
    // handlers. The item found is dereferenced, so the id must be in the menu bar.
    wxMenuItem& MenuItem(int id) {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return *frame->GetMenuBar()->FindItem(MenuId(id));
    }
    LabelEditor& Editor() { return frame->View().Editor(); }
    // Adds the item straight to the layout, not through a command. That is enough for the close
    // tests to be asked about saving.
    void AddRectangle() {
        CLabelItem box;
        box.Kind = ItemKind::Rectangle;
        box.BorderWidth = 1;
        box.Rect = {100, 100, 300, 200};
        Editor().Layout().AddItem(box);
    }

    TempAppFolder folder;
    labelsmith::CMainFrame* frame;
    bool closed = false;
};

TEST_F(LabelsmithFrameTest, AFileFromOutsideOpensAsFileOpenOpensIt) {
    EXPECT_EQ(Utf8(frame->GetTitle()), "无标题 - 标签格式编辑软件");
    EXPECT_FALSE(MenuItem(kRecentFile).IsEnabled()) << "an empty recent-file list is grayed";
    const auto fmt = folder.WriteFile("part.fmt", "LABELFMT");
    const std::string refused = "不能识别的文件类型！打开失败！\n" + fmt.string();
    // A .fmt file holding "LABELFMT" is refused, and the message puts the file's path after a line
    // break.
    wxTEST_DIALOG(frame->OpenDocumentFile(fmt), ExpectMessageBox(wxID_OK, refused, "Labelsmith"));
    // Dropped on the window: the same refusal, naming the file.
    auto* dropped = new wxString[1]{wxString::FromUTF8(fmt.string())};  // the event's own
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, dropped);
    wxTEST_DIALOG(frame->ProcessWindowEvent(drop),
                  ExpectMessageBox(wxID_OK, refused, "Labelsmith"));
    // After both refusals the title is still untitled and the empty recent-file list is still
    // grayed.
    EXPECT_EQ(Utf8(frame->GetTitle()), "无标题 - 标签格式编辑软件");
    EXPECT_FALSE(MenuItem(kRecentFile).IsEnabled());

    CPrintTemplate layout;
    layout.LabelRectangle = {0, 0, 600, 400};
    CLabelItem box;
    box.Kind = ItemKind::Rectangle;
    box.BorderWidth = 1;
    box.Rect = {100, 100, 300, 200};
    layout.AddItem(box);
    const auto label = folder.Path() / "part.ini";
    // Writes a label with one rectangle and no fields, then opens it directly. The title, the item
    // count, the path and the recent list all follow it.
    ASSERT_TRUE(label_format::Write(label, layout, FieldList{}));
    frame->OpenDocumentFile(label);
    EXPECT_EQ(Utf8(frame->GetTitle()), "part.ini - 标签格式编辑软件");
    EXPECT_EQ(Editor().Layout().Items.size(), 1u);
    EXPECT_EQ(Editor().Path(), label);
    EXPECT_TRUE(MenuItem(kRecentFile).IsEnabled());
    EXPECT_NE(Utf8(MenuItem(kRecentFile).GetItemLabelText()).find("part.ini"), std::string::npos);
}

TEST_F(LabelsmithFrameTest, TheTitleNamesTheSampleDataFileWhileItsValuesAreShown) {
    // Answers the Open command's file dialog with the given path.
    const auto open = [this](const std::filesystem::path& file) {
        wxTEST_DIALOG(Command(kOpen),
                      wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
    };
    // A header line and one value line, with CRLF endings: the title names the CSV.
    open(folder.WriteFile("板件.csv", "编号,名称\r\nA01,侧板\r\n"));
    EXPECT_EQ(Utf8(frame->GetTitle()), "无标题（示例数据：板件.csv） - 标签格式编辑软件");
    // Lines that do not match still replace the fields (with no values): the title follows.
    const auto uneven = folder.WriteFile("other.csv", "a,b\r\n1\r\n");
    // Expectations are listed in the order the boxes appear, first the file dialog and then the
    // refusal that gives both field counts.
    wxTEST_DIALOG(Command(kOpen), wxExpectModal<wxFileDialog>(wxString::FromUTF8(uneven.string())),
                  ExpectMessageBox(wxID_OK,
                                   "不能识别的文件类型！打开失败！\n两行的字段数不同：第 1 "
                                   "行（字段名）有 2 个字段，第 2 行（示例值）有 1 个。\n" +
                                       uneven.string(),
                                   "Labelsmith"));
    EXPECT_EQ(Utf8(frame->GetTitle()), "无标题（示例数据：other.csv） - 标签格式编辑软件");

    // A label brings its own sample values.
    CPrintTemplate layout;
    layout.LabelRectangle = {0, 0, 600, 400};
    const auto label = folder.Path() / "part.ini";
    // A label with no items still replaces the sample-data title.
    ASSERT_TRUE(label_format::Write(label, layout, FieldList{}));
    open(label);
    EXPECT_EQ(Utf8(frame->GetTitle()), "part.ini - 标签格式编辑软件");
}

TEST_F(LabelsmithFrameTest, TheDrawingToolsBarTogglesWithItsCheck) {
    EXPECT_TRUE(MenuItem(kDrawingTools).IsChecked());
    Command(kDrawingTools);
    EXPECT_FALSE(frame->DrawingToolsShown());
    EXPECT_FALSE(MenuItem(kDrawingTools).IsChecked());
    Command(kDrawingTools);
    EXPECT_TRUE(frame->DrawingToolsShown());
    EXPECT_TRUE(MenuItem(kDrawingTools).IsChecked());
    Command(kRectangle);
    // Save's enabled state must match CanSave, whichever it is.
    EXPECT_TRUE(MenuItem(kSave).IsEnabled() == Editor().CanSave());
    // Choosing the rectangle tool leaves nothing to undo.
    EXPECT_FALSE(MenuItem(kUndo).IsEnabled());
    SaveScreenshot(*frame, "frame");
}

TEST_F(LabelsmithFrameTest, ClosingAModifiedLayoutAsksOnce) {
    AddRectangle();
    // Only one box is expected, so a second question would fail the test. Answering No closes the
    // frame without saving.
    wxTEST_DIALOG(frame->Close(),
                  ExpectMessageBox(wxID_NO, "\n文件已改变，是否保存？    \n\n", "提示"));
    closed = true;
}

TEST_F(LabelsmithFrameTest, AFailedSaveOnClosingKeepsTheWindow) {
    AddRectangle();
    // The folder "missing" does not exist, so the save chosen below cannot be written.
    const auto unwritable = folder.Path() / "missing" / "x.ini";
    wxTEST_DIALOG(frame->Close(),
                  ExpectMessageBox(wxID_YES, "\n文件已改变，是否保存？    \n\n", "提示"),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(unwritable.string())),
                  ExpectMessageBox(wxID_OK, "\n文件保存失败！             \n\n", "错误"));
    // After the failed save the frame stays open and the layout can still be saved.
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(Editor().CanSave());
    // Cancelling the file choice, or the question, keeps it too.
    wxTEST_DIALOG(frame->Close(),
                  ExpectMessageBox(wxID_YES, "\n文件已改变，是否保存？    \n\n", "提示"),
                  wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
    wxTEST_DIALOG(frame->Close(),
                  ExpectMessageBox(wxID_CANCEL, "\n文件已改变，是否保存？    \n\n", "提示"));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(Editor().Layout().Items.size(), 1u);
    // Answering No at last lets the frame close.
    wxTEST_DIALOG(frame->Close(),
                  ExpectMessageBox(wxID_NO, "\n文件已改变，是否保存？    \n\n", "提示"));
    closed = true;
}

TEST_F(LabelsmithFrameTest, TheSessionsEndSavesAnUntitledLayoutIntoTheProgramFolder) {
    AddRectangle();
    frame->Close(true);  // as the end of a session closes it: nobody to ask
    closed = true;
    Settle();
    std::vector<std::filesystem::path> saved;
    // Collects the "未命名-" files in the app folder. There must be exactly one, an .ini whose size
    // is the header plus one record, because the layout holds one rectangle.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().filename().string().starts_with("未命名-")) {
            saved.push_back(entry.path());
        }
    }
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".ini");
    EXPECT_EQ(ReadFileBytes(saved[0]).size(), label_format::kHeaderSize + CLabelItem::kRecordSize);
}

// Runs a command line while the window keeps serving the clipboard.
int RunServing(const std::string& command) {
    // std::system runs on another thread and is polled every 10 ms while the main thread yields,
    // so the frame can answer xclip's request. The raw status is returned, so 0 means success.
    auto done = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        wxYield();
    }
    return done.get();
}

// Another process that holds the file's bytes on the clipboard until it loses it.
std::FILE* OfferOnClipboard(const std::filesystem::path& file) {
    // popen returns at once while xclip keeps running and holds the selection. The settles and the
    // 200 ms sleep give it time to take ownership before the frame is asked.
    std::FILE* owner = popen(
        ("xclip -selection clipboard -t LABEL_CUSTOM_FORMAT -i '" + file.string() + "'").c_str(),
        "r");
    EXPECT_NE(owner, nullptr);
    Settle();
    wxMilliSleep(200);
    Settle();
    return owner;
}

TEST_F(LabelsmithFrameTest, ItemsTravelThroughTheClipboardBetweenProcesses) {
    AddRectangle();
    Command(kCopy);
    const auto record = folder.Path() / "record.bin";
    // xclip reads the frame's copy in the custom target into record.bin, and that copy must be
    // exactly one record long.
    ASSERT_EQ(RunServing("xclip -selection clipboard -t LABEL_CUSTOM_FORMAT -o > '" +
                         record.string() + "'"),
              0);
    const std::string bytes = ReadFileBytes(record);
    ASSERT_EQ(bytes.size(), CLabelItem::kRecordSize);

    // Another process owns the clipboard now; its item is pasted here.
    CLabelItem other = *CLabelItem::DecodeRecord(bytes);
    const LabelRect& label = Editor().Layout().LabelRectangle;
    // Moves the decoded item to 10 right and 20 down from the label's corner, 40 wide and 20 tall.
    other.Rect = {label.Left + 10, label.Top + 20, label.Left + 50, label.Top + 40};
    std::ofstream(record, std::ios::binary) << other.EncodeRecord();
    std::FILE* owner = OfferOnClipboard(record);
    // Makes the view check the clipboard again, now that another process owns it.
    frame->View().QueryClipboard();
    Settle();
    EXPECT_TRUE(Editor().CanPaste());
    Command(kPaste);
    ASSERT_EQ(Editor().Layout().Items.size(), 2u);
    // The paste comes out shifted: {L+10, T+20, L+50, T+40} becomes {L+30, T+30, L+70, T+50}, 20
    // right and 10 down, with its 40 x 20 size kept.
    EXPECT_EQ(Editor().Layout().Items[1].Rect,
              (LabelRect{label.Left + 30, label.Top + 30, label.Left + 70, label.Top + 50}));

    // A block shorter than a record is not pasted.
    const auto shortRecord = folder.Path() / "short.bin";
    // Only 100 bytes, fewer than a record, offered by a second xclip.
    std::ofstream(shortRecord, std::ios::binary) << other.EncodeRecord().substr(0, 100);
    std::FILE* shortOwner = OfferOnClipboard(shortRecord);
    // The first xclip has lost the selection to the second one, so it has ended and pclose
    // returns.
    pclose(owner);
    Command(kPaste);
    EXPECT_EQ(Editor().Layout().Items.size(), 2u);
    Command(kCopy);  // takes the clipboard back, which ends the other process
    pclose(shortOwner);
}

TEST_F(LabelsmithFrameTest, TheNextStartRemovesKilledSavesBesideTheFilesItWroteAndNothingElse) {
    const auto profile = folder.Path() / "Labelsmith.ini";
    // Points the configuration at a profile in the temporary folder. The previous configuration is
    // kept so it can be restored at the end.
    wxConfigBase* previous = wxConfigBase::Set(new wxFileConfig(
        wxASCII_STR("Labelsmith"), wxEmptyString, wxString::FromUTF8(profile.string())));
    const auto labels = folder.Path() / "labels";
    std::filesystem::create_directories(labels);
    const auto file = labels / "label.ini";
    AddRectangle();
    // Save As writes label.ini into the labels folder, which makes it a folder the program wrote
    // to.
    wxTEST_DIALOG(Command(kSaveAs), wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
    ASSERT_TRUE(std::filesystem::exists(file));
    // The frame is destroyed before the leftovers are made, so the next frame's start is what
    // clears them.
    frame->Destroy();
    closed = true;
    Settle();

    const auto leftover = KilledSave(file);
    ASSERT_EQ(std::filesystem::file_size(leftover), 2097152u);
    const std::string name = leftover.filename().string();
    // ".kp-save-" is 9 characters and "-0" is 2, so ".kp-save-1234-0", 15 long, gives substr(9,
    // 4), "1234".
    const std::string deadPid = name.substr(9, name.size() - 11);  // .kp-save-<pid>-0
    std::filesystem::create_directories(folder.Path() / "elsewhere");
    // Each of these differs from the leftover in one way: a folder never written, this live
    // process's pid, an ".ini" ending, no leading dot, or a word where the pid goes.
    const std::vector<std::filesystem::path> kept = {
        KilledSave(folder.Path() / "elsewhere" / "x.ini"),  // a folder it never wrote
        folder.WriteFile("labels/.kp-save-" + std::to_string(getpid()) + "-3", "a save under way"),
        folder.WriteFile("labels/.kp-save-" + deadPid + "-0.ini", "a user's file"),
        folder.WriteFile("labels/kp-save-" + deadPid + "-0", "a user's file"),
        folder.WriteFile("labels/.kp-save-notes", "a user's file"),
    };

    // Only building the next frame runs between the setup and these checks. The leftover is gone
    // and everything else is still there.
    auto* next = new labelsmith::CMainFrame(wxSize(1024, 768));
    EXPECT_FALSE(std::filesystem::exists(leftover));
    for (const auto& other : kept) {
        EXPECT_TRUE(std::filesystem::exists(other)) << other;
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    next->Destroy();
    Settle();
    // Set hands back the configuration this test installed, which is deleted, and restores the
    // previous one.
    delete wxConfigBase::Set(previous);
}

// A recent-file entry no path could be (100,000 characters, a line break) is dropped at the start
// and not written back; a long path that could be one shows its start and its name in the menu.
TEST(LabelsmithSettings, ARecentFileNoPathCouldBeIsDroppedAndNotWrittenBack) {
    TempAppFolder folder;
    const auto profile = folder.Path() / "Labelsmith.ini";
    // A name of 100,000 characters, next to a path of twelve 250-character folders.
    const std::string absurd = "/" + std::string(100000, 'a') + ".ini";
    std::string longPath = "/标签";
    for (int i = 0; i < 12; ++i) {
        longPath += "/" + std::string(250, 'x');  // names as long as a folder's may be
    }
    longPath += "/侧板.ini";
    // In file3, "\n" is written as a backslash and an n, which the profile reads as a line break.
    folder.WriteFile("Labelsmith.ini", "file1=" + absurd + "\nfile2=" + longPath +
                                           "\nfile3=/a\\nb.ini\nfile4=/标签/门板.ini\n");
    int firstLeftOut = 0;
    // OpenProfile reports the 1-based line of the first line it left out, and 0 when none was left
    // out.
    wxConfigBase* previous = wxConfigBase::Set(OpenProfile(profile, firstLeftOut).release());
    ASSERT_EQ(firstLeftOut, 0);
    auto* frame = new labelsmith::CMainFrame(wxSize(1024, 768));
    const auto label = [frame](int i) {
        const wxMenuItem* item = frame->GetMenuBar()->FindItem(MenuId(kRecentFile) + i);
        return item ? std::string(item->GetItemLabel().utf8_string()) : std::string("(none)");
    };
    // Of the four entries, the 100,000-character one and the one with a line break are dropped.
    ASSERT_EQ(frame->RecentFiles().GetCount(), 2u);
    // The "&1 " prefix is the menu's accelerator. RecentFileLabel shortens the long path but keeps
    // its end.
    EXPECT_EQ(label(0), "&1 " + RecentFileLabel(longPath));
    EXPECT_TRUE(label(0).ends_with("xxx/侧板.ini"));
    EXPECT_EQ(label(1), "&2 /标签/门板.ini");
    frame->Destroy();
    Settle();
    // The profile is flushed and the configuration swapped back before the file is read.
    EXPECT_TRUE(wxConfigBase::Get()->Flush());
    delete wxConfigBase::Set(previous);
    const std::string written = ReadFileBytes(profile);
    EXPECT_EQ(written.find("aaaa"), std::string::npos);
    EXPECT_EQ(written.find("/a\\nb.ini"), std::string::npos);
    // The entries are written back renumbered: the long path becomes file1 and 门板 becomes file2.
    EXPECT_NE(written.find("file1=" + longPath), std::string::npos) << written.substr(0, 200);
    EXPECT_NE(written.find("file2=/标签/门板.ini"), std::string::npos);
}

// Settings files with lines the configuration cannot hold, as a hand or another editor leaves
// them: read without those lines, with no assertion and no box of wx's own, the good lines right,
// and the file as it was when the settings change and are written.
TEST(LabelsmithSettings, DamagedLinesAreLeftOutAndTheFileStaysAsItWas) {
    TempAppFolder folder;
    const auto profile = folder.Path() / "Labelsmith.ini";
    const std::string good = "file1=/标签/a.ini\n";
    // Each case gives the file's bytes and the 1-based line that is left out first. In "a group
    // twice", the good line is 1, "[A]" is 2, "x=1" is 3 and the second "[A]" is 4.
    const struct {
        const char* name;
        std::string bytes;
        int firstLeftOut;
    } cases[] = {
        {"GBK bytes", "file2=/\xB1\xEA\xC7\xA9.ini\n" + good, 1},
        {"an empty key", good + "=value\n", 2},
        {"no equals sign", good + "noequals\n", 2},
        {"a key twice", good + "File1=/b.ini\n", 2},
        {"an open group", good + "[Recent\nfile2=/b.ini\n", 2},
        {"a group twice", good + "[A]\nx=1\n[A]\n", 4},
        {"a quote in a quoted value", good + "file2=\"a\"b\n", 2},
    };
    for (const auto& c : cases) {
        folder.WriteFile("Labelsmith.ini", c.bytes);
        int firstLeftOut = 0;
        {
            // Scoped, so the configuration is gone before the log is flushed and the file is
            // compared.
            const auto config = OpenProfile(profile, firstLeftOut);
            EXPECT_EQ(std::string(config->Read(wxASCII_STR("file1")).ToUTF8().data()),
                      "/标签/a.ini")
                << c.name;
            config->Write(wxASCII_STR("file3"), wxASCII_STR("/c.ini"));
            EXPECT_TRUE(config->Flush()) << c.name;
        }
        wxLog::FlushActive();  // a complaint of wx's own would open its box here
        EXPECT_EQ(firstLeftOut, c.firstLeftOut) << c.name;
        // Although file3 was written and the flush succeeded, the damaged file must keep its exact
        // bytes.
        EXPECT_EQ(ReadFileBytes(profile), c.bytes) << c.name;
    }
    // A clean file takes the change.
    folder.WriteFile("Labelsmith.ini", good);
    // Starts at -1, so reading 0 afterwards shows that OpenProfile set it.
    int firstLeftOut = -1;
    // The temporary configuration is destroyed at the end of this statement. wxFileConfig flushes
    // on destruction, so the change reaches the file.
    OpenProfile(profile, firstLeftOut)->Write(wxASCII_STR("file2"), wxASCII_STR("/b.ini"));
    EXPECT_EQ(firstLeftOut, 0);
    EXPECT_NE(ReadFileBytes(profile).find("file2=/b.ini"), std::string::npos);
}

}  // namespace

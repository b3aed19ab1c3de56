// The editor as a process of its own, started as a desktop starts it, driven by real keys on the
// X server and ended by the signals a session's end sends.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "labelsmith/labelformatfile.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/childprocess.h"
#include "tests/support/gtkcomplaints.h"
#include "tests/support/openboxsession.h"
#include "tests/support/shownwindows.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMainWindow = "标签格式编辑软件";
constexpr const char* kOpenedLabel = "label.ini - 标签格式编辑软件";
constexpr const char* kBarcodeDigits = "4006381333931";

// A label of a barcode with its own digits and a static text after it (the current item once
// opened), or before it.
fs::path WriteLabel(const fs::path& file, bool barcodeLast = false) {
    CPrintTemplate layout;
    layout.LabelRectangle = {0, 0, 600, 400};
    CLabelItem barcode;
    barcode.Kind = ItemKind::Barcode;
    barcode.Rect = {40, 40, 560, 240};
    barcode.Text = kBarcodeDigits;
    barcode.DigitsFlag = kBarcodeDigitsShown;
    barcode.Symbology = 13;
    if (!barcodeLast) {
        layout.AddItem(barcode);
    }
    CLabelItem text;
    text.Kind = ItemKind::StaticText;
    text.Rect = {40, 280, 400, 340};
    text.Text = "侧板";
    text.TextFormat = kTextSingleLine;
    layout.AddItem(text);
    if (barcodeLast) {
        layout.AddItem(barcode);
    }
    EXPECT_TRUE(label_format::Write(file, layout, FieldList{}));
    return file;
}

std::size_t ItemsIn(const fs::path& file) {
    const auto read = label_format::Read(file);
    EXPECT_EQ(read.Status, label_format::ReadStatus::Ok) << file;
    return read.Layout.Items.size();
}

// Messages of a heap that went wrong, or of a sanitizer.
bool ReportsMemoryFault(const std::string& errors) {
    for (const char* sign : {"free()", "corruption", "Sanitizer", "runtime error", "Segmentation",
                             "malloc", "Aborted"}) {
        if (errors.find(sign) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LetTheDisplayCatchUp(std::chrono::milliseconds time = 300ms) {
    wxYield();
    std::this_thread::sleep_for(time);
    wxYield();
}

// The window of that title, once shown; none when it does not come up within the wait.
std::optional<ShownWindow> WaitForWindow(const std::string& title,
                                         std::chrono::milliseconds wait = 10s) {
    for (int i = 0; i <= wait / 100ms; ++i) {
        for (const ShownWindow& window : ShownTopLevelWindows()) {
            if (window.Title == title || window.Title.ends_with(std::string(" - ") + title)) {
                return window;
            }
        }
        LetTheDisplayCatchUp(100ms);
    }
    return std::nullopt;
}

std::string ShownTitles() {
    std::string titles;
    for (const ShownWindow& window : ShownTopLevelWindows()) {
        titles += "\"" + window.Title + "\" ";
    }
    return titles;
}

// Keys go to the window under the pointer: the X server has no window manager to focus one.
void PointAt(const ShownWindow& window) {
    wxUIActionSimulator().MouseMove(window.X + window.Width / 2, window.Y + window.Height / 2);
    LetTheDisplayCatchUp(100ms);
}

void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    LetTheDisplayCatchUp();
}

// Labelsmith in a program folder of its own (with the printer library), with its own home and
// desktop folders and no system printer.
class LabelsmithProcess {
public:
    explicit LabelsmithProcess(const std::vector<std::string>& arguments = {},
                               const std::string& printer = {})
        : arguments_(arguments), printer_(printer.empty() ? "Office" : printer) {
        const fs::path build = fs::path(LABELSMITH_PROGRAM).parent_path();
        fs::copy_file(LABELSMITH_PROGRAM, Folder() / "Labelsmith");
        fs::copy_file(build / "libwinPSK.so", Folder() / "libwinPSK.so");
        for (const char* sub : {"home", "config", "data", "cache", "printed"}) {
            fs::create_directories(Folder() / sub);
        }
        Start();
    }

    // A new start on the same folders, once the last one has ended.
    void Start() {
        program_.reset();
        program_.emplace(Folder() / "Labelsmith", arguments_,
                         std::map<std::string, std::string>{
                             {"HOME", (Folder() / "home").string()},
                             {"XDG_CONFIG_HOME", (Folder() / "config").string()},
                             {"XDG_DATA_HOME", (Folder() / "data").string()},
                             {"XDG_CACHE_HOME", (Folder() / "cache").string()},
                             {"WINPSK_OUTPUT_DIR", (Folder() / "printed").string()},
                             {"CUPS_SERVER", "/nonexistent/socket"},
                             {"PRINTER", printer_}},
                         Folder() / "stderr.txt");
    }

    const fs::path& Folder() const { return folder_.Path(); }
    ChildProgram& Program() { return *program_; }

    // The main window, once shown (with that title when given), with the pointer over it.
    bool WaitUntilShown(const std::string& title = kMainWindow) {
        const auto window = WaitForWindow(title);
        if (window) {
            PointAt(*window);
        }
        return window.has_value();
    }
    // Answers the box of that title with a key, pointing at it first.
    bool Answer(const std::string& title, int key) {
        const auto box = WaitForWindow(title);
        if (!box) {
            return false;
        }
        PointAt(*box);
        Press(key);
        return WaitUntilShown();
    }

    std::vector<fs::path> UntitledLabels() const {
        std::vector<fs::path> labels;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            if (entry.path().filename().string().starts_with("未命名-")) {
                labels.push_back(entry.path());
            }
        }
        return labels;
    }

private:
    TempAppFolder folder_;
    std::vector<std::string> arguments_;
    std::string printer_;
    std::optional<ChildProgram> program_;
};

// Screenshot of the whole screen, as a PNG.
fs::path Screenshot(const fs::path& file) {
    EXPECT_EQ(std::system(("xwd -root -silent | convert xwd:- '" + file.string() + "'").c_str()),
              0);
    return file;
}

TEST(LabelsmithProgram, TheSignalsOfASessionEndEndItAsItsExitDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        LabelsmithProcess labelsmith;
        ASSERT_TRUE(labelsmith.WaitUntilShown()) << signal;
        labelsmith.Program().Signal(signal);
        EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0) << signal;
    }
}

// The label's own file cannot take the save (a folder now stands in its place; a full disk
// refuses it the same way): Ctrl+S says so and keeps the label, and the session's end that
// follows writes it as an untitled label into the program folder.
TEST(LabelsmithProgram, ASessionEndAfterAFailedSaveWritesTheUntitledLabel) {
    TempAppFolder files;
    const fs::path label = WriteLabel(files.Path() / "label.ini");
    LabelsmithProcess labelsmith({label.string()});
    ASSERT_TRUE(labelsmith.WaitUntilShown(kOpenedLabel));
    Press(WXK_DELETE);  // the static text goes
    fs::remove(label);
    fs::create_directories(label / "full");
    Press('s', wxMOD_CONTROL);
    ASSERT_TRUE(labelsmith.Answer("错误", WXK_RETURN)) << ShownTitles();
    labelsmith.Program().Signal(SIGTERM);
    EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
    const auto untitled = labelsmith.UntitledLabels();
    ASSERT_EQ(untitled.size(), 1u) << labelsmith.Program().ErrorOutput();
    EXPECT_EQ(ItemsIn(untitled[0]), 1u);
    EXPECT_TRUE(fs::is_directory(label / "full"));
}

// Whatever window is open, the session's end writes the changed label and ends cleanly: a
// titled label into its file, an untitled one into the program folder.
TEST(LabelsmithProgram, ASessionEndWithAnyWindowOpenWritesTheLabelAndEndsCleanly) {
    struct Case {
        const char* window;  // the title it shows
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"打印", [] { Press('p', wxMOD_CONTROL); }},
        {"提示", [] { Press('n', wxMOD_CONTROL); }},  // the question whether to save
        {"页面设置",
         [] {
             Press('f', wxMOD_ALT);
             Press('r');
         }},
        {"打印预览",
         [] {
             Press('f', wxMOD_ALT);
             Press('v');
         }},
        {"打开", [] { Press('o', wxMOD_CONTROL); }},
        {"另存为",
         [] {
             Press('f', wxMOD_ALT);
             Press('a');
         }},
        {"标签设置",
         [] {
             Press('o', wxMOD_ALT);
             Press('s');
         }},
        {"关于 Labelsmith",
         [] {
             Press('h', wxMOD_ALT);
             Press('a');
         }},
    };
    for (const Case& c : cases) {
        for (const bool titled : {true, false}) {
            const std::string name = std::string(c.window) + (titled ? ", titled" : ", untitled");
            TempAppFolder files;
            const fs::path label = WriteLabel(files.Path() / "label.ini");
            LabelsmithProcess labelsmith({label.string()});
            ASSERT_TRUE(labelsmith.WaitUntilShown(kOpenedLabel)) << name;
            if (titled) {
                Press(WXK_DELETE);  // the static text goes
            } else {
                // The static text is cut, the label saved and a new one made: the text pasted
                // into it leaves an untitled label changed.
                Press('x', wxMOD_CONTROL);
                Press('n', wxMOD_CONTROL);
                ASSERT_TRUE(labelsmith.Answer("提示", WXK_RETURN)) << name;
                Press('v', wxMOD_CONTROL);
            }
            c.open();
            EXPECT_TRUE(WaitForWindow(c.window).has_value())
                << name << " never came up; shown: " << ShownTitles();
            if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots && titled) {
                LetTheDisplayCatchUp(1s);
                Screenshot(fs::path(shots) /
                           ("labelsmith-session-" + std::to_string(&c - cases.data()) + ".png"));
            }
            labelsmith.Program().Signal(SIGTERM);
            EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0) << name;
            const std::string errors = labelsmith.Program().ErrorOutput();
            EXPECT_FALSE(ReportsMemoryFault(errors)) << name << ": " << errors;
            EXPECT_EQ(ItemsIn(label), 1u) << name;
            const auto untitled = labelsmith.UntitledLabels();
            ASSERT_EQ(untitled.size(), titled ? 0u : 1u) << name;
            if (!titled) {
                EXPECT_EQ(ItemsIn(untitled[0]), 1u) << name;
            }
        }
    }
}

// Where the arrow of the symbology's combo box lies in the barcode dialog.
const wxPoint kSymbologyArrow(240, 57);

// Whatever menu or list is open, the session's end closes it, writes the changed label and ends
// as with a dialog open.
TEST(LabelsmithProgram, ASessionEndWithAMenuOrAListOpenWritesTheLabelAndEnds) {
    struct Case {
        const char* name;
        std::function<void()> before;  // what leads to the window the menu or list opens from
        std::function<void(const ShownWindow& frame)> open;
    };
    const auto clickAt = [](int x, int y) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(x, y);
        LetTheDisplayCatchUp(100ms);
        mouse.MouseClick();
        LetTheDisplayCatchUp();
    };
    const std::vector<Case> cases = {
        {"文件 menu by key", [] {}, [](const ShownWindow&) { Press('f', wxMOD_ALT); }},
        {"编辑 menu by click", [] {},
         [&](const ShownWindow& frame) { clickAt(frame.X + 80, frame.Y + 12); }},
        {"the symbology list of the barcode dialog",
         [] {
             Press(WXK_RETURN);  // the pasted barcode's properties
             ASSERT_TRUE(WaitForWindow("条形码设置").has_value());
         },
         [&](const ShownWindow&) {
             const auto dialog = WaitForWindow("条形码设置");
             ASSERT_TRUE(dialog.has_value());
             clickAt(dialog->X + kSymbologyArrow.x, dialog->Y + kSymbologyArrow.y);
         }},
    };
    for (const Case& c : cases) {
        TempAppFolder files;
        const fs::path label = WriteLabel(files.Path() / "label.ini", true);
        LabelsmithProcess labelsmith({label.string()});
        ASSERT_TRUE(labelsmith.WaitUntilShown(kOpenedLabel)) << c.name;
        Press('c', wxMOD_CONTROL);
        Press('v', wxMOD_CONTROL);  // a third item, the label changed
        const auto frame = WaitForWindow(kOpenedLabel);
        ASSERT_TRUE(frame.has_value()) << c.name;
        c.before();
        const auto shownBefore = ShownTopLevelWindows();
        c.open(*frame);
        EXPECT_TRUE(WaitUntilNewlyShown(shownBefore)) << c.name << ": nothing came up";
        LetTheDisplayCatchUp();
        if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots) {
            Screenshot(fs::path(shots) /
                       ("labelsmith-menu-" + std::to_string(&c - cases.data()) + ".png"));
        }
        labelsmith.Program().Signal(SIGTERM);
        EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0) << c.name;
        EXPECT_FALSE(ReportsMemoryFault(labelsmith.Program().ErrorOutput())) << c.name;
        EXPECT_EQ(ItemsIn(label), 3u) << c.name;
        EXPECT_TRUE(ShownTopLevelWindows().empty()) << c.name << "; shown: " << ShownTitles();
    }
}

// As a file manager opens a label: drawn, printed and saved to its own file; the settings go to
// the desktop's configuration folder, none to the home folder.
TEST(LabelsmithProgram, ALabelGivenOnTheCommandLineOpensAsFileOpenDoes) {
    TempAppFolder files;
    const fs::path label = WriteLabel(files.Path() / "label.ini");
    LabelsmithProcess labelsmith({label.string()}, "POSTEK G-3106");
    ASSERT_TRUE(labelsmith.WaitUntilShown(kOpenedLabel)) << ShownTitles();
    EXPECT_EQ(DecodeBarcodes(Screenshot(files.Path() / "screen.png")),
              std::vector<std::string>{kBarcodeDigits});

    // 打印预览 prints at once on a label printer; Print would ask first.
    Press('f', wxMOD_ALT);
    Press('v');
    const PrinterOutput output(labelsmith.Folder() / "printed");
    for (int i = 0; i < 50 && output.Pictures().empty(); ++i) {
        LetTheDisplayCatchUp(100ms);
    }
    const auto pictures = output.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(DecodeBarcodes(pictures[0]), std::vector<std::string>{kBarcodeDigits});

    Press(WXK_DELETE);
    Press('s', wxMOD_CONTROL);  // no Save As: the label has its file
    EXPECT_EQ(ItemsIn(label), 1u);
    EXPECT_FALSE(WaitForWindow("另存为", 1s).has_value());

    labelsmith.Program().Signal(SIGTERM);
    EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
    EXPECT_TRUE(fs::is_empty(labelsmith.Folder() / "home"));
    const std::string profile =
        ReadFileBytes(labelsmith.Folder() / "config" / "Labelsmith" / "Labelsmith.ini");
    EXPECT_NE(profile.find("label.ini"), std::string::npos) << "the recent files";
}

// The settings file once the editor, started with a label, has shown it and ended.
fs::path ProfileAfterARun(LabelsmithProcess& labelsmith) {
    EXPECT_TRUE(labelsmith.WaitUntilShown(kOpenedLabel)) << ShownTitles();
    labelsmith.Program().Signal(SIGTERM);
    EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
    return labelsmith.Folder() / "config" / "Labelsmith" / "Labelsmith.ini";
}

// A settings file that gained a line the editor cannot hold (an empty key): the start says so,
// the recent files of that run stay in memory, and the file is as it was after the end.
TEST(LabelsmithProgram, ASettingsFileWithALineItCannotHoldIsSaidAndLeftAsItWas) {
    TempAppFolder files;
    const fs::path label = WriteLabel(files.Path() / "label.ini");
    LabelsmithProcess labelsmith({label.string()});
    const fs::path profile = ProfileAfterARun(labelsmith);
    const std::string damaged = ReadFileBytes(profile) + "=没有名字的值\n";
    std::ofstream(profile, std::ios::binary) << damaged;

    labelsmith.Start();
    const auto box = WaitForWindow("Labelsmith");
    ASSERT_TRUE(box.has_value()) << ShownTitles();
    if (const char* program = std::getenv("KP_PROGRAM_DIR")) {
        LetTheDisplayCatchUp(1s);
        Screenshot(fs::path(program).parent_path() / "labelsmith_settings_line_left_out.png");
    }
    PointAt(*box);
    Press(WXK_RETURN);
    EXPECT_TRUE(labelsmith.WaitUntilShown(kOpenedLabel)) << ShownTitles();
    labelsmith.Program().Signal(SIGTERM);
    EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
    EXPECT_EQ(ReadFileBytes(profile), damaged);
}

// A settings file and a label on the command line that cannot be read: each is said, the settings
// first, the label once that box is answered, never one box hidden under the other.
TEST(LabelsmithProgram, EachFailureAtTheStartIsSaidOneAfterTheOther) {
    TempAppFolder files;
    const fs::path label = files.Path() / "label.ini";
    fs::create_directories(label);
    LabelsmithProcess labelsmith({label.string()});
    ASSERT_TRUE(labelsmith.Answer("错误", WXK_RETURN)) << ShownTitles();
    labelsmith.Program().Signal(SIGTERM);
    ASSERT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
    const fs::path profile = labelsmith.Folder() / "config" / "Labelsmith" / "Labelsmith.ini";
    fs::remove(profile);
    fs::create_directories(profile);

    labelsmith.Start();
    const auto isShown = [](const std::string& title) {
        const auto windows = ShownTopLevelWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const ShownWindow& window) { return window.Title == title; });
    };
    ASSERT_TRUE(WaitForWindow("Labelsmith").has_value()) << ShownTitles();
    LetTheDisplayCatchUp(1s);
    EXPECT_FALSE(isShown("错误")) << ShownTitles();
    if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots) {
        Screenshot(fs::path(shots) / "labelsmith-start-settings-said.png");
    }
    ASSERT_TRUE(labelsmith.Answer("Labelsmith", WXK_RETURN)) << ShownTitles();
    ASSERT_TRUE(WaitForWindow("错误").has_value()) << "the label's failure is said";
    if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots) {
        LetTheDisplayCatchUp(1s);
        Screenshot(fs::path(shots) / "labelsmith-start-label-said.png");
    }
    ASSERT_TRUE(labelsmith.Answer("错误", WXK_RETURN)) << ShownTitles();
    EXPECT_FALSE(isShown("Labelsmith") || isShown("错误")) << ShownTitles();
    labelsmith.Program().Signal(SIGTERM);
    EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
}

// A recent file whose path cannot exist (a name of 300 characters) is dropped at the start, as
// an over-long path is, and the settings file keeps the others.
TEST(LabelsmithProgram, ARecentFileWhosePathCannotExistIsDroppedAtTheStart) {
    TempAppFolder files;
    const fs::path label = WriteLabel(files.Path() / "label.ini");
    LabelsmithProcess labelsmith({label.string()});
    const fs::path profile = ProfileAfterARun(labelsmith);
    const std::string impossible = (files.Path() / std::string(300, 'x') / "侧板.ini").string();
    ASSERT_NE(ReadFileBytes(profile).find("file1=" + label.string()), std::string::npos);
    std::ofstream(profile, std::ios::binary)
        << "file1=" + impossible + "\nfile2=" + label.string() + "\n";

    labelsmith.Start();
    ASSERT_TRUE(labelsmith.WaitUntilShown(kOpenedLabel)) << ShownTitles();
    labelsmith.Program().Signal(SIGTERM);
    ASSERT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
    const std::string kept = ReadFileBytes(profile);
    EXPECT_EQ(kept.find(std::string(300, 'x')), std::string::npos) << kept;
    EXPECT_NE(kept.find(label.string()), std::string::npos) << kept;
}

// Sample data given on the command line that is no small file (a FIFO, a 1 GiB file): refused at
// once, the box naming it, and a session's end while the box is shown ends the editor as an exit.
TEST(LabelsmithProgram, SampleDataThatIsNoSmallFileIsRefusedAtOnce) {
    TempAppFolder files;
    const fs::path fifo = files.Path() / "管道.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = files.Path() / "大文件.csv";
    std::ofstream(huge).close();
    fs::resize_file(huge, std::uint64_t{1} << 30);  // sparse
    for (const fs::path& file : {fifo, huge}) {
        LabelsmithProcess labelsmith({file.string()});
        EXPECT_TRUE(WaitForWindow("错误", 10s).has_value())
            << file << " not refused; shown: " << ShownTitles();
        if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots) {
            LetTheDisplayCatchUp(1s);
            Screenshot(fs::path(shots) / ("labelsmith-refused-" + file.stem().string() + ".png"));
        }
        labelsmith.Program().Signal(SIGTERM);
        EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0) << file;
    }
}

// A file of a type the editor does not open (the registered ".fmt"), given on the command line
// as the desktop gives it under a window manager: the refusal comes up in the middle of the
// screen, and the editor goes on.
TEST(LabelsmithProgram, ARefusedFileOnTheCommandLineIsSaidInTheMiddleOfTheScreen) {
    const OpenboxSession manager;
    ASSERT_TRUE(manager.Running());
    TempAppFolder files;
    const fs::path refused = files.WriteFile("标签.fmt", "LABELFMT");
    LabelsmithProcess labelsmith({refused.string()});
    ASSERT_TRUE(WaitForWindow("Labelsmith").has_value()) << ShownTitles();
    LetTheDisplayCatchUp(1s);  // placed by the window manager, then by the editor
    const auto box = WaitForWindow("Labelsmith");
    ASSERT_TRUE(box.has_value()) << ShownTitles();
    if (const char* program = std::getenv("KP_PROGRAM_DIR")) {
        LetTheDisplayCatchUp(2s);  // painted
        Screenshot(fs::path(program).parent_path() / "labelsmith_fmt_refused_managed.png");
    }
    EXPECT_NEAR(box->X + box->Width / 2, 512, 16) << box->X << " " << box->Width;
    EXPECT_NEAR(box->Y + box->Height / 2, 384, 16) << box->Y << " " << box->Height;
    EXPECT_TRUE(box->OnScreen());
    EXPECT_TRUE(labelsmith.Answer("Labelsmith", WXK_RETURN));
    labelsmith.Program().Signal(SIGTERM);
    EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
}

// Started on its own X server or under a window manager, the editor's window gives GTK nothing
// to complain of.
TEST(LabelsmithProgram, ItStartsWithoutGtkComplaintsWithAndWithoutAWindowManager) {
    AloneAndUnderAWindowManager([](const std::string& where) {
        LabelsmithProcess labelsmith;
        ASSERT_TRUE(labelsmith.WaitUntilShown()) << where;
        LetTheDisplayCatchUp(1s);  // placed and laid out, as the window manager has it
        if (const char* program = std::getenv("KP_PROGRAM_DIR")) {
            const std::string shot =
                where == "alone" ? "labelsmith_start" : "labelsmith_start_managed";
            Screenshot(fs::path(program).parent_path() / (shot + ".png"));
        }
        labelsmith.Program().Signal(SIGTERM);
        EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0) << where;
        EXPECT_EQ(GtkComplaintLines(labelsmith.Program().ErrorOutput()), "") << where;
    });
}

// Saves killed before their rename, in every folder the editor writes (the registration of its
// file type in the desktop's folders, the untitled label in the program folder), are gone after
// the next start; a running process's save stays.
TEST(LabelsmithProgram, TheNextStartRemovesKilledSavesWhereverItWrites) {
    LabelsmithProcess labelsmith;
    ASSERT_TRUE(labelsmith.WaitUntilShown());
    labelsmith.Program().Signal(SIGTERM);
    ASSERT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
    const fs::path mime = labelsmith.Folder() / "data" / "mime" / "packages" / "labelsmith.xml";
    const fs::path desktop = labelsmith.Folder() / "data" / "applications" / "labelsmith.desktop";
    ASSERT_TRUE(fs::exists(mime)) << "the first start registered the file type";
    const std::vector<fs::path> leftovers = {KilledSave(mime), KilledSave(desktop),
                                             KilledSave(labelsmith.Folder() / "未命名-1.ini")};
    const fs::path running = mime.parent_path() / (".kp-save-" + std::to_string(getpid()) + "-9");
    std::ofstream(running) << "a save under way";

    labelsmith.Start();
    ASSERT_TRUE(labelsmith.WaitUntilShown());
    for (const fs::path& leftover : leftovers) {
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    }
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(mime));
    labelsmith.Program().Signal(SIGTERM);
    EXPECT_EQ(labelsmith.Program().WaitForEnd(5s), 0);
}

}  // namespace

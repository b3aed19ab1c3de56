// The station as a site runs it: a process on its own program folder, ended by the signals a
// session's end sends, beside a station on another folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/uiaction.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/bytecodec.h"
#include "platform/text/encoding.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/shownwindows.h"
#include "tests/support/tempappfolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string LimitFile() {
    std::string content;
    for (const char* value :
         {"3300", "200", "90", "-160", "3600", "-500", "1000", "2440", "1420"}) {
        content += std::string("标签\r\n") + value + "\r\n";
    }
    return content;
}

// The processor time a start costs the station up to its window shown: half a second today. Far
// more is a start that works through its files rather than refusing them.
constexpr auto kStartWork = std::chrono::seconds(10);

// Puts the station program and its limits into a program folder.
void InstallStation(const fs::path& folder) {
    fs::copy_file(KP_STATION_PROGRAM, folder / "Kerfpilot");
    fs::create_directories(folder / "ini");
    std::ofstream(folder / "ini/limit.txt", std::ios::binary) << LimitFile();
}

// The station started as a process of its own: on a program folder of its own, or on a folder
// the test installed it in.
class Station {
public:
    Station() : ownFolder_(std::in_place), folder_(ownFolder_->Path()) {
        InstallStation(folder_);
        Start();
    }
    explicit Station(const fs::path& folder) : folder_(folder) { Start(); }
    ~Station() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    const fs::path& Folder() const { return folder_; }

    // True once the station has started its run's log, that is, created its document; false
    // when it ended before or never got that far.
    bool WaitUntilRunning() const {
        for (int i = 0; i < 600 && pid_ > 0; ++i) {
            if (!LogFile().empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    fs::path LogFile() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Folder() / "log", error)) {
            return entry.path();
        }
        return {};
    }

    // The processor time the station has used so far: what its work costs, which a loaded
    // machine stretches far less than it stretches the time on the clock. The most there is
    // when it cannot be read.
    std::chrono::milliseconds ProcessorTime() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the name: the state first, user and system time 12th and 13th.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 13; ++i) {
            if (!(fields >> field)) {
                return std::chrono::milliseconds::max();
            }
            ticks += i >= 12 ? std::stol(field) : 0;
        }
        return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
    }

    // The exit status after the signal, or -1 when the process did not exit on its own within a
    // few seconds.
    int EndWith(int signal) {
        kill(pid_, signal);
        return WaitForExit();
    }

    // The exit status once the process has ended on its own, within a few seconds; -1 when it
    // has not.
    int WaitForExit() {
        for (int i = 0; i < 100 && pid_ > 0; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    void Start() {
        const std::string program = (folder_ / "Kerfpilot").string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
    }

    std::optional<TempAppFolder> ownFolder_;
    fs::path folder_;
    pid_t pid_ = -1;
};

// A box of another process whose title holds the text, once it is shown.
std::optional<ShownWindow> ShownBox(const std::string& title) {
    for (int i = 0; i < 200; ++i) {
        for (const ShownWindow& window : ShownTopLevelWindows()) {
            if (window.Title.find(title) != std::string::npos) {
                return window;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

std::optional<ShownWindow> AlreadyRunningBox() {
    return ShownBox("错误");
}

TEST(Station, TheSignalsOfASessionEndSaveWhatAnExitSaves) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        Station station;
        ASSERT_TRUE(station.WaitUntilRunning()) << signal;
        EXPECT_TRUE(fs::exists(station.Folder() / "QMX")) << signal;
        EXPECT_EQ(station.EndWith(signal), 0) << signal;
        const auto& folder = station.Folder();
        EXPECT_EQ(ReadFileBytes(folder / "printinfo.ini").size(), 24u) << signal;
        EXPECT_EQ(ReadFileBytes(folder / "ini/cutdirect.dat").size(), 4u) << signal;
        const auto limits = ReadFileBytes(folder / "ini/limit.txt");
        EXPECT_NE(limits.find("2440.000000"), std::string::npos) << signal;
        EXPECT_EQ(ReadFileBytes(folder / "ini/limit.bak"), limits) << signal;
        EXPECT_FALSE(fs::exists(folder / "QMX")) << signal;  // the lock released
        const auto log = ReadFileBytes(station.LogFile());
        EXPECT_TRUE(log.ends_with("\r\n")) << signal;
    }
}

// The undo store is the user's own and the run's: neither another user's store at the shared place
// of earlier versions nor a link another user planted at the name of the user's folder keeps the
// station from undoing, nothing is written through the link, and the store goes at the end.
TEST(Station, TheUndoStoreIsTheUsersOwnAndGoesAtTheEnd) {
    TempAppFolder folder;
    InstallStation(folder.Path());
    const fs::path tmp = folder.Path() / "tmp";
    const ScopedTemporaryFolder temporary(tmp);
    const fs::path oldPlace = tmp / UndoStoreName(folder.Path());
    std::ofstream(oldPlace) << "another user's history";
    const fs::path planted = folder.Path() / "planted";
    fs::create_directories(planted);
    fs::create_directory_symlink(planted, tmp / ("kerfpilot-" + std::to_string(geteuid())));
    if (geteuid() == 0) {
        ASSERT_EQ(chown(oldPlace.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    }
    const auto stores = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(tmp)) {
            if (entry.path().filename() == oldPlace.filename() && entry.path() != oldPlace) {
                found.push_back(entry.path());
            }
        }
        return found;
    };

    Station station(folder.Path());
    ASSERT_TRUE(station.WaitUntilRunning());
    const std::vector<fs::path> store = stores();
    ASSERT_EQ(store.size(), 1u);
    EXPECT_NE(store[0].parent_path().filename().string().find("kerfpilot-"), std::string::npos);
    EXPECT_EQ(station.EndWith(SIGTERM), 0);
    EXPECT_EQ(ReadFileBytes(station.LogFile()).find(text::Utf8ToCodePage("撤销文件无法打开")),
              std::string::npos);
    EXPECT_TRUE(stores().empty());
    EXPECT_TRUE(fs::is_empty(planted));
    EXPECT_EQ(ReadFileBytes(oldPlace), "another user's history");
}

TEST(Station, StationsOnTwoFoldersRunSideBySide) {
    Station first;
    Station second;
    ASSERT_TRUE(first.WaitUntilRunning());
    ASSERT_TRUE(second.WaitUntilRunning());
    EXPECT_EQ(second.EndWith(SIGTERM), 0);
    EXPECT_EQ(first.EndWith(SIGTERM), 0);
}

// After a power cut the lock file is still there, naming a process id that now belongs to some
// other live process (here the test's own): the station starts all the same. A second station
// on the folder is refused with the already-running box and ends when it is answered.
TEST(Station, OnlyARunningStationKeepsAnotherOffItsFolder) {
    TempAppFolder folder;
    InstallStation(folder.Path());
    const fs::path lockFile = folder.WriteFile("QMX", std::to_string(getpid()) + "\n");
    fs::permissions(lockFile, fs::perms::owner_read | fs::perms::owner_write);
    Station station(folder.Path());
    ASSERT_TRUE(station.WaitUntilRunning());

    Station second(folder.Path());
    const auto box = AlreadyRunningBox();
    ASSERT_TRUE(box.has_value()) << "the second station showed no already-running box";
    wxUIActionSimulator user;
    user.MouseMove(box->X + box->Width / 2, box->Y + box->Height / 2);
    user.Char(WXK_RETURN);
    EXPECT_EQ(second.WaitForExit(), 255);

    int logs = 0;
    for ([[maybe_unused]] const auto& log : fs::directory_iterator(folder.Path() / "log")) {
        ++logs;
    }
    EXPECT_EQ(logs, 1);  // the second station never got as far as its document
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_EQ(station.EndWith(SIGTERM), 0);
    EXPECT_FALSE(fs::exists(lockFile));
}

// A run lock that cannot be taken (a folder, a looping link) is told in a box; a session's end
// while the box is shown ends the station as an exit, not by the signal.
TEST(Station, ASessionEndWhileTheLockNoticeIsShownIsAnExit) {
    for (const bool folderLock : {true, false}) {
        SCOPED_TRACE(folderLock ? "folder" : "looping link");
        TempAppFolder folder;
        InstallStation(folder.Path());
        if (folderLock) {
            fs::create_directory(folder.Path() / "QMX");
        } else {
            fs::create_symlink("QMX", folder.Path() / "QMX");
        }
        Station station(folder.Path());
        ASSERT_TRUE(ShownBox("提示信息").has_value()) << "no notice of the lock";
        EXPECT_EQ(station.EndWith(SIGTERM), 0);
        EXPECT_FALSE(fs::exists(folder.Path() / "log"));  // it never got as far as its document
    }
}

// The plan PLAN1 with its pattern P1: a bare sheet with one width cut, 3 of 5 still to cut.
fs::path WritePlan(const fs::path& folder) {
    PatternModel model;
    model.Init(2440.0, 1220.0, 4.8, 18.0, 0, "MDF", 1, 1);
    model.AddCutLines(600.0, WidthCut, 1);
    model.PlannedCount = 5;
    model.RemainingCount = 3;
    const fs::path pattern = folder / "NCData" / "PLAN1" / "P1.ncp";
    fs::create_directories(pattern.parent_path());
    std::ofstream(pattern, std::ios::binary) << EncodePatternFile(model);
    return pattern;
}

std::uint32_t RemainingCount(const fs::path& pattern) {
    return text::Uint32At(ReadFileBytes(pattern), 40);
}

void LetTheDisplayCatchUp(std::chrono::milliseconds time = std::chrono::milliseconds(300)) {
    std::this_thread::sleep_for(time);
}

// The station's window, once shown.
std::optional<ShownWindow> StationWindow() {
    for (int i = 0; i < 200; ++i) {
        for (const ShownWindow& window : ShownTopLevelWindows()) {
            if (window.Width >= 1000 && window.Height >= 700) {
                return window;
            }
        }
        LetTheDisplayCatchUp(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// Where the plan tree of the screen shown at start lies in the station's window: empty space in
// it, and the item of the plan's first pattern once the plan is expanded.
const wxPoint kPlanTreeSpace(100, 250);
const wxPoint kOpenPatternItem(66, 153);

// With the pointer over the plan tree: with no window manager the keyboard follows the pointer.
void PointAtThePlanTree(const ShownWindow& station) {
    wxUIActionSimulator().MouseMove(station.X + kPlanTreeSpace.x, station.Y + kPlanTreeSpace.y);
    LetTheDisplayCatchUp();
}

void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    LetTheDisplayCatchUp();
}

// Opens P1 from the tree by keyboard and clears it by the tree menu's 清除图案内容: the open
// pattern is a bare sheet, 1 to cut, modified.
void OpenAndClearThePattern() {
    wxUIActionSimulator().MouseClick();  // the tree takes the keyboard
    LetTheDisplayCatchUp();
    Press(WXK_HOME);   // PLAN1
    Press(WXK_RIGHT);  // its patterns shown
    Press(WXK_DOWN);   // P1, opened
    const auto before = ShownTopLevelWindows();
    Press(WXK_MENU);
    ASSERT_TRUE(WaitUntilNewlyShown(before)) << "no tree menu";
    Press(WXK_DOWN);
    Press(WXK_DOWN);
    Press(WXK_RETURN);
}

// Whatever menu is open, the session's end closes it, writes the open pattern and ends as an
// exit does; the lock is released, and the next start works.
TEST(Station, ASessionEndWithAMenuOpenSavesThePatternAndEnds) {
    struct Case {
        const char* name;
        std::function<void(const ShownWindow& station)> open;
    };
    const std::vector<Case> cases = {
        {"the tree menu by a right click on the pattern",
         [](const ShownWindow& station) {
             wxUIActionSimulator mouse;
             mouse.MouseMove(station.X + kOpenPatternItem.x, station.Y + kOpenPatternItem.y);
             LetTheDisplayCatchUp();
             mouse.MouseClick(wxMOUSE_BTN_RIGHT);
         }},
        {"the tree menu by the Menu key", [](const ShownWindow&) { Press(WXK_MENU); }},
        {"the 文件 menu by key", [](const ShownWindow&) { Press('f', wxMOD_ALT); }},
    };
    for (const Case& c : cases) {
        TempAppFolder folder;
        InstallStation(folder.Path());
        const fs::path pattern = WritePlan(folder.Path());
        Station station(folder.Path());
        ASSERT_TRUE(station.WaitUntilRunning()) << c.name;
        const auto shown = StationWindow();
        ASSERT_TRUE(shown.has_value()) << c.name;
        PointAtThePlanTree(*shown);
        OpenAndClearThePattern();
        const auto before = ShownTopLevelWindows();
        c.open(*shown);
        EXPECT_TRUE(WaitUntilNewlyShown(before)) << c.name << ": nothing came up";
        LetTheDisplayCatchUp();
        if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots) {
            const std::string file =
                std::string(shots) + "/station-menu-" + std::to_string(&c - cases.data()) + ".png";
            EXPECT_EQ(std::system(("import -window root '" + file + "'").c_str()), 0);
        }
        EXPECT_EQ(station.EndWith(SIGTERM), 0) << c.name;
        EXPECT_FALSE(fs::exists(folder.Path() / "QMX")) << c.name;
        EXPECT_EQ(RemainingCount(pattern), 1u) << c.name;
        EXPECT_TRUE(ShownTopLevelWindows().empty()) << c.name;

        Station next(folder.Path());  // not refused as already running
        EXPECT_TRUE(StationWindow().has_value()) << c.name;
        EXPECT_EQ(next.EndWith(SIGTERM), 0) << c.name;
    }
}

// Whatever modal dialog is open, the session's end cancels it and ends the station as an exit
// does, with no window left: the frame goes only once the dialog has returned to its caller.
TEST(Station, ASessionEndWithAModalDialogOpenEndsAsAnExit) {
    // The log screen's 打开日志文件 button (22 pixels high), in pixels of the window: below a
    // menu bar of about 28.
    const wxPoint openLogButton(906, 344 + 28);
    struct Case {
        const char* name;
        std::function<void(const ShownWindow& station)> open;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"the log file dialog",
         [&](const ShownWindow& station) {
             Press(WXK_F8);
             wxUIActionSimulator mouse;
             mouse.MouseMove(station.X + openLogButton.x, station.Y + openLogButton.y);
             LetTheDisplayCatchUp();
             mouse.MouseClick();
         },
         "打开日志文件"},
        {"the about box",
         [](const ShownWindow&) {
             Press('h', wxMOD_ALT);
             Press('a');
         },
         "关于 Kerfpilot"},
        {"the exit question",
         [](const ShownWindow&) {
             Press('f', wxMOD_ALT);
             Press('x');
         },
         "提示信息"},
    };
    for (const Case& c : cases) {
        TempAppFolder folder;
        InstallStation(folder.Path());
        Station station(folder.Path());
        ASSERT_TRUE(station.WaitUntilRunning()) << c.name;
        const auto shown = StationWindow();
        ASSERT_TRUE(shown.has_value()) << c.name;
        PointAtThePlanTree(*shown);
        c.open(*shown);
        EXPECT_TRUE(ShownBox(c.title).has_value()) << c.name << ": the dialog did not come up";
        EXPECT_EQ(station.EndWith(SIGTERM), 0) << c.name;
        EXPECT_TRUE(ShownTopLevelWindows().empty()) << c.name;
    }
}

// A plan's name still being typed when the session ends: the station ends cleanly, and a name
// never confirmed makes no plan.
TEST(Station, ASessionEndWhileANewPlanIsNamedEndsCleanly) {
    TempAppFolder folder;
    InstallStation(folder.Path());
    WritePlan(folder.Path());
    Station station(folder.Path());
    ASSERT_TRUE(station.WaitUntilRunning());
    const auto shown = StationWindow();
    ASSERT_TRUE(shown.has_value());
    PointAtThePlanTree(*shown);
    const auto before = ShownTopLevelWindows();
    wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitUntilNewlyShown(before));
    Press(WXK_DOWN);  // 新建计划
    Press(WXK_RETURN);
    LetTheDisplayCatchUp(std::chrono::milliseconds(600));
    wxUIActionSimulator().Text("NEWPLAN");
    LetTheDisplayCatchUp();

    EXPECT_EQ(station.EndWith(SIGTERM), 0);
    EXPECT_FALSE(fs::exists(folder.Path() / "QMX"));
    std::vector<std::string> plans;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "NCData")) {
        plans.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(plans, std::vector<std::string>{"PLAN1"});
}

// Every file a site keeps beside the station that the station reads: at its start, when a screen
// is first shown, when the PLC link starts.
const std::vector<std::string> kSiteFiles = {"errortext.txt",
                                             "infotext1992.txt",
                                             "infotext1994.txt",
                                             "ini/system.txt",
                                             "ini/limit.txt",
                                             "ini/limit.bak",
                                             "ini/init.dat",
                                             "ini/cutdirect.dat",
                                             "ini/opcprefix.txt",
                                             "ini/plcstroke.txt",
                                             "ini/runposition.txt",
                                             "printtmpl.ini",
                                             "printinfo.ini",
                                             "printlogo.txt",
                                             "F7.pas",
                                             "I.txt",
                                             "Q.txt",
                                             "M.txt",
                                             "UI_Language/Load.txt",
                                             "UI_Language/Menu.txt",
                                             "UI_Language/F2.txt",
                                             "UI_Language/F3.txt",
                                             "UI_Language/F4.txt",
                                             "UI_Language/F5.txt",
                                             "UI_Language/F6.txt",
                                             "UI_Language/F7.txt",
                                             "UI_Language/F8.txt",
                                             "UI_Language/F9.txt",
                                             "UI_Language/F10.txt",
                                             "UI_Language/ErrorWarning.txt",
                                             "UI_Language/NumKeyboard.txt",
                                             "UI_Language/SetLayer.txt",
                                             "UI_Language/SetQingdan.txt",
                                             "UI_Language/PrepareCutting.txt",
                                             "UI_Language/PatternInfo.txt"};
constexpr const char* kLinkFile = "ini/plclink.txt";
// What the exit writes whatever stood there before (the PLC's parameters only with the link).
bool WrittenAtExit(const std::string& file, bool linkOn) {
    return file == "printinfo.ini" || file == "ini/cutdirect.dat" ||
           (linkOn && file == "ini/system.txt");
}

// Read on every start and screen (the machine screens only with the link): not the password (asked
// for), the texts of dialogs (opened), nor the link's files, read as far as the link gets, whether
// the PLC is simulated in the station or answers over the network.
bool ReadInTheWalk(const std::string& file, bool linkOn) {
    for (const char* machineScreens :
         {"I.txt", "Q.txt", "M.txt", "ini/runposition.txt", "UI_Language/F3.txt",
          "UI_Language/F6.txt", "UI_Language/F7.txt", "UI_Language/F9.txt",
          "UI_Language/F10.txt"}) {
        if (!linkOn && file == machineScreens) {
            return false;
        }
    }
    for (const char* unread : {"F7.pas", "UI_Language/NumKeyboard.txt", "UI_Language/SetLayer.txt",
                               "UI_Language/SetQingdan.txt", "UI_Language/PrepareCutting.txt",
                               "UI_Language/PatternInfo.txt", "ini/system.txt", "ini/opcprefix.txt",
                               "ini/plcstroke.txt"}) {
        if (file == unread) {
            return false;
        }
    }
    return true;
}

enum class Hostile { Fifo, DeviceZero, Folder, LinkToLargeFile, LongLine };

// Two lines of 100,000 characters in UTF-16, which hands a line out whole, each led by what
// makes the file's reader take it: a signal's code, a message's number.
std::string LongLineFile(const std::string& name) {
    std::string prefix = "7000 ";
    std::string suffix;
    if (name == "I.txt" || name == "Q.txt" || name == "M.txt") {
        prefix = name.substr(0, 1) + "00 " + name.substr(0, 1) + "0.0 ";
        suffix = name == "M.txt" ? " TOGGLE" : "";
    }
    std::string line;
    for (const char c : prefix) {
        line += {c, '\0'};
    }
    for (int i = 0; i < 100000; ++i) {
        line += "\x7F\x95";  // 长
    }
    for (const char c : suffix + "\r\n") {
        line += {c, '\0'};
    }
    return "\xFF\xFE" + line + line;
}

void MakeHostile(const fs::path& file, Hostile kind, const fs::path& largeFile) {
    fs::create_directories(file.parent_path());
    switch (kind) {
        case Hostile::Fifo:
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0) << file;
            break;
        case Hostile::DeviceZero:
            fs::create_symlink("/dev/zero", file);
            break;
        case Hostile::Folder:
            fs::create_directories(file / "inside");
            break;
        case Hostile::LinkToLargeFile:
            fs::create_symlink(largeFile, file);
            break;
        case Hostile::LongLine:
            std::ofstream(file, std::ios::binary) << LongLineFile(file.filename().string());
            break;
    }
}

// How a file stands, as far as reading could change it: its kind, and the bytes of a regular
// file (a link's target is followed).
std::string FileState(const fs::path& file) {
    const auto status = fs::symlink_status(file);
    std::string state = std::to_string(static_cast<int>(status.type()));
    const auto target = fs::status(file);
    if (fs::is_regular_file(target)) {
        state += " " + std::to_string(fs::file_size(file)) + " " +
                 std::to_string(fs::last_write_time(file).time_since_epoch().count());
    }
    if (status.type() == fs::file_type::regular && fs::file_size(file) < (1u << 20)) {
        state += " " + ReadFileBytes(file);
    }
    return state;
}

// Whether the screen's picture above the status row (whose clocks tick) changes from the last
// one within a few seconds: a screen was shown.
bool ShowsANewPicture(const ShownWindow& station, wxImage& last) {
    for (int wait = 0; wait < 50; ++wait) {
        const wxImage now = ShownPixels(wxRect(station.X, station.Y, station.Width, 560));
        const bool changed =
            !last.IsOk() || now.GetWidth() != last.GetWidth() ||
            std::memcmp(now.GetData(), last.GetData(),
                        static_cast<std::size_t>(now.GetWidth()) * now.GetHeight() * 3) != 0;
        last = now;
        if (changed) {
            return true;
        }
        LetTheDisplayCatchUp(std::chrono::milliseconds(100));
    }
    return false;
}

// Saves the screen as <KP_SCREENSHOT_DIR>/<name>.png when screenshots are asked for.
void ScreenshotWhenAsked(const std::string& name) {
    if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots) {
        SaveScreen(std::string(shots) + "/" + name + ".png");
    }
}

// Each screen by its key, the M-signal screen's password question cancelled; the signal screens
// are kept as screenshots when asked for. Without the link the machine screens are not there.
void ShowEveryScreen(const ShownWindow& station, const std::string& name, bool linkOn,
                     const std::string& shots) {
    wxImage last;
    ShowsANewPicture(station, last);
    const std::vector<int> keys =
        linkOn ? std::vector<int>{WXK_F3, WXK_F4, WXK_F5, WXK_F6, WXK_F8, WXK_F9, WXK_F10, WXK_F2}
               : std::vector<int>{WXK_F4, WXK_F5, WXK_F8, WXK_F2};
    for (const int key : keys) {
        Press(key);
        LetTheDisplayCatchUp();
        EXPECT_TRUE(ShowsANewPicture(station, last)) << name << ": F" << key - WXK_F1 + 1;
        if (key == WXK_F6) {
            ScreenshotWhenAsked(shots + "-F6");
        }
    }
    if (!linkOn) {
        return;
    }
    const auto before = ShownTopLevelWindows();
    Press(WXK_F7);
    EXPECT_TRUE(WaitUntilNewlyShown(before)) << name << ": no password question on F7";
    Press(WXK_ESCAPE);
    EXPECT_TRUE(ShowsANewPicture(station, last)) << name << ": F7";
    ScreenshotWhenAsked(shots + "-F7");
}

// A site file that is a FIFO, a device, a folder, a link to a huge file or a line of 100,000
// characters: the station starts within seconds all the same, every screen opens, a session's
// end ends it cleanly, the log names every file it refused, and reading changed none of them.
// Once with the PLC link on, for the link's own files, and once with its setting itself hostile.
TEST(Station, NoSiteFileHoldsOrBreaksTheStation) {
    const TempAppFolder scratch;
    const fs::path largeFile = scratch.Path() / "large";
    std::ofstream(largeFile).close();
    fs::resize_file(largeFile, std::uint64_t{1} << 30);  // sparse
    const std::string largeBefore = FileState(largeFile);
    const std::vector<std::pair<Hostile, const char*>> kinds = {
        {Hostile::Fifo, "FIFO"},
        {Hostile::DeviceZero, "/dev/zero"},
        {Hostile::Folder, "folder"},
        {Hostile::LinkToLargeFile, "link to a 1 GiB file"},
        {Hostile::LongLine, "100,000-character line"}};
    for (const auto& [kind, kindName] : kinds) {
        for (const bool linkOn : {true, false}) {
            const std::string name = std::string(kindName) + (linkOn ? ", link on" : ", link off");
            TempAppFolder folder;
            InstallStation(folder.Path());
            fs::remove(folder.Path() / "ini/limit.txt");
            std::vector<std::string> files = kSiteFiles;
            if (linkOn) {
                folder.WriteFile(kLinkFile, "1\r\n");
            } else {
                files.push_back(kLinkFile);
            }
            std::map<std::string, std::string> before;
            for (const std::string& file : files) {
                MakeHostile(folder.Path() / file, kind, largeFile);
                before[file] = FileState(folder.Path() / file);
            }
            Station station(folder.Path());
            ASSERT_TRUE(station.WaitUntilRunning()) << name;
            const auto shown = StationWindow();
            ASSERT_TRUE(shown.has_value()) << name;
            EXPECT_LT(station.ProcessorTime(), kStartWork) << name;
            PointAtThePlanTree(*shown);
            ShowEveryScreen(*shown, name, linkOn,
                            "station-sitefiles-" + std::to_string(static_cast<int>(kind)) +
                                (linkOn ? "-on" : "-off"));
            EXPECT_EQ(station.EndWith(SIGTERM), 0) << name;

            EXPECT_EQ(FileState(largeFile), largeBefore) << name;
            const std::string log = ReadFileBytes(station.LogFile());
            for (const std::string& file : files) {
                if (!WrittenAtExit(file, linkOn)) {
                    EXPECT_EQ(FileState(folder.Path() / file), before[file])
                        << name << ": " << file;
                }
            }
            if (kind != Hostile::LongLine) {
                for (const std::string& file : files) {
                    if (!ReadInTheWalk(file, linkOn)) {
                        continue;
                    }
                    EXPECT_NE(log.find(fs::path(file).filename().string()), std::string::npos)
                        << name << ": the log does not name " << file;
                }
            }
        }
    }
}

// Language files whose lines no label can take, between good ones: a line of 100,000
// characters in GBK (read in pieces), or bytes that are no GBK text. The station starts within
// seconds all the same, with its menus (Alt+F opens 文件) and every screen, and a session's end
// ends it as an exit.
TEST(Station, LanguageFilesWithUnusableLinesLoseNoMenuNorScreen) {
    std::string garbage;
    for (int i = 0; i < 2000; ++i) {
        const auto byte = static_cast<char>(1 + (i * 131) % 255);
        if (byte != '\n' && byte != '\r') {
            garbage += byte;
        }
    }
    std::string longLine;
    for (int i = 0; i < 100000; ++i) {
        longLine += "\xB3\xA4";  // 长 in GBK
    }
    const std::vector<std::pair<const char*, std::string>> damages = {{"long line", longLine},
                                                                      {"garbage", garbage}};
    for (const auto& [damageName, damage] : damages) {
        TempAppFolder folder;
        InstallStation(folder.Path());
        folder.WriteFile(kLinkFile, "1\r\n");
        for (const std::string& file : kSiteFiles) {
            if (!file.starts_with("UI_Language/")) {
                continue;
            }
            std::string lines;
            for (const char* id : {"1011", "7000", "1022", "6001", "7001", "0", "1036"}) {
                lines += std::string(id) + " " + damage + "\r\n";
            }
            folder.WriteFile(file, lines);
        }
        Station station(folder.Path());
        ASSERT_TRUE(station.WaitUntilRunning()) << damageName;
        const auto shown = StationWindow();
        ASSERT_TRUE(shown.has_value()) << damageName;
        EXPECT_LT(station.ProcessorTime(), kStartWork) << damageName;
        PointAtThePlanTree(*shown);
        const auto before = ShownTopLevelWindows();
        Press('f', wxMOD_ALT);
        EXPECT_TRUE(WaitUntilNewlyShown(before)) << damageName << ": no 文件(&F) menu";
        ScreenshotWhenAsked(std::string("station-language-") + damageName);
        Press(WXK_ESCAPE);
        ShowEveryScreen(*shown, damageName, true, std::string("station-language-") + damageName);
        EXPECT_EQ(station.EndWith(SIGTERM), 0) << damageName;
    }
}

}  // namespace

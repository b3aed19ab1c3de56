// The station as a site runs it: a process on its own program folder, ended by the signals a
// session's end sends, beside a station on another folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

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

    // The exit status after the signal, or -1 when the process did not exit on its own.
    int EndWith(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// The already-running box of another process, once it is shown.
std::optional<ShownWindow> AlreadyRunningBox() {
    for (int i = 0; i < 200; ++i) {
        for (const ShownWindow& window : ShownTopLevelWindows()) {
            if (window.Title.find("错误") != std::string::npos) {
                return window;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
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

}  // namespace

// The station as a site runs it: a process on its own program folder, ended by the signals a
// session's end sends, beside a station on another folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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

// A program folder with the station in it, started as a process of its own.
class Station {
public:
    Station() {
        fs::copy_file(KP_STATION_PROGRAM, folder_.Path() / "Kerfpilot");
        folder_.WriteFile("ini/limit.txt", LimitFile());
        const std::string program = (folder_.Path() / "Kerfpilot").string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
    }
    ~Station() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    const fs::path& Folder() const { return folder_.Path(); }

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

private:
    TempAppFolder folder_;
    pid_t pid_ = -1;
};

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

}  // namespace

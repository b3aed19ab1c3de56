// The editor as a process of its own, ended by the signals a session's end sends.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/tempappfolder.h"

extern char** environ;

namespace {

TEST(LabelsmithProgram, TheSignalsOfASessionEndEndItAsItsExitDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TempAppFolder folder;
        const auto program = folder.Path() / "Labelsmith";
        std::filesystem::copy_file(LABELSMITH_PROGRAM, program);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
    }
}

}  // namespace

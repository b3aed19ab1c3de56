#include "kerfpilot/base/instancelock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

// Another process that takes the lock and keeps it until it is killed.
class OtherHolder {
public:
    explicit OtherHolder(const fs::path& file) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            InstanceLock lock;
            const char taken = lock.Take(file) == InstanceLock::Result::Taken ? '1' : '0';
            [[maybe_unused]] const auto written = ::write(ready[1], &taken, 1);
            ::pause();
            ::_exit(0);
        }
        char taken = 0;
        [[maybe_unused]] const auto read = ::read(ready[0], &taken, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_EQ(taken, '1');
    }
    ~OtherHolder() { Kill(); }

    // Ends as a crash does: nothing released, the file left behind.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

TEST(InstanceLock, OnlyARunningHolderKeepsOthersOut) {
    TempAppFolder folder;
    const fs::path file = folder.Path() / "QMX";
    InstanceLock lock;
    {
        OtherHolder other(file);
        EXPECT_EQ(lock.Take(file), InstanceLock::Result::HeldElsewhere);
        other.Kill();
        ASSERT_TRUE(fs::exists(file));  // left behind by the crash
        EXPECT_EQ(lock.Take(file), InstanceLock::Result::Taken);
    }
    // Taken, it keeps another process out until it is released, which removes the file.
    InstanceLock second;
    EXPECT_EQ(second.Take(file), InstanceLock::Result::HeldElsewhere);
    lock.Release();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(second.Take(file), InstanceLock::Result::Taken);
}

// A file that a crashed station left behind, naming a process id that now belongs to a live
// process (here this test's own), as the lock files of old stations did.
TEST(InstanceLock, ALeftoverFileNamingALiveProcessIsTaken) {
    TempAppFolder folder;
    const fs::path file = folder.WriteFile("QMX", std::to_string(::getpid()) + "\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    InstanceLock lock;
    EXPECT_EQ(lock.Take(file), InstanceLock::Result::Taken);
}

TEST(InstanceLock, AFileThatCannotBeMadeFailsWithItsCause) {
    TempAppFolder folder;
    InstanceLock lock;
    EXPECT_EQ(lock.Take(folder.Path() / "missing" / "QMX"), InstanceLock::Result::Failed);
    EXPECT_EQ(lock.Error(), std::errc::no_such_file_or_directory);
    lock.Release();  // nothing held: nothing to do
}

}  // namespace

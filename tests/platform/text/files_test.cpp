/*
 * Checks the file helpers against real temporary folders. OpenRegularFile and ReadWholeFile refuse
 * anything but a regular file within a size limit, and the open reports why through errno.
 * ReplaceFile keeps the permission bits of the file it replaces. UserTemporaryFolder takes the
 * runtime folder or the fixed-name folder only when it is a real directory owned by the user with
 * mode 0700. The fixture points TMPDIR at a private base and clears XDG_RUNTIME_DIR, so each
 * expected folder follows from what the test itself creates.
 */
#include "platform/text/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What stands in place of a file: each is refused at once, never waited on.
TEST(OpenRegularFile, RefusesAllButARegularFileOfItsSize) {
    // The process id keeps apart the folders of test runs that happen at once.
    const fs::path folder = fs::temp_directory_path() / ("files-test-" + std::to_string(getpid()));
    fs::create_directories(folder / "sub");
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::ofstream(folder / "nine") << "123456789";
    struct Case {
        fs::path Path;
        std::uint64_t MaxBytes;
        int Error;  // 0: opens
    };
    // The nine-byte file is refused with EFBIG at a limit of 8 and opened at a limit of 9, so a
    // file exactly at the limit is allowed.
    for (const Case& c :
         {Case{fifo, files::kNoSizeLimit, ESPIPE}, Case{"/dev/zero", files::kNoSizeLimit, ESPIPE},
          Case{folder / "sub", files::kNoSizeLimit, EISDIR},
          Case{folder / "missing", files::kNoSizeLimit, ENOENT}, Case{folder / "nine", 8, EFBIG},
          Case{folder / "nine", 9, 0}}) {
        // Cleared so that a value left over from an earlier case can't match by chance; errno is
        // read only when the open fails.
        errno = 0;
        const int fd = files::OpenRegularFile(c.Path, c.MaxBytes);
        EXPECT_EQ(fd >= 0 ? 0 : errno, c.Error) << c.Path << " " << c.MaxBytes;
        std::string bytes;
        // ReadWholeFile succeeds on exactly the paths that open.
        EXPECT_EQ(files::ReadWholeFile(c.Path, bytes, c.MaxBytes), c.Error == 0) << c.Path;
        if (fd >= 0) {
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // reads wait for the disk as usual
            close(fd);
        }
    }
    fs::remove_all(folder);
}

TEST(ReplaceFile, KeepsThePermissionBitsOfTheReplacedFile) {
    const fs::path folder = fs::temp_directory_path() / ("kp-files-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "a.ncp";
    // The first call makes the file that the loop then replaces.
    ASSERT_TRUE(files::ReplaceFile(file, "old"));
    // 0400 forbids the owner writing, yet the replacement still succeeds and the mode is kept.
    for (const mode_t mode : {0400, 0640, 0600}) {
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(files::ReplaceFile(file, "new"));
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
        // bits.
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
    std::string bytes;
    ASSERT_TRUE(files::ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "new");
    fs::remove_all(folder);
}

// The temporary folder and runtime folder a test sets, restored afterwards.
class UserTemporaryFolderTest : public ::testing::Test {
protected:
    // Only variables that were set are saved, and only those are set again by the destructor.
    UserTemporaryFolderTest() {
        for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
            if (const char* value = getenv(name)) {
                saved_.emplace_back(name, value);
            }
        }
        fs::create_directories(base_ / "tmp");
        setenv("TMPDIR", (base_ / "tmp").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }
    ~UserTemporaryFolderTest() override {
        unsetenv("TMPDIR");
        for (const auto& [name, value] : saved_) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(base_);
    }

    fs::path Folder(const std::string& name, mode_t mode) const {
        const fs::path folder = base_ / name;
        fs::create_directories(folder);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        return folder;
    }
    // The folder UserTemporaryFolder("kp") is expected to fall back to: "kp-" and the effective
    // uid, under TMPDIR.
    fs::path Fixed() const { return base_ / "tmp" / ("kp-" + std::to_string(::geteuid())); }

    const fs::path base_ = fs::temp_directory_path() / ("kp-user-" + std::to_string(::getpid()));
    std::vector<std::pair<std::string, std::string>> saved_;
};

bool IsPrivateFolder(const fs::path& folder) {
    // lstat, not stat, so that a symbolic link to a private folder does not pass as one.
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

TEST_F(UserTemporaryFolderTest, TheDesktopsRuntimeFolderWhenItIsTheUsersAlone) {
    const fs::path runtime = Folder("run", 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(files::UserTemporaryFolder("kp"), runtime);

    const fs::path link = base_ / "run-link";
    fs::create_directory_symlink(runtime, link);
    // A folder others may read, a link to the private runtime folder, and a relative path are each
    // refused in favour of the fixed folder.
    for (const fs::path& refused : {Folder("open", 0755), link, fs::path("relative")}) {
        setenv("XDG_RUNTIME_DIR", refused.c_str(), 1);
        EXPECT_EQ(files::UserTemporaryFolder("kp"), Fixed()) << refused;
    }
    EXPECT_TRUE(IsPrivateFolder(Fixed()));
}

// The folder of the fixed name taken by a link or by another user: a folder of the user's own
// beside it, of a new name; the link's folder is left as it was.
TEST_F(UserTemporaryFolderTest, AFolderOfTheFixedNameNotTheUsersIsNeverUsed) {
    const fs::path target = Folder("elsewhere", 0777);
    fs::create_directory_symlink(target, Fixed());
    const fs::path beside = files::UserTemporaryFolder("kp");
    // The new name is the fixed name followed by a dash and more.
    EXPECT_TRUE(beside.filename().string().starts_with(Fixed().filename().string() + "-"));
    EXPECT_EQ(beside.parent_path(), Fixed().parent_path());
    EXPECT_TRUE(IsPrivateFolder(beside));
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(files::UserTemporaryFolder("kp"), beside) << "the same for the whole process";

    fs::remove(Fixed());
    fs::create_directory(Fixed());
    ::chmod(Fixed().c_str(), 0777);
    EXPECT_EQ(files::UserTemporaryFolder("kp"), beside) << "open to others";
    // Only root can give the folder to another uid; for any other user this step is skipped.
    if (::geteuid() == 0 && ::chown(Fixed().c_str(), 65534, 65534) == 0 &&
        ::chmod(Fixed().c_str(), 0700) == 0) {
        EXPECT_EQ(files::UserTemporaryFolder("kp"), beside) << "another user's";
    }
}

}  // namespace

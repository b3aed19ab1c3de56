#include "platform/text/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// What stands in place of a file: each is refused at once, never waited on.
TEST(OpenRegularFile, RefusesAllButARegularFileOfItsSize) {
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
    for (const Case& c :
         {Case{fifo, files::kNoSizeLimit, ESPIPE}, Case{"/dev/zero", files::kNoSizeLimit, ESPIPE},
          Case{folder / "sub", files::kNoSizeLimit, EISDIR},
          Case{folder / "missing", files::kNoSizeLimit, ENOENT}, Case{folder / "nine", 8, EFBIG},
          Case{folder / "nine", 9, 0}}) {
        errno = 0;
        const int fd = files::OpenRegularFile(c.Path, c.MaxBytes);
        EXPECT_EQ(fd >= 0 ? 0 : errno, c.Error) << c.Path << " " << c.MaxBytes;
        std::string bytes;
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
    ASSERT_TRUE(files::ReplaceFile(file, "old"));
    for (const mode_t mode : {0400, 0640, 0600}) {
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(files::ReplaceFile(file, "new"));
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
    std::string bytes;
    ASSERT_TRUE(files::ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "new");
    fs::remove_all(folder);
}

}  // namespace

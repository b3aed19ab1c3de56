#include "platform/text/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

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

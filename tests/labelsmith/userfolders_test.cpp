#include "labelsmith/userfolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/childprocess.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

// Sets the variables for the test's length, then restores them.
class Environment {
public:
    Environment(const char* home, const char* configHome) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        Set("HOME", home);
        Set("XDG_CONFIG_HOME", configHome);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            Set(name, value ? value->c_str() : nullptr);
        }
    }

private:
    static void Set(const char* name, const char* value) {
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(UserFolders, TheConfigurationFolderIsXdgsOrBelowHome) {
    {
        const Environment both("/home/saw", "/etc/saw-config");
        EXPECT_EQ(XdgConfigHome(), "/etc/saw-config");
        EXPECT_EQ(XdgDataHome().parent_path(), "/home/saw/.local");
    }
    {
        const Environment relative("/home/saw", "config");  // not absolute: ignored
        EXPECT_EQ(XdgConfigHome(), "/home/saw/.config");
        EXPECT_EQ(ProfileFile(XdgConfigHome()), "/home/saw/.config/Labelsmith/Labelsmith.ini");
    }
    {
        const Environment none(nullptr, nullptr);
        EXPECT_TRUE(XdgConfigHome().empty());
        EXPECT_TRUE(PrepareProfile(XdgConfigHome(), HomeFolder()).empty());
    }
}

TEST(UserFolders, TheEarlierSettingsAreTakenOverOnceAndNothingIsMadeInHome) {
    TempAppFolder folder;
    const fs::path home = folder.Path() / "home";
    const fs::path config = folder.Path() / "config";
    fs::create_directories(home);

    // Nothing earlier: only the configuration folder gets the settings' folder.
    const fs::path profile = PrepareProfile(config, home);
    EXPECT_EQ(profile, config / "Labelsmith" / "Labelsmith.ini");
    EXPECT_TRUE(fs::is_directory(profile.parent_path()));
    EXPECT_FALSE(fs::exists(profile));
    EXPECT_TRUE(fs::is_empty(home));

    // The earlier file is copied and left in place; once the new one exists it is not read again.
    const std::string earlier = "[RecentFiles]\nfile1=/labels/side.ini\n";
    const fs::path legacy =
        folder.WriteFile(fs::relative(LegacyProfileFile(home), folder.Path()), earlier);
    EXPECT_EQ(PrepareProfile(config, home), profile);
    EXPECT_EQ(ReadFileBytes(profile), earlier);
    folder.WriteFile(fs::relative(legacy, folder.Path()), "[RecentFiles]\n");
    PrepareProfile(config, home);
    EXPECT_EQ(ReadFileBytes(profile), earlier);
    EXPECT_TRUE(fs::exists(legacy));
}

// wx reads its settings file whole, and would wait on a FIFO for ever: a settings file that is
// no small regular file is refused, and an earlier one like it is not taken over.
TEST(UserFolders, ASettingsFileThatIsNoSmallRegularFileIsRefused) {
    TempAppFolder folder;
    const fs::path home = folder.Path() / "home";
    const fs::path config = folder.Path() / "config";
    const fs::path legacy = LegacyProfileFile(home);
    fs::create_directories(legacy.parent_path());
    std::ofstream(legacy).close();
    fs::resize_file(legacy, std::uint64_t{1} << 30);  // sparse
    EXPECT_EQ(ProfileRefusal(legacy), std::errc::file_too_large);
    const fs::path profile = PrepareProfile(config, home);
    EXPECT_FALSE(fs::exists(profile));
    EXPECT_FALSE(ProfileRefusal(profile));
    ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0);
    EXPECT_EQ(ProfileRefusal(profile), std::errc::invalid_seek);
    EXPECT_EQ(PrepareProfile(config, home), profile);
    EXPECT_TRUE(fs::is_fifo(profile));
}

// The settings file with chmod 000, the editor started by a user who may not read it: it says the
// file could not be read for want of the right to read it (not to write it).
TEST(UserFolders, ASettingsFileTheUserMayNotReadIsSaidForWantOfTheRightToRead) {
    TempAppFolder folder;
    const fs::path config = folder.Path() / "config";
    const fs::path profile = PrepareProfile(config, {});
    std::ofstream(profile) << "file1=/标签/a.ini\n";
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& path : {folder.Path(), config, profile.parent_path()}) {
        fs::permissions(path, open);
    }
    fs::permissions(profile, fs::perms::none);
    const std::string expected =
        "设置文件无法读取，最近的文件不会保存：\n" + profile.string() + "\n原因：没有读取权限";
    const int result = RunAsUserWithoutRights([&] {
        const std::string said = ProfileRefusalText(profile, ProfileRefusal(profile));
        std::fprintf(stderr, "said: %s\n", said.c_str());
        return said == expected ? 0 : 1;
    });
    if (result == kChildSetupFailed) {
        GTEST_SKIP() << "this process cannot run a body as another user";
    }
    EXPECT_EQ(result, 0);
}

}  // namespace

// Each line the configuration reader could not hold (it would assert, complain in a box or read
// it wrongly) is left out; the lines around it stay, the first one left out is named.
TEST(UserFolders, LinesTheSettingsReaderCannotHoldAreLeftOut) {
    const std::string good = "file1=/标签/a.ini\n";
    const struct {
        const char* name;
        std::string bytes;
        std::string held;
        int firstLeftOut;
    } cases[] = {
        {"clean", "; comment\n\n" + good + "[Group]\nx = 1\n",
         "; comment\n\n" + good + "[Group]\nx = 1\n", 0},
        {"GBK bytes", "file2=/\xB1\xEA\xC7\xA9.ini\n" + good, good, 1},
        {"an empty key", good + " = value\n", good, 2},
        {"no equals sign", good + "noequals\n", good, 2},
        {"an escaped equals sign only", good + "k\\=1\n", good, 2},
        {"a key again in another case", good + "FILE1=/b.ini\n", good, 2},
        {"a control character", good + "file2=/a\x01.ini\n", good, 2},
        {"a trailing backslash", good + "file2=/a\\\n", good, 2},
        {"an unclosed quote", good + "file2=\"a\"b\n", good, 2},
        {"an open group and its lines", good + "[bad\nfile2=/b.ini\n[Ok]\nx=1\n",
         good + "[Ok]\nx=1\n", 2},
        {"a group again", "[A]\nx=1\n[a]\nx=2\n", "[A]\nx=1\n", 3},
        {"a byte-order mark and CR LF",
         "\xEF\xBB\xBF"
         "file1=/a.ini\r\n",
         "file1=/a.ini\n", 0},
    };
    for (const auto& c : cases) {
        const ProfileLines lines = HoldableProfileLines(c.bytes);
        EXPECT_EQ(lines.Held, c.held) << c.name;
        EXPECT_EQ(lines.FirstLeftOut, c.firstLeftOut) << c.name;
    }
}

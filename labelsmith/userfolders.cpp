#include "labelsmith/userfolders.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/text/files.h"

namespace {

constexpr const char* kLegacyProfileFolder = "应用程序向导生成的本地应用程序";
constexpr const char* kProfileName = "Labelsmith.ini";

// The folder a variable names, else the one below the home folder; relative names count as none.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& belowHome) {
    if (const char* folder = std::getenv(variable); folder != nullptr && *folder == '/') {
        return folder;
    }
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / belowHome;
}

}  // namespace

std::filesystem::path HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home == '/' ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path XdgDataHome() {
    return XdgFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::filesystem::path XdgConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path ProfileFile(const std::filesystem::path& configHome) {
    return configHome / "Labelsmith" / kProfileName;
}

std::filesystem::path LegacyProfileFile(const std::filesystem::path& home) {
    return home / kLegacyProfileFolder / kProfileName;
}

std::filesystem::path PrepareProfile(const std::filesystem::path& configHome,
                                     const std::filesystem::path& home) {
    if (configHome.empty()) {
        return {};
    }
    const std::filesystem::path profile = ProfileFile(configHome);
    std::error_code ignored;  // a settings file that cannot be written only loses the recent files
    std::filesystem::create_directories(profile.parent_path(), ignored);
    if (!home.empty() && !std::filesystem::exists(profile, ignored) &&
        !ProfileRefusal(LegacyProfileFile(home))) {
        std::filesystem::copy_file(LegacyProfileFile(home), profile, ignored);
    }
    return profile;
}

std::error_code ProfileRefusal(const std::filesystem::path& profile) {
    if (profile.empty()) {
        return {};
    }
    const int fd = files::OpenRegularFile(profile, files::kMaxSiteFileBytes);
    if (fd < 0) {
        return errno == ENOENT ? std::error_code()
                               : std::error_code(errno, std::generic_category());
    }
    ::close(fd);
    return {};
}

/*
 * Finds the user's home, data and configuration folders from HOME and the XDG variables, and
 * places the settings file below them. PrepareProfile creates the settings folder and, on first
 * use, copies the legacy file there when ProfileRefusal finds nothing wrong with it.
 * HoldableProfileLines strips a byte order mark and passes each line to a ProfileLineFilter. The
 * filter remembers every group name seen so far and the keys of the current group, so the result
 * depends on the order of the lines.
 */
#include "labelsmith/userfolders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "kerfpilot/base/fileerrortext.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

constexpr const char* kLegacyProfileFolder = "应用程序向导生成的本地应用程序";
constexpr const char* kProfileName = "Labelsmith.ini";
constexpr const char* kProfileRefused = "设置文件无法读取，最近的文件不会保存：";

// The folder a variable names, else the one below the home folder; relative names count as none.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& belowHome) {
    // Only an absolute value counts. An unset, empty or relative variable falls through to the
    // home folder.
    if (const char* folder = std::getenv(variable); folder != nullptr && *folder == '/') {
        return folder;
    }
    const std::filesystem::path home = HomeFolder();
    // With no home folder this returns an empty path rather than a relative path such as .config.
    return home.empty() ? home : home / belowHome;
}

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        // Only ASCII letters change, so the bytes of multibyte UTF-8 characters compare as they
        // are.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

bool HasControlCharacter(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab is the only control character allowed, and DEL counts as a control character.
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

// The position of the first c that no backslash escapes, else npos.
std::size_t FindUnescaped(std::string_view text, char c) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Skips the escaped character, so in a\=b the = at index 2 is never matched.
            ++i;
        } else if (text[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool EndsInLoneBackslash(std::string_view text) {
    const auto last = text.find_last_not_of('\\');
    // Counts the trailing backslashes. A value ending in two gives 2, which is even, so false;
    // three give true. If the text is all backslashes, last is npos and the whole size counts.
    const std::size_t backslashes = text.size() - (last == std::string_view::npos ? 0 : last + 1);
    return backslashes % 2 == 1;
}

bool IsHoldableValue(std::string_view value) {
    if (EndsInLoneBackslash(value)) {
        return false;
    }
    if (value.empty() || value.front() != '"') {
        return true;
    }
    // A quoted value needs a closing quote and no unescaped quote inside. A lone quote of size 1
    // fails the size check.
    return value.size() >= 2 && value.back() == '"' &&
           FindUnescaped(value.substr(1, value.size() - 2), '"') == std::string_view::npos;
}

// Reads the lines in turn, knowing the groups and the keys of the current group met so far.
class ProfileLineFilter {
public:
    bool Holds(std::string_view line) {
        if (!text::IsValidUtf8(line) || HasControlCharacter(line)) {
            return false;
        }
        line = text::Trim(line);
        // Blank and comment lines are held and leave the group state unchanged.
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            return true;
        }
        if (line.front() == '[') {
            // A refused header also refuses every line of its group, up to the next header.
            inHeldGroup_ = HoldsGroup(line);
            return inHeldGroup_;
        }
        return inHeldGroup_ && HoldsEntry(line);
    }

private:
    bool HoldsGroup(std::string_view line) {
        if (line.size() < 3 || line.back() != ']') {
            return false;
        }
        const std::string_view name = line.substr(1, line.size() - 2);
        if (text::Trim(name).empty() || name.find_first_of("[]/") != std::string_view::npos ||
            EndsInLoneBackslash(name) || !groups_.insert(Lowercase(name)).second) {
            return false;
        }
        // Keys only need to be unique within a group, so each held header starts a fresh set of
        // keys.
        keys_.clear();
        return true;
    }
    bool HoldsEntry(std::string_view line) {
        // Splits the line at the first unescaped =, so an escaped = can stay inside the key.
        const auto equals = FindUnescaped(line, '=');
        if (equals == std::string_view::npos) {
            return false;
        }
        const std::string_view key = text::Trim(line.substr(0, equals));
        return !key.empty() && IsHoldableValue(text::Trim(line.substr(equals + 1))) &&
               keys_.insert(Lowercase(key)).second;
    }

    std::set<std::string> groups_;
    std::set<std::string> keys_;
    bool inHeldGroup_ = true;  // the lines before any group header belong to the root
};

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
    // The copy happens only while the new file is absent and the legacy file gives no refusal. A
    // missing legacy file also gives none, and copy_file then fails into ignored.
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
        // A missing file is not a refusal, so a first start with no settings passes. Any other
        // errno becomes the returned error.
        return errno == ENOENT ? std::error_code()
                               : std::error_code(errno, std::generic_category());
    }
    ::close(fd);
    return {};
}

std::string ProfileRefusalText(const std::filesystem::path& profile, const std::error_code& error) {
    return FileFailureText(kProfileRefused, profile, error, FileAccess::Read);
}

ProfileLines HoldableProfileLines(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Removing the mark lets the first line begin with its own character, for example the [ of a
    // group header.
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    ProfileLines lines;
    ProfileLineFilter filter;
    text::LineReader reader(bytes);
    int number = 0;
    while (const auto line = reader.Next()) {
        // Every line read is numbered from 1, held or not, but only the first line left out is
        // recorded.
        ++number;
        if (filter.Holds(*line)) {
            lines.Held.append(*line).append("\n");
        } else if (lines.FirstLeftOut == 0) {
            lines.FirstLeftOut = number;
        }
    }
    return lines;
}

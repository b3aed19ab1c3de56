#pragma once
// The user's folders the editor writes to: the desktop's data folder (the document type) and its
// configuration folder (the settings), as the XDG base directories name them.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// $HOME; empty when it is not an absolute path.
std::filesystem::path HomeFolder();
// $XDG_DATA_HOME, else ~/.local/share; empty when neither is known.
std::filesystem::path XdgDataHome();
// $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
std::filesystem::path XdgConfigHome();

// The settings file (the recent files): Labelsmith/Labelsmith.ini in the configuration folder.
std::filesystem::path ProfileFile(const std::filesystem::path& configHome);
// Where earlier versions kept it: a folder of the home folder named after the registry key the
// program's settings had on Windows.
std::filesystem::path LegacyProfileFile(const std::filesystem::path& home);

// The settings file, its folder made; the first time, the earlier version's file is copied there
// (and left where it was) when it can be read. Empty when no configuration folder is known.
std::filesystem::path PrepareProfile(const std::filesystem::path& configHome,
                                     const std::filesystem::path& home);

// Why a settings file cannot be read: it is no regular file of at most files::kMaxSiteFileBytes.
// None when it is fine or not there yet.
std::error_code ProfileRefusal(const std::filesystem::path& profile);
// What the editor says of a refused settings file: it could not be read, which file, and why.
std::string ProfileRefusalText(const std::filesystem::path& profile, const std::error_code& error);

// The lines of a settings file that the configuration reader can hold, each with "\n", and the
// number (from 1) of the first line left out, 0 when none is. Left out: bytes that are no UTF-8
// or control characters, a line with no "=" or an empty key, a key or group that comes again (the
// reader compares them without case), a group header that is not whole, with the lines of its
// group, a value ending in a lone backslash or quoted but not closed.
struct ProfileLines {
    std::string Held;
    int FirstLeftOut = 0;
};
ProfileLines HoldableProfileLines(std::string_view bytes);

#pragma once
// The recent-file list of the editor's settings: which entries it keeps and how the File menu
// shows them. The settings file is the user's to edit, so an entry may be anything.

#include <cstddef>
#include <string>
#include <string_view>

// The longest path the system opens (PATH_MAX less its terminating zero), in bytes.
inline constexpr std::size_t kMaxRecentFileBytes = 4095;
// The longest name a folder holds (NAME_MAX), in bytes.
inline constexpr std::size_t kMaxRecentFileNameBytes = 255;
// A menu entry longer than this (characters) shows the path's start and end around "...".
inline constexpr std::size_t kMaxRecentFileLabelCharacters = 64;

// An absolute path the system could open: UTF-8 without control characters, at most
// kMaxRecentFileBytes long, no name in it longer than kMaxRecentFileNameBytes.
bool IsUsableRecentFile(std::string_view path);

// The path as its menu entry shows it: whole when short enough, else its first characters, "..."
// and its last ones, the file's name among them.
std::string RecentFileLabel(std::string_view path);

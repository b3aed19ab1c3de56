#pragma once
// The shell's "open" of a document: the desktop's program for the file's type, started without
// waiting for it.

#include <filesystem>

namespace win {

enum class ShellOpenResult {
    Opened,
    NoProgram,  // no program on this machine opens files of that type
    Failed,     // the program would not start
};

ShellOpenResult ShellOpen(const std::filesystem::path& file);

}  // namespace win

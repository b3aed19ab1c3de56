#pragma once
// Why a file or folder operation failed, said in the operator's words: the C library's own texts
// are English in the station's C locale.

#include <filesystem>
#include <string>
#include <system_error>

// What the operation wanted of the file: a refused permission is named after it.
enum class FileAccess { Read, Write };

std::string FileErrorText(const std::error_code& error, FileAccess access = FileAccess::Write);

// A box's text on a failed file operation: what failed, the file or folder, and "原因：" with why
// when the error says.
std::string FileFailureText(const std::string& what, const std::filesystem::path& path,
                            const std::error_code& error, FileAccess access = FileAccess::Write);
// The same on one line, for the event log: what failed, the path and "，原因：" with why.
std::string FileFailureLine(const std::string& what, const std::filesystem::path& path,
                            const std::error_code& error, FileAccess access = FileAccess::Write);

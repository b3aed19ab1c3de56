#pragma once
// Why a file or folder operation failed, said in the operator's words: the C library's own texts
// are English in the station's C locale.

#include <filesystem>
#include <string>
#include <system_error>

std::string FileErrorText(const std::error_code& error);

// A box's text on a failed file operation: what failed, the file or folder, and "原因：" with why
// when the error says.
std::string FileFailureText(const std::string& what, const std::filesystem::path& path,
                            const std::error_code& error);
// The same on one line, for the event log: what failed, the path and "，原因：" with why.
std::string FileFailureLine(const std::string& what, const std::filesystem::path& path,
                            const std::error_code& error);

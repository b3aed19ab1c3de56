#pragma once
// Why a file or folder operation failed, said in the operator's words: the C library's own texts
// are English in the station's C locale.

#include <string>
#include <system_error>

std::string FileErrorText(const std::error_code& error);

#pragma once
// The small files the station keeps its settings in: text lists and 4-byte values.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CStdioFileEx;

// Opens a site file for reading as text (UTF-16 with FF FE, or the ANSI code page): only a
// regular file of at most files::kMaxSiteFileBytes. One that is there but refused is reported
// (ReportRefusedSiteFile) and handled as a missing one.
bool OpenSiteFile(CStdioFileEx& file, const std::filesystem::path& path);
// The bytes of a site file on the same terms; nullopt when it is missing or refused.
std::optional<std::string> ReadSiteFile(const std::filesystem::path& path);

// The lines of a site file (UTF-16 with FF FE, or the ANSI code page), each trimmed, empty ones
// left out; nullopt when the file is missing or refused.
std::optional<std::vector<std::string>> ReadNonEmptyLines(const std::filesystem::path& path);

// The little-endian value in the first four bytes; nullopt when the file is missing or shorter.
std::optional<std::int32_t> ReadInt32File(const std::filesystem::path& path);
std::optional<float> ReadFloatFile(const std::filesystem::path& path);
bool WriteInt32File(const std::filesystem::path& path, std::int32_t value);
bool WriteFloatFile(const std::filesystem::path& path, float value);

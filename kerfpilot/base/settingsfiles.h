#pragma once
// The small files the station keeps its settings in: text lists and 4-byte values.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The lines of a text file (UTF-16 with FF FE, or the ANSI code page), each trimmed, empty ones
// left out; nullopt when the file does not open.
std::optional<std::vector<std::string>> ReadNonEmptyLines(const std::filesystem::path& path);

// The little-endian value in the first four bytes; nullopt when the file is missing or shorter.
std::optional<std::int32_t> ReadInt32File(const std::filesystem::path& path);
std::optional<float> ReadFloatFile(const std::filesystem::path& path);
bool WriteInt32File(const std::filesystem::path& path, std::int32_t value);
bool WriteFloatFile(const std::filesystem::path& path, float value);

/*
 * File helpers for the station's settings: single 32-bit values stored as 4 little-endian bytes,
 * lists of trimmed non-empty text lines, and whole-file reads, copies and replacements. Every
 * write goes through SaveFileReplacing. It writes a sibling file whose name has .new appended and
 * renames it over the target, so a failed write leaves the old file in place.
 */
#include "kerfpilot/shell/settingsfiles.h"

#include <bit>
#include <fstream>
#include <iterator>
#include <system_error>

#include "kerfpilot/shell/stdiofileex.h"
#include "platform/text/strings.h"

namespace {

std::optional<std::uint32_t> ReadUint32File(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    char bytes[4];
    // A file that cannot be opened, or one with fewer than 4 bytes, gives no value; bytes after
    // the fourth are ignored.
    if (!file.read(bytes, sizeof bytes)) {
        return std::nullopt;
    }
    return Uint32At(std::string_view(bytes, sizeof bytes), 0);
}

bool WriteUint32File(const std::filesystem::path& path, std::uint32_t value) {
    std::string bytes;
    AppendUint32(bytes, value);
    return SaveFileReplacing(path, bytes);
}

}  // namespace

std::optional<std::vector<std::string>> ReadNonEmptyLines(const std::filesystem::path& path) {
    CStdioFileEx file;
    // Only a failed open gives no value; an open file holding nothing but blank lines gives an
    // empty list.
    if (!file.Open(path, CStdioFileEx::kModeRead | CStdioFileEx::kTypeText)) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadString(line)) {
        const auto trimmed = text::Trim(line);
        if (!trimmed.empty()) {
            lines.emplace_back(trimmed);
        }
    }
    return lines;
}

std::optional<std::int32_t> ReadInt32File(const std::filesystem::path& path) {
    const auto value = ReadUint32File(path);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<float> ReadFloatFile(const std::filesystem::path& path) {
    const auto value = ReadUint32File(path);
    if (!value) {
        return std::nullopt;
    }
    return std::bit_cast<float>(*value);
}

bool WriteInt32File(const std::filesystem::path& path, std::int32_t value) {
    return WriteUint32File(path, static_cast<std::uint32_t>(value));
}

bool WriteFloatFile(const std::filesystem::path& path, float value) {
    return WriteUint32File(path, std::bit_cast<std::uint32_t>(value));
}

bool SaveFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    auto temporary = path;
    temporary += ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
            !file.flush()) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

std::uint32_t Uint32At(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Byte offset+3 ends up highest, so the bytes 01 02 03 04 read as 0x04030201; the caller must
    // supply at least offset+4 bytes.
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

void AppendUint32(std::string& bytes, std::uint32_t value) {
    // Low byte first, the inverse of Uint32At: 0x04030201 appends 01 02 03 04, and
    // WriteInt32File's -1 appends FF FF FF FF.
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * i));
    }
}

bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto bytes = ReadFileContents(from);
    // A source that cannot be read leaves the destination untouched.
    return bytes && SaveFileReplacing(to, *bytes);
}

std::optional<std::string> ReadFileContents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // bad() tells a read error apart from the normal end of file, which sets only eofbit and
    // failbit.
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

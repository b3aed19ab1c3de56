/*
 * Site files are read through a text stream or a whole-file read. Both are capped at
 * files::kMaxSiteFileBytes, and both report a refusal before answering as if the file were
 * missing. The 4-byte value files are read through the whole-file read and written whole with
 * files::ReplaceFile.
 */
#include "kerfpilot/base/settingsfiles.h"

#include <bit>
#include <cerrno>

#include "kerfpilot/base/refusedfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "platform/text/bytecodec.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

std::optional<std::uint32_t> ReadUint32File(const std::filesystem::path& path) {
    const auto bytes = ReadSiteFile(path);
    // A longer file is accepted; only its first four bytes count.
    if (!bytes || bytes->size() < 4) {
        return std::nullopt;
    }
    return text::Uint32At(*bytes, 0);
}

bool WriteUint32File(const std::filesystem::path& path, std::uint32_t value) {
    std::string bytes;
    text::ByteWriter(bytes).PutUint32(value);
    return files::ReplaceFile(path, bytes);
}

}  // namespace

bool OpenSiteFile(CStdioFileEx& file, const std::filesystem::path& path) {
    std::error_code error;
    if (file.Open(path, CStdioFileEx::kModeRead | CStdioFileEx::kTypeText, &error,
                  files::kMaxSiteFileBytes)) {
        return true;
    }
    ReportRefusedSiteFile(path, error);
    return false;
}

std::optional<std::string> ReadSiteFile(const std::filesystem::path& path) {
    std::string bytes;
    if (files::ReadWholeFile(path, bytes, files::kMaxSiteFileBytes)) {
        return bytes;
    }
    // The cause is taken from errno as ReadWholeFile left it; the report then drops ENOENT.
    ReportRefusedSiteFile(path, std::error_code(errno, std::generic_category()));
    return std::nullopt;
}

std::optional<std::vector<std::string>> ReadNonEmptyLines(const std::filesystem::path& path) {
    CStdioFileEx file;
    if (!OpenSiteFile(file, path)) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadString(line)) {
        // Lines are kept trimmed, so "  1 " is read as "1".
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
    // The cast keeps the bits: a stored 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(*value);
}

std::optional<float> ReadFloatFile(const std::filesystem::path& path) {
    const auto value = ReadUint32File(path);
    if (!value) {
        return std::nullopt;
    }
    // The four bytes are the float's own bit pattern, so 1.0f is stored as 0x3F800000.
    return std::bit_cast<float>(*value);
}

bool WriteInt32File(const std::filesystem::path& path, std::int32_t value) {
    return WriteUint32File(path, static_cast<std::uint32_t>(value));
}

bool WriteFloatFile(const std::filesystem::path& path, float value) {
    return WriteUint32File(path, std::bit_cast<std::uint32_t>(value));
}

#include "kerfpilot/base/settingsfiles.h"

#include <bit>

#include "kerfpilot/base/stdiofileex.h"
#include "platform/text/bytecodec.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

std::optional<std::uint32_t> ReadUint32File(const std::filesystem::path& path) {
    std::string bytes;
    if (!files::ReadWholeFile(path, bytes) || bytes.size() < 4) {
        return std::nullopt;
    }
    return text::Uint32At(bytes, 0);
}

bool WriteUint32File(const std::filesystem::path& path, std::uint32_t value) {
    std::string bytes;
    text::ByteWriter(bytes).PutUint32(value);
    return files::ReplaceFile(path, bytes);
}

}  // namespace

std::optional<std::vector<std::string>> ReadNonEmptyLines(const std::filesystem::path& path) {
    CStdioFileEx file;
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

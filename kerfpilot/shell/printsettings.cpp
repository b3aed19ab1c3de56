/*
 * Reads and writes the print settings as six 4-byte little-endian words in this order: mode, label
 * width, label height, collate, truncate, digits only. The two sizes keep their float bit
 * patterns.
 */
#include "kerfpilot/shell/printsettings.h"

#include <bit>

#include "kerfpilot/shell/settingsfiles.h"
#include "platform/text/files.h"

bool PrintSettings::Load(const std::filesystem::path& path) {
    std::string bytes;
    // A missing file, or one of any length other than kFileSize, leaves every field as it was.
    if (!files::ReadWholeFile(path, bytes) || bytes.size() != kFileSize) {
        return false;
    }
    PrintMode = static_cast<std::int32_t>(Uint32At(bytes, 0));
    LabelWidth = std::bit_cast<float>(Uint32At(bytes, 4));
    LabelHeight = std::bit_cast<float>(Uint32At(bytes, 8));
    Collate = static_cast<std::int32_t>(Uint32At(bytes, 12));
    TruncateText = static_cast<std::int32_t>(Uint32At(bytes, 16));
    DigitsOnly = static_cast<std::int32_t>(Uint32At(bytes, 20));
    return true;
}

bool PrintSettings::Save(const std::filesystem::path& path) const {
    std::string bytes;
    // Save writes in the same order that Load reads, so the offsets 0 to 20 must change together.
    AppendUint32(bytes, static_cast<std::uint32_t>(PrintMode));
    AppendUint32(bytes, std::bit_cast<std::uint32_t>(LabelWidth));
    AppendUint32(bytes, std::bit_cast<std::uint32_t>(LabelHeight));
    AppendUint32(bytes, static_cast<std::uint32_t>(Collate));
    AppendUint32(bytes, static_cast<std::uint32_t>(TruncateText));
    AppendUint32(bytes, static_cast<std::uint32_t>(DigitsOnly));
    return files::ReplaceFile(path, bytes);
}

#pragma once
// How and where part labels are printed; stored as the 24 bytes of printinfo.ini.

#include <cstdint>
#include <filesystem>
#include <string>

struct PrintSettings {
    enum Mode : std::int32_t { kNoLabels = 0, kLabelPrinter = 1, kLabelTextFiles = 2 };

    std::int32_t PrintMode = kLabelPrinter;
    float LabelWidth = 60.0f;   // mm
    float LabelHeight = 40.0f;  // mm
    std::int32_t Collate = 1;
    std::int32_t TruncateText = 1;  // cut label texts to the label
    std::int32_t DigitsOnly = 1;    // keep only the digits of a field
    std::string PrinterName;        // kept in memory only

    static constexpr std::size_t kFileSize = 24;

    // True when the file is exactly 24 bytes and was taken; anything else changes nothing.
    bool Load(const std::filesystem::path& path);
    // False when the file cannot be written; a previous file then stays as it was.
    bool Save(const std::filesystem::path& path) const;
};

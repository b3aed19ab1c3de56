#pragma once
// The binary pattern file (".ncp"): sheet values, the board records, trim, material and the
// label layers. The document's ReadPattern, CreatePattern and WritePattern call these on its own
// model and path and keep the names they give.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kerfpilot/pattern/patternmodel.h"

constexpr std::int32_t kPatternFileMagic = 0x514D5800;
constexpr std::size_t kPlannedCountOffset = 36;
constexpr std::size_t kRemainingCountOffset = 40;  // patched in place by the cutting screen
constexpr std::size_t kPatternCountsEnd = 44;      // the magic and the counts lie before it
constexpr std::size_t kMaterialUnits = 32;

// What the file holds beyond a snapshot; its CurrentBoard is not stored.
struct PatternFileContent : PatternSnapshot {
    std::int32_t RemainingCount = 0;
    double Trim = 0.0;
    std::string Material;
};

// The file's bytes; clears the current board's preview cut, cuts Material to what the file
// keeps and sets LayerCount, as writing the file does.
std::string EncodePatternFile(PatternModel& model);
// False with the reason in error when the bytes are not a whole, consistent pattern file.
bool DecodePatternFile(std::string_view bytes, PatternFileContent& content, std::string& error);
// Empty when the sheet values and counts, or the layer's sheet count, lie within range; else the
// reason, naming the field.
std::string CheckHeaderValues(const PatternFileContent& content);
std::string CheckLayerValues(const LayerRecord& layer, int index);
// Puts the content into the model; the last board becomes the current one.
void LoadPatternFileContent(PatternFileContent&& content, PatternModel& model);

// The plan (the folder holding the file) and the pattern (the file name up to its last '.').
struct PatternNames {
    std::string PlanName;
    std::string PatternName;
};
PatternNames NamesFromPatternPath(const std::filesystem::path& path);

// Reads the file into the model and pushes its first undo state; 0 with the model unchanged
// when the file cannot be read or is not a sound pattern file (the reason in error).
int ReadPatternFile(const std::filesystem::path& path, PatternModel& model,
                    std::string* error = nullptr);
// Writes a modified model to the file, which stays intact when the write fails (why in error);
// 1 also when there was nothing to write. Modified is cleared only by a successful write.
int WritePatternFile(const std::filesystem::path& path, PatternModel& model,
                     std::error_code* error = nullptr);
// Makes a new pattern of the default sheet in the model and writes it to the file; 0, with the
// model unchanged, when the file cannot be created. Should the write itself fail, the model stays
// Modified and the next WritePatternFile tries again.
int CreatePatternFile(const std::filesystem::path& path, PatternModel& model,
                      const DefaultSettings& defaults = StationDefaults());

// A pattern file by its name: the extension (from the file name's last '.') holds "NCP" in any
// letter case, so both ".NCP" and ".ncp" count.
bool HasPatternExtension(const std::filesystem::path& path);

struct PatternCounts {
    std::int32_t Planned = 0;    // sheets to cut with the pattern
    std::int32_t Remaining = 0;  // sheets not yet cut
};
// The counts from the file's first bytes; nullopt when it is not a regular file that starts with
// the magic and holds both counts.
std::optional<PatternCounts> ReadPatternCounts(const std::filesystem::path& path);
// The remaining count written in place into a regular file that starts with the magic and holds
// both counts; false, with the file untouched, for any other file or when the write fails (the
// system's error in `error`, where one failed).
bool WriteRemainingCount(const std::filesystem::path& path, std::int32_t remaining,
                         std::error_code* error = nullptr);

struct PatternFileEntry {
    std::filesystem::path Path;  // as the folder lists it, letter case kept
    std::string Name;            // the file name up to its last '.'
    PatternCounts Counts;
};
// The pattern files of a plan folder (by extension and magic) in name order without case; empty
// when the folder cannot be listed.
std::vector<PatternFileEntry> ListPatternFiles(const std::filesystem::path& planFolder);

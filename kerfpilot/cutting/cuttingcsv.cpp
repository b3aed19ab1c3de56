#include "kerfpilot/cutting/cuttingcsv.h"

#include <optional>
#include <string>
#include <string_view>

#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kSheetHeading[] = "总板长度,总板宽度,材料,厚度,编号,锯片厚度,总组别";
constexpr char kGroupHeading[] =
    "组别数,加工长度,加工宽度,修边设定,"
    "加工长度1 ,加工数量1 ,加工长度2 ,加工数量2 ,加工长度3 ,加工数量3 ,加工长度4 ,加工数量4 ,"
    "加工长度5 ,加工数量5 ,加工长度6 ,加工数量6 ,加工长度7 ,加工数量7 ,加工长度8 ,加工数量8 ,"
    "加工长度9 ,加工数量9 ,加工长度10 ,加工数量10 ,余料";
// Lines without a cut of their own are filled up to this many positions.
constexpr int kTablePositions = 10;

// A template line longer than this (its line end not counted) is not taken: its heading stays
// the built-in one, as an over-long line of any language text does.
constexpr std::size_t kMaxTemplateLineBytes = 2044;

struct Headings {
    std::string Sheet;  // as bytes of the file, without a line end
    std::string Group;
};

std::string TemplateLine(std::optional<std::string_view> line, const char* builtIn) {
    if (line && line->size() > kMaxTemplateLineBytes) {
        return text::Utf8ToCodePage(builtIn);
    }
    return std::string(line.value_or(""));
}

// The template's first two lines as they stand in the file (a missing line is empty), else the
// built-in headings.
Headings ReadHeadings(const std::filesystem::path& templatePath) {
    const auto bytes = ReadSiteFile(templatePath);
    if (!bytes) {
        return Headings{text::Utf8ToCodePage(kSheetHeading), text::Utf8ToCodePage(kGroupHeading)};
    }
    text::LineReader lines(*bytes);
    const auto sheet = lines.Next();
    const auto group = lines.Next();
    return Headings{TemplateLine(sheet, kSheetHeading), TemplateLine(group, kGroupHeading)};
}

// A field that holds the separator, a quote or a line break goes in quotes, its quotes doubled.
std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + '"';
}

std::string FormatTable(const PatternFileContent& pattern, const CuttingJob& job,
                        const Headings& headings) {
    std::string out = headings.Sheet + kLineEnd;
    out += text::FormatC("%.1f,%.1f,", pattern.SheetLength, pattern.SheetWidth);
    out += CsvField(text::Utf8ToCodePage(pattern.Material));
    out += text::FormatC(",%.1f,,%.1f,%d", pattern.Thickness, pattern.Kerf,
                         static_cast<int>(job.groups.size()));
    out += std::string(kLineEnd) + kLineEnd;
    int number = 0;
    for (const CuttingGroup& group : job.groups) {
        out += headings.Group + kLineEnd;
        out += text::FormatC("%d,%.1lf,%.1lf,%.1lf,", ++number, group.feedLength, group.cutLength,
                             group.trim);
        for (int i = 0; i < group.mainCutCount; ++i) {
            out += text::FormatC("%.1lf, %d,", group.mainCuts[i].Distance, group.mainCuts[i].Count);
        }
        for (int i = group.mainCutCount; i < kTablePositions; ++i) {
            out += "0.0,0,";
        }
        out += text::FormatC("%.1lf", group.remnant) + kLineEnd;
    }
    return out;
}

}  // namespace

int ExportCuttingCsvFile(const std::filesystem::path& patternPath,
                         const std::filesystem::path& csvPath, bool firstOutFirstCut,
                         const std::filesystem::path& templatePath) {
    std::string bytes;
    PatternFileContent pattern;
    std::string error;
    if (!files::ReadWholeFile(patternPath, bytes) || !DecodePatternFile(bytes, pattern, error)) {
        return 0;
    }
    CuttingJob job(pattern.Kerf);
    const CuttingSource source{pattern.SheetLength, pattern.SheetWidth,   pattern.Thickness,
                               pattern.Kerf,        pattern.PlannedCount, pattern.RemainingCount,
                               pattern.Boards,      pattern.Layers};
    BuildCuttingGroups(source, job, CsvExportBuild(firstOutFirstCut));
    const Headings headings = ReadHeadings(templatePath);
    return files::ReplaceFile(csvPath, FormatTable(pattern, job, headings)) ? 1 : 0;
}

#include "kerfpilot/pattern/textpatternfile.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

constexpr char kHeaderComment[] =
    "#厚度,重复数量,未加工数量,长度,宽度,锯片宽度,裁边值,子板数量,板材利用率,图层数量,材料";
constexpr char kBoardComment[] =
    "#子板序号,下一级子板数量,板组合类别,长度,可用长度,裁切线数量,长度方向裁边值,父板序号,"
    "X坐标,Y坐标,宽度,可用宽度,宽度方向裁边值,编码";
constexpr char kCutComment[] =
    "#裁切线序号,线类别(0 长度方向纵切-垂直  1  宽度方向横切-水平 2 长度方向纵切裁边-垂直 3  "
    "宽度方向横切裁边-水平 ),相对距离,重复线数";
constexpr char kLayersComment[] = "#图层数据(标签项信息必须与标签模板一致)";
constexpr char kLayerComment[] = "#图层编号,包含板数,标签项数";
// Before each layer's label lines; every label field adds ',' and its name.
constexpr char kLabelHeadingStart[] = "#编码(关键字-要求在图案中唯一)";
constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kMaxTextPatternLine = 2047;  // bytes of one line without its line end

constexpr int kHeaderFields = 11;
constexpr int kBoardFieldsWithoutCode = 13;
constexpr int kCutFields = 4;
constexpr int kLayerFields = 3;

// Reads comma-separated fields in the manner of sscanf: each field but the first follows a ',',
// blanks before a field are skipped, and the first field that does not convert ends the record.
class FieldScanner {
public:
    explicit FieldScanner(std::string_view line) : rest_(line) {}

    // An integer or floating-point field; one out of its type's range, or not finite, does not
    // convert.
    template <class T>
    FieldScanner& Number(T& value) {
        if (!StartField()) {
            return *this;
        }
        std::string_view digits = rest_;
        if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') {
            digits.remove_prefix(1);
        }
        T parsed{};
        const auto [end, status] =
            std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (status != std::errc() || !std::isfinite(static_cast<double>(parsed))) {
            stopped_ = true;
            return *this;
        }
        value = parsed;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        ++count_;
        return *this;
    }
    // A word: everything up to the next blank.
    FieldScanner& Word(std::string& value) {
        if (!StartField()) {
            return *this;
        }
        const auto end = rest_.find_first_of(text::kWhiteSpace);
        const std::string_view word = rest_.substr(0, end);
        if (word.empty()) {
            stopped_ = true;
            return *this;
        }
        value = word;
        rest_.remove_prefix(word.size());
        ++count_;
        return *this;
    }

    int Count() const { return count_; }

private:
    bool StartField() {
        if (stopped_) {
            return false;
        }
        if (count_ > 0) {
            if (rest_.empty() || rest_.front() != ',') {
                stopped_ = true;
                return false;
            }
            rest_.remove_prefix(1);
        }
        const auto first = rest_.find_first_not_of(text::kWhiteSpace);
        rest_.remove_prefix(first == std::string_view::npos ? rest_.size() : first);
        return true;
    }

    std::string_view rest_;
    int count_ = 0;
    bool stopped_ = false;
};

std::optional<std::string_view> FindOverlongLine(std::string_view bytes) {
    text::LineReader lines(bytes);
    while (const auto line = lines.Next()) {
        if (line->size() > kMaxTextPatternLine) {
            return line;
        }
    }
    return std::nullopt;
}

// The lines of the text, counted from 1 for the messages of a refused file.
class NumberedLines {
public:
    explicit NumberedLines(std::string_view text) : lines_(text) {}

    std::optional<std::string_view> Next() {
        ++number_;
        return lines_.Next();
    }
    // "line N: " for the line read last.
    std::string Where() const { return "line " + std::to_string(number_) + ": "; }

private:
    text::LineReader lines_;
    int number_ = 0;
};

// A board record; false when it is too short to be one.
bool ParseBoard(std::string_view line, PatternBoard& board) {
    std::int32_t index = 0;
    board.Code.clear();
    FieldScanner fields(line);
    fields.Number(index)
        .Number(board.ChildCount)
        .Number(board.CombineKind)
        .Number(board.Length)
        .Number(board.UsableLength)
        .Number(board.CutCount)
        .Number(board.LengthTrim)
        .Number(board.Parent)
        .Number(board.X)
        .Number(board.Y)
        .Number(board.Width)
        .Number(board.UsableWidth)
        .Number(board.WidthTrim)
        .Word(board.Code);
    return fields.Count() >= kBoardFieldsWithoutCode;
}

std::string CheckBoardLinks(const PatternBoard& board, int index) {
    const std::string which = "board " + std::to_string(index) + ": ";
    if (board.CutCount < 0 || board.CutCount > kMaxCutEntries) {
        return which + "cut count " + std::to_string(board.CutCount) + " is not within 0..22";
    }
    const bool parentOk =
        index == 0 ? board.Parent == -1 : board.Parent >= 0 && board.Parent < index;
    if (!parentOk) {
        return which + "parent " + std::to_string(board.Parent) + " is not an earlier board";
    }
    return {};
}

// Exactly CutCount cut records; false with the reason when one is missing or short.
bool ParseCuts(NumberedLines& lines, PatternBoard& board, int boardIndex, std::string& error) {
    for (int i = 0; i < board.CutCount; ++i) {
        const auto line = lines.Next();
        std::int32_t index = 0;
        CutItem cut;
        FieldScanner fields(line.value_or(""));
        fields.Number(index).Number(cut.Kind).Number(cut.Distance).Number(cut.Count);
        if (fields.Count() != kCutFields) {
            error = lines.Where() + "board " + std::to_string(boardIndex) + " states " +
                    std::to_string(board.CutCount) + " cut lines, but its cut line " +
                    std::to_string(i + 1) + (line ? " is not one" : " is missing");
            return false;
        }
        board.Cuts[i] = cut;
    }
    return true;
}

// "line N: " of each board whose children, the boards naming it as parent, outnumber its
// child count; empty when every count holds its children.
std::string CheckChildCounts(const std::vector<PatternBoard>& boards,
                             const std::vector<std::string>& recordLines) {
    std::vector<int> children(boards.size(), 0);
    for (const PatternBoard& board : boards) {
        if (board.Parent >= 0) {
            ++children[static_cast<std::size_t>(board.Parent)];
        }
    }
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (children[i] > boards[i].ChildCount) {
            return recordLines[i] + "board " + std::to_string(i) + " states " +
                   std::to_string(boards[i].ChildCount) + " children, but " +
                   std::to_string(children[i]) + " boards name it as their parent";
        }
    }
    return {};
}

// The boards the header states, each record whole with all its cut lines; false with the reason
// when any of it is missing or short, or the children do not match the child counts.
bool ParseBoards(NumberedLines& lines, std::int32_t stated, PatternFileContent& pattern,
                 std::string& error) {
    std::vector<std::string> recordLines;
    for (std::int32_t i = 0; i < stated; ++i) {
        const std::string which = "board " + std::to_string(i) + " of " + std::to_string(stated);
        const bool comment = lines.Next().has_value();
        const auto record = comment ? lines.Next() : std::nullopt;
        PatternBoard board;
        if (!record || !ParseBoard(*record, board)) {
            error = lines.Where() + which + (record ? " is not a board record" : " is missing");
            return false;
        }
        error = CheckBoardLinks(board, i);
        if (!error.empty()) {
            error = lines.Where() + error;
            return false;
        }
        recordLines.push_back(lines.Where());
        if (!lines.Next()) {
            error = lines.Where() + which + " ends before its cut lines";
            return false;
        }
        if (!ParseCuts(lines, board, i, error)) {
            return false;
        }
        pattern.Boards.push_back(board);
    }
    error = CheckChildCounts(pattern.Boards, recordLines);
    return error.empty();
}

void ParseLayers(NumberedLines& lines, std::int32_t stated, PatternFileContent& pattern) {
    for (std::int32_t i = 0; i < stated; ++i) {
        if (!lines.Next()) {
            return;
        }
        const auto record = lines.Next();
        if (!record) {
            return;
        }
        std::int32_t index = 0;
        std::int32_t entries = 0;
        LayerRecord layer;
        FieldScanner fields(*record);
        fields.Number(index).Number(layer.SheetCount).Number(entries);
        if (fields.Count() != kLayerFields || !lines.Next()) {
            return;
        }
        for (std::int32_t e = 0; e < entries; ++e) {
            const auto line = lines.Next();
            if (!line) {
                break;
            }
            layer.Entries.emplace_back(*line);
        }
        pattern.Layers.push_back(std::move(layer));
    }
}

void AppendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append(kLineEnd);
}

std::string LabelHeading(std::span<const std::string> labelFields) {
    std::string heading = kLabelHeadingStart;
    for (const std::string& field : labelFields) {
        heading += ',' + field;
    }
    return heading;
}

}  // namespace

bool ParseTextPattern(std::string_view bytes, PatternFileContent& pattern, std::string& error) {
    if (const auto line = FindOverlongLine(bytes)) {
        error = "a line of " + std::to_string(line->size()) + " bytes is longer than " +
                std::to_string(kMaxTextPatternLine);
        return false;
    }
    const std::string utf8 = text::CodePageToUtf8(bytes);
    NumberedLines lines(utf8);
    const auto comment = lines.Next();
    const auto header = comment ? lines.Next() : std::nullopt;
    std::int32_t boardCount = 0;
    std::int32_t layerCount = 0;
    pattern = PatternFileContent{};
    if (header) {
        FieldScanner fields(*header);
        fields.Number(pattern.Thickness)
            .Number(pattern.PlannedCount)
            .Number(pattern.RemainingCount)
            .Number(pattern.SheetLength)
            .Number(pattern.SheetWidth)
            .Number(pattern.Kerf)
            .Number(pattern.Trim)
            .Number(boardCount)
            .Number(pattern.Utilisation)
            .Number(layerCount)
            .Word(pattern.Material);
        if (fields.Count() < kHeaderFields) {
            error = lines.Where() + "the header record has " + std::to_string(fields.Count()) +
                    " of 11 fields";
            return false;
        }
    } else {
        error = "the file ends before its header record";
        return false;
    }
    if (!ParseBoards(lines, boardCount, pattern, error)) {
        return false;
    }
    if (pattern.Boards.empty()) {
        error = "the pattern has no board";
        return false;
    }
    if (!lines.Next()) {
        error = lines.Where() + "the file ends before its layers";
        return false;
    }
    ParseLayers(lines, layerCount, pattern);
    return true;
}

std::string FormatTextPattern(const PatternFileContent& pattern,
                              std::span<const std::string> labelFields) {
    std::string out;
    AppendLine(out, kHeaderComment);
    AppendLine(out,
               text::FormatC("%lf,%d,%d,%lf,%lf,%lf,%lf,%d,%f,%d,%s", pattern.Thickness,
                             pattern.PlannedCount, pattern.RemainingCount, pattern.SheetLength,
                             pattern.SheetWidth, pattern.Kerf, pattern.Trim,
                             static_cast<int>(pattern.Boards.size()),
                             static_cast<double>(pattern.Utilisation),
                             static_cast<int>(pattern.Layers.size()), pattern.Material.c_str()));
    for (std::size_t i = 0; i < pattern.Boards.size(); ++i) {
        const PatternBoard& b = pattern.Boards[i];
        AppendLine(out, kBoardComment);
        AppendLine(out, text::FormatC("%d,%d,%d,%lf,%lf,%d,%lf,%d,%lf,%lf,%lf,%lf,%lf,%s",
                                      static_cast<int>(i), b.ChildCount, b.CombineKind, b.Length,
                                      b.UsableLength, b.CutCount, b.LengthTrim, b.Parent, b.X, b.Y,
                                      b.Width, b.UsableWidth, b.WidthTrim, b.Code.c_str()));
        AppendLine(out, kCutComment);
        const auto cuts = UsedCuts(b);
        for (std::size_t j = 0; j < cuts.size(); ++j) {
            AppendLine(out, text::FormatC("%d,%d,%lf,%d", static_cast<int>(j), cuts[j].Kind,
                                          cuts[j].Distance, cuts[j].Count));
        }
    }
    AppendLine(out, kLayersComment);
    const std::string heading = LabelHeading(labelFields);
    for (std::size_t i = 0; i < pattern.Layers.size(); ++i) {
        const LayerRecord& layer = pattern.Layers[i];
        AppendLine(out, kLayerComment);
        AppendLine(out, text::FormatC("%d,%d,%d", static_cast<int>(i), layer.SheetCount,
                                      static_cast<int>(layer.Entries.size())));
        AppendLine(out, heading);
        for (const std::string& entry : layer.Entries) {
            AppendLine(out, entry);
        }
    }
    return text::Utf8ToCodePage(out);
}

int ImportTextPatternFile(const std::filesystem::path& textPath,
                          const std::filesystem::path& patternPath, const DefaultSettings& defaults,
                          std::string* error) {
    std::string bytes;
    std::string reason;
    PatternFileContent content;
    if (!files::ReadWholeFile(textPath, bytes)) {
        reason = "cannot be opened";
    } else if (ParseTextPattern(bytes, content, reason)) {
        PatternModel scratch(defaults);
        LoadPatternFileContent(std::move(content), scratch);
        bytes = EncodePatternFile(scratch);
        // What the station could not open again is not written.
        PatternFileContent written;
        if (!DecodePatternFile(bytes, written, reason)) {
            reason = "would not make a sound pattern file: " + reason;
        } else if (!files::ReplaceFile(patternPath, bytes)) {
            reason = "cannot be written to " + patternPath.string();
        }
    }
    if (!reason.empty()) {
        if (error) {
            *error = "Text pattern file " + textPath.string() + ": " + reason;
        }
        return 0;
    }
    return 1;
}

int WriteTextPatternFile(const std::filesystem::path& patternPath,
                         const std::filesystem::path& textPath,
                         std::span<const std::string> labelFields, std::string* error) {
    std::string bytes;
    std::string reason;
    PatternFileContent content;
    if (!files::ReadWholeFile(patternPath, bytes)) {
        reason = "cannot be opened";
    } else if (DecodePatternFile(bytes, content, reason) &&
               !files::ReplaceFile(textPath, FormatTextPattern(content, labelFields))) {
        reason = "cannot be written to " + textPath.string();
    }
    if (!reason.empty()) {
        if (error) {
            *error = "Pattern file " + patternPath.string() + ": " + reason;
        }
        return 0;
    }
    return 1;
}

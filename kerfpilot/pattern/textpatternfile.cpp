/*
 * Converts cutting patterns between the binary pattern file and a line-based text form in the
 * platform code page. ParseTextPattern first refuses any over-long line and then converts the
 * bytes to UTF-8. It then reads a header, then for each board a comment, its record, a cut comment
 * and its cut lines, and finally the layer blocks. Comment lines are consumed without being read.
 * FieldScanner splits each record into fields, and NumberedLines tracks line numbers for the
 * messages. FormatTextPattern writes the same layout back. ImportTextPatternFile writes text out
 * as a pattern file only after the encoded result decodes again, and WriteTextPatternFile goes the
 * other way.
 */
#include "kerfpilot/pattern/textpatternfile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "kerfpilot/base/fileerrortext.h"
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

// Each header needs all 11 fields, the material word included.
constexpr int kHeaderFields = 11;
// The board code is optional: a record with its 13 numbers and no code still parses, because
// ParseBoard accepts a count at or above this.
constexpr int kBoardFieldsWithoutCode = 13;
constexpr int kCutFields = 4;
constexpr int kLayerFields = 3;

// The fields of each record, as the comment lines before the records name them.
constexpr const char* kHeaderFieldNames[] = {"厚度",       "重复数量", "未加工数量", "长度",
                                             "宽度",       "锯片宽度", "裁边值",     "子板数量",
                                             "板材利用率", "图层数量", "材料"};
constexpr const char* kBoardFieldNames[] = {
    "子板序号",   "下一级子板数量", "板组合类别",     "长度",  "可用长度",
    "裁切线数量", "长度方向裁边值", "父板序号",       "X坐标", "Y坐标",
    "宽度",       "可用宽度",       "宽度方向裁边值", "编码"};
constexpr const char* kCutFieldNames[] = {"裁切线序号", "线类别", "相对距离", "重复线数"};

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
        // from_chars takes no leading '+', so a single '+' is dropped when something follows it.
        // "+12" becomes "12", while "+-5", "++5" and a lone "+" keep it and fail to convert.
        if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') {
            digits.remove_prefix(1);
        }
        T parsed{};
        const auto [end, status] =
            std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        // from_chars accepts "inf" and "nan" for floating types, and the finiteness test refuses
        // them. Out-of-range input comes back as result_out_of_range. For integer types the cast
        // is always finite.
        if (status != std::errc() || !std::isfinite(static_cast<double>(parsed))) {
            // An empty field such as ",," is reported as missing rather than as not a number.
            const bool empty = rest_.empty() || rest_.front() == ',';
            Stop(empty ? Stopped::Missing : Stopped::NotANumber, count_);
            return *this;
        }
        value = parsed;
        // end points into the same buffer as rest_, so measuring from rest_.data() also consumes a
        // '+' dropped from digits.
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        ++count_;
        return *this;
    }
    // A word: everything up to the next blank.
    FieldScanner& Word(std::string& value) {
        if (!StartField()) {
            return *this;
        }
        // Word is the last field of every record here, so nothing after the word is checked.
        const auto end = rest_.find_first_of(text::kWhiteSpace);
        const std::string_view word = rest_.substr(0, end);
        if (word.empty()) {
            Stop(Stopped::Missing, count_);
            return *this;
        }
        value = word;
        rest_.remove_prefix(word.size());
        ++count_;
        return *this;
    }

    int Count() const { return count_; }

    // Why the record stopped short, naming the field: "第3个字段“未加工数量”缺失".
    std::string Problem(std::span<const char* const> names) const {
        // stoppedAt_ counts from 0 and the message counts from 1, so a stop at index 2 names field
        // 3.
        const auto index = static_cast<std::size_t>(stoppedAt_);
        const std::string field = "第" + std::to_string(stoppedAt_ + 1) + "个字段“" +
                                  (index < names.size() ? names[index] : "") + "”";
        switch (stopped_) {
            case Stopped::Missing:
                return field + "缺失";
            case Stopped::NotANumber:
                return field + "不是有效的数值";
            case Stopped::TrailingText:
                return field + "后面有多余的字符";
            case Stopped::No:
                break;
        }
        return {};
    }

private:
    enum class Stopped { No, Missing, NotANumber, TrailingText };

    // Text left after a field is charged to that field. In "1,2x,3" the scanner stops after 2,
    // sees 'x', and reports field 2 as having trailing text. A blank before a comma, as in "1 ,2",
    // is caught the same way, because blanks are only skipped before a field.
    bool StartField() {
        if (stopped_ != Stopped::No) {
            return false;
        }
        if (count_ > 0) {
            if (rest_.empty()) {
                Stop(Stopped::Missing, count_);
                return false;
            }
            if (rest_.front() != ',') {
                Stop(Stopped::TrailingText, count_ - 1);
                return false;
            }
            rest_.remove_prefix(1);
        }
        const auto first = rest_.find_first_not_of(text::kWhiteSpace);
        rest_.remove_prefix(first == std::string_view::npos ? rest_.size() : first);
        return true;
    }
    void Stop(Stopped why, int field) {
        stopped_ = why;
        stoppedAt_ = field;
    }

    std::string_view rest_;
    int count_ = 0;
    Stopped stopped_ = Stopped::No;
    int stoppedAt_ = 0;
};

// The lines of the text, counted from 1 for the messages of a refused file.
class NumberedLines {
public:
    explicit NumberedLines(std::string_view text) : lines_(text) {}

    std::optional<std::string_view> Next() {
        const auto line = lines_.Next();
        // The number only advances when a line came back, so after the end Where and EndedBefore
        // still name the last line read.
        number_ += line ? 1 : 0;
        return line;
    }
    // "第N行：" of the line read last.
    std::string Where() const { return "第" + std::to_string(number_) + "行："; }
    // Where the text ended before what the reader looked for.
    std::string EndedBefore(std::string_view wanted) const {
        const std::string where = number_ == 0 ? std::string("文件为空")
                                               : "文件在第" + std::to_string(number_) + "行后结束";
        return where + "，缺少" + std::string(wanted);
    }

private:
    text::LineReader lines_;
    int number_ = 0;
};

// The first line longer than the format allows, as "第N行：…"; empty when there is none.
std::string FindOverlongLine(std::string_view bytes) {
    // This scans the raw bytes before code-page conversion, so the limit counts code-page bytes,
    // not UTF-8 bytes.
    NumberedLines lines(bytes);
    while (const auto line = lines.Next()) {
        if (line->size() > kMaxTextPatternLine) {
            return lines.Where() + "长" + std::to_string(line->size()) + "字节，超过每行最多" +
                   std::to_string(kMaxTextPatternLine) + "字节";
        }
    }
    return {};
}

std::string BoardName(int index) {
    return "子板" + std::to_string(index);
}

// A board record; the reason, naming the field, when it is too short to be one.
std::string ParseBoard(std::string_view line, PatternBoard& board) {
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
    return fields.Count() >= kBoardFieldsWithoutCode ? std::string()
                                                     : fields.Problem(kBoardFieldNames);
}

// The links and values of the board record at that index; the reason when one is out of range.
std::string CheckBoardRecord(const PatternBoard& board, int index) {
    // This check runs before ParseCuts, so the cut loop never runs more than kMaxCutEntries times.
    if (board.CutCount < 0 || board.CutCount > kMaxCutEntries) {
        return "裁切线数量为" + std::to_string(board.CutCount) + "，不在0～22之内";
    }
    // The first board has Parent -1 and every later one names an earlier board. That keeps the
    // parent links acyclic and in range, which lets CheckChildCounts use Parent as an index.
    const bool parentOk =
        index == 0 ? board.Parent == -1 : board.Parent >= 0 && board.Parent < index;
    if (!parentOk) {
        return "父板序号为" + std::to_string(board.Parent) +
               (index == 0 ? "，第一块子板（整张板材）应为-1" : "，不是前面的子板");
    }
    return CheckBoardValues(board);
}

// Exactly CutCount cut records; false with the reason when one is missing, short or out of range.
bool ParseCuts(NumberedLines& lines, PatternBoard& board, int boardIndex, std::string& error) {
    const std::string owner = BoardName(boardIndex) + "的";
    for (int i = 0; i < board.CutCount; ++i) {
        const std::string which = owner + "第" + std::to_string(i + 1) + "条裁切线（共" +
                                  std::to_string(board.CutCount) + "条）";
        const auto line = lines.Next();
        if (!line) {
            error = lines.EndedBefore(which);
            return false;
        }
        // The file's own cut index is read and discarded. A cut's slot is set by its line order,
        // i.
        std::int32_t index = 0;
        CutItem cut;
        FieldScanner fields(*line);
        fields.Number(index).Number(cut.Kind).Number(cut.Distance).Number(cut.Count);
        // All four fields are required; none is optional as a board's code is.
        if (fields.Count() != kCutFields) {
            error = lines.Where() + which + "不是裁切线记录：" + fields.Problem(kCutFieldNames);
            return false;
        }
        // CheckCutValues is given the cut's position, i, not the index written in the file.
        error = CheckCutValues(cut, i);
        if (!error.empty()) {
            error = lines.Where() + owner + error;
            return false;
        }
        board.Cuts[i] = cut;
    }
    return true;
}

// "第N行：…" of the first board whose children, the boards naming it as parent, outnumber its
// child count; empty when every count holds its children.
std::string CheckChildCounts(const std::vector<PatternBoard>& boards,
                             const std::vector<std::string>& recordLines) {
    // recordLines runs parallel to boards. Only surplus children are refused: a board with
    // ChildCount 3 and two children passes, and one with ChildCount 1 and two children fails.
    std::vector<int> children(boards.size(), 0);
    for (const PatternBoard& board : boards) {
        if (board.Parent >= 0) {
            ++children[static_cast<std::size_t>(board.Parent)];
        }
    }
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (children[i] > boards[i].ChildCount) {
            return recordLines[i] + BoardName(static_cast<int>(i)) + "的下一级子板数量为" +
                   std::to_string(boards[i].ChildCount) + "，但有" + std::to_string(children[i]) +
                   "块子板以它为父板";
        }
    }
    return {};
}

// The boards the header states, each record whole with all its cut lines; false with the reason
// when any of it is missing, short or out of range, or the children do not match the child
// counts.
bool ParseBoards(NumberedLines& lines, std::int32_t stated, PatternFileContent& pattern,
                 std::string& error) {
    std::vector<std::string> recordLines;
    for (std::int32_t i = 0; i < stated; ++i) {
        const std::string which =
            BoardName(i) + "（表头说明共" + std::to_string(stated) + "块子板）";
        // The comment line is skipped unread. If it is absent, the record counts as missing too.
        const bool comment = lines.Next().has_value();
        const auto record = comment ? lines.Next() : std::nullopt;
        if (!record) {
            error = lines.EndedBefore(which + "的记录");
            return false;
        }
        PatternBoard board;
        if (const std::string problem = ParseBoard(*record, board); !problem.empty()) {
            error = lines.Where() + which + "的记录不完整：" + problem;
            return false;
        }
        error = CheckBoardRecord(board, i);
        if (!error.empty()) {
            error = lines.Where() + BoardName(i) + "的" + error;
            return false;
        }
        // The record's "第N行：" is saved here because lines moves past the cuts before
        // CheckChildCounts needs it.
        recordLines.push_back(lines.Where());
        // This skips the cut comment line. It is required even when CutCount is 0.
        if (!lines.Next()) {
            error = lines.EndedBefore(BoardName(i) + "的裁切线注释行");
            return false;
        }
        if (!ParseCuts(lines, board, i, error)) {
            return false;
        }
        // A board joins pattern only after all its cuts have parsed.
        pattern.Boards.push_back(board);
    }
    error = CheckChildCounts(pattern.Boards, recordLines);
    return error.empty();
}

// The layers as far as they are whole; false with the reason when a layer's sheet count is out of
// range.
bool ParseLayers(NumberedLines& lines, std::int32_t stated, PatternFileContent& pattern,
                 std::string& error) {
    // Layers are read leniently. When a comment, record, heading or enough fields are missing,
    // reading stops with success and keeps the layers already whole. Only a sheet count that
    // CheckLayerValues refuses fails the parse.
    for (std::int32_t i = 0; i < stated; ++i) {
        if (!lines.Next()) {
            return true;
        }
        const auto record = lines.Next();
        if (!record) {
            return true;
        }
        std::int32_t index = 0;
        std::int32_t entries = 0;
        LayerRecord layer;
        FieldScanner fields(*record);
        fields.Number(index).Number(layer.SheetCount).Number(entries);
        if (fields.Count() != kLayerFields) {
            return true;
        }
        // The layer's position in pattern is checked, not the index field from the file.
        error = CheckLayerValues(layer, static_cast<int>(pattern.Layers.size()));
        if (!error.empty()) {
            error = lines.Where() + error;
            return false;
        }
        // This skips the label heading line. Its field list is not compared with anything.
        if (!lines.Next()) {
            return true;
        }
        // Entries are kept verbatim. If the file ends early, the layer is kept with fewer entries,
        // and a negative count reads none.
        for (std::int32_t e = 0; e < entries; ++e) {
            const auto line = lines.Next();
            if (!line) {
                break;
            }
            layer.Entries.emplace_back(*line);
        }
        pattern.Layers.push_back(std::move(layer));
    }
    return true;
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
    // The length limit is applied to the raw bytes first, so no line is converted before it is
    // checked.
    error = FindOverlongLine(bytes);
    if (!error.empty()) {
        return false;
    }
    const std::string utf8 = text::CodePageToUtf8(bytes);
    NumberedLines lines(utf8);
    const bool comment = lines.Next().has_value();
    // Without the leading comment line, the header counts as missing.
    const auto header = comment ? lines.Next() : std::nullopt;
    if (!header) {
        error = lines.EndedBefore("表头记录");
        return false;
    }
    std::int32_t boardCount = 0;
    std::int32_t layerCount = 0;
    // An earlier return leaves pattern as the caller passed it. From here on it is rebuilt from
    // empty, and a later failure leaves it partly filled.
    pattern = PatternFileContent{};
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
        error = lines.Where() + "表头记录不完整：" + fields.Problem(kHeaderFieldNames);
        return false;
    }
    // A negative layer count needs no check here, since ParseLayers then reads no layers.
    if (boardCount < 1) {
        error =
            lines.Where() + "表头的子板数量为" + std::to_string(boardCount) + "，图案中没有子板";
        return false;
    }
    error = CheckHeaderValues(pattern);
    if (!error.empty()) {
        error = lines.Where() + "表头的" + error;
        return false;
    }
    if (!ParseBoards(lines, boardCount, pattern, error)) {
        return false;
    }
    // The layers comment line is required even when the header states zero layers.
    if (!lines.Next()) {
        error = lines.EndedBefore("图层数据注释行");
        return false;
    }
    return ParseLayers(lines, layerCount, pattern, error);
}

std::string FormatTextPattern(const PatternFileContent& pattern,
                              std::span<const std::string> labelFields) {
    std::string out;
    AppendLine(out, kHeaderComment);
    // The board and layer counts are written from the vector sizes, not from stored counts, so
    // they always match the records that follow. %lf and %f both print six decimals.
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
        // A board's index is written as its position, which is what ParseBoards checks Parent
        // against.
        AppendLine(out, text::FormatC("%d,%d,%d,%lf,%lf,%d,%lf,%d,%lf,%lf,%lf,%lf,%lf,%s",
                                      static_cast<int>(i), b.ChildCount, b.CombineKind, b.Length,
                                      b.UsableLength, b.CutCount, b.LengthTrim, b.Parent, b.X, b.Y,
                                      b.Width, b.UsableWidth, b.WidthTrim, b.Code.c_str()));
        AppendLine(out, kCutComment);
        const auto cuts = UsedCuts(b);
        for (std::size_t j = 0; j < cuts.size(); ++j) {
            // Cuts are numbered from 0 by their order, matching how ParseCuts assigns slots.
            AppendLine(out, text::FormatC("%d,%d,%lf,%d", static_cast<int>(j), cuts[j].Kind,
                                          cuts[j].Distance, cuts[j].Count));
        }
    }
    AppendLine(out, kLayersComment);
    // Every layer gets the same heading built from labelFields.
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
    // The text is converted back to the code page, the form ParseTextPattern expects to read.
    return text::Utf8ToCodePage(out);
}

int ImportTextPatternFile(const std::filesystem::path& textPath,
                          const std::filesystem::path& patternPath, const DefaultSettings& defaults,
                          std::string* error) {
    std::string bytes;
    std::string reason;
    PatternFileContent content;
    if (!files::ReadWholeFile(textPath, bytes)) {
        reason = "文件无法打开或读取";
    } else if (ParseTextPattern(bytes, content, reason)) {
        // The parsed content is run through a PatternModel built from the defaults, and the model
        // is encoded. bytes now holds the new pattern file, not the text.
        PatternModel scratch(defaults);
        LoadPatternFileContent(std::move(content), scratch);
        bytes = EncodePatternFile(scratch);
        // What the station could not open again is not written.
        PatternFileContent written;
        // Decoding the freshly encoded bytes catches any result the station could not load before
        // the target file is replaced.
        if (!DecodePatternFile(bytes, written, reason)) {
            reason = "转换成的图案文件无法再打开：" + reason;
        } else if (!files::ReplaceFile(patternPath, bytes)) {
            // The save's own failure is the last to set errno.
            const std::error_code cause(errno, std::generic_category());
            reason = FileFailureLine("图案文件无法写入：", patternPath, cause);
        }
    }
    if (!reason.empty()) {
        if (error) {
            *error = reason;
        }
        // The return is 0 on failure, with the reason given only when error is non-null, and 1 on
        // success.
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
        reason = "无法打开";
    } else if (DecodePatternFile(bytes, content, reason) &&
               !files::ReplaceFile(textPath, FormatTextPattern(content, labelFields))) {
        reason = "无法写入文本文件 " + textPath.string();
    }
    if (!reason.empty()) {
        // Every reason is prefixed with the pattern file's path.
        if (error) {
            *error = "图案文件 " + patternPath.string() + "：" + reason;
        }
        return 0;
    }
    return 1;
}

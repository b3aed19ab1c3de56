#include "kerfpilot/editor/cuttinglistrows.h"

#include <algorithm>
#include <cerrno>

#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr char kEmptyField[] = "NONE";

constexpr char kControlCharacters[] = "含有控制字符";
constexpr char kNotUtf8[] = "含有无法识别的字符（清单为UTF-8编码）";
constexpr char kNotGbk[] = "含有无法识别的字符（清单为GBK编码）";
constexpr char kUtf8InGbk[] = "为UTF-8编码，与清单的GBK编码不同";

// A text list has no control bytes but tab and the line ends; a file of another kind (a
// spreadsheet, a picture, a program) has them throughout. Most such files have them in their
// first line already; for the rest, whose first line names no columns, one in twenty of the first
// 64 KiB tells. A list's rows are judged one by one, so that a left file, which may hold nothing
// but rows with control bytes, reads back as a list.
constexpr std::size_t kBinarySample = 64 * 1024;
constexpr std::size_t kBinaryShare = 20;

bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
}

bool MostlyControlBytes(std::string_view bytes) {
    const std::string_view sample = bytes.substr(0, kBinarySample);
    const auto controls =
        static_cast<std::size_t>(std::count_if(sample.begin(), sample.end(), IsControlByte));
    return controls * kBinaryShare > sample.size();
}

// Why a line's bytes are no text of the list's code page, or empty when they are.
std::string_view WhyUnreadable(std::string_view line, std::string_view decoded, int codePage) {
    if (std::any_of(line.begin(), line.end(), IsControlByte)) {
        return kControlCharacters;
    }
    // The decoder gives U+FFFD for bytes it cannot read; GBK has no such character, and in UTF-8
    // it only stands where an earlier conversion has already lost the text.
    if (decoded.find(kReplacementCharacter) != std::string_view::npos) {
        return codePage == text::kCodePageUtf8 ? kNotUtf8 : kNotGbk;
    }
    if (codePage == text::kCodePageUtf8) {
        return {};
    }
    // A line of a GBK list that reads as UTF-8 by the list's own rule was written as UTF-8: in
    // GBK its Chinese would come out as other characters.
    return text::DetectUtf8OrAnsi(line) == text::kCodePageUtf8 ? kUtf8InGbk : std::string_view();
}

struct ListLine {
    std::string_view Bytes;
    std::string_view End;  // "\r\n", "\n", "\r", or empty at the end of the file
};

// The line at pos, which moves past its end.
ListLine NextLine(std::string_view bytes, std::size_t& pos) {
    const std::size_t start = pos;
    const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
    std::size_t endLength = 0;
    if (end < bytes.size()) {
        endLength = bytes.substr(end, 2) == "\r\n" ? 2 : 1;
    }
    pos = end + endLength;
    return {bytes.substr(start, end - start), bytes.substr(end, endLength)};
}

// A left file follows its header with an empty line, then the rows left, which may all hold
// control bytes: its rows are judged one by one, whatever share of them is control bytes.
bool StartsLeftRows(std::string_view bytes, std::size_t afterHeader) {
    const ListLine next = NextLine(bytes, afterHeader);
    return next.Bytes.empty() && !next.End.empty();
}

bool IsAscii(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The list's code page is its header's, where the header holds any non-ASCII text; a header of
// ASCII alone leaves it to most of the rows that hold some. So one row saved in another encoding
// is left with its reason instead of turning the whole list, header and all, unreadable.
int ListCodePage(std::string_view bytes) {
    int utf8Rows = 0;
    int ansiRows = 0;
    bool header = true;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::string_view line = NextLine(bytes, pos).Bytes;
        if (IsAscii(line)) {
            header = header && text::Trim(line).empty();
            continue;
        }
        const int codePage = text::DetectUtf8OrAnsi(line);
        if (header) {
            return codePage;
        }
        ++(codePage == text::kCodePageUtf8 ? utf8Rows : ansiRows);
    }
    return utf8Rows > ansiRows ? text::kCodePageUtf8 : text::kCodePageAnsi;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text of a quoted field from just after its opening quote; pos ends after the closing
// quote, or at the end when there is none.
std::string TakeQuoted(std::string_view line, std::size_t& pos, bool& closed) {
    std::string field;
    closed = false;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c != '"') {
            field += c;
        } else if (pos < line.size() && line[pos] == '"') {
            field += '"';
            ++pos;
        } else {
            closed = true;
            break;
        }
    }
    return field;
}

}  // namespace

std::optional<CuttingListText> ReadCuttingList(const std::filesystem::path& path,
                                               std::error_code* error) {
    std::error_code why;
    std::string bytes;
    if (!std::filesystem::is_regular_file(path, why)) {
        if (error) {
            *error = why ? why : std::make_error_code(std::errc::is_a_directory);
        }
        return std::nullopt;
    }
    if (!files::ReadWholeFile(path, bytes)) {
        if (error) {
            error->assign(errno, std::generic_category());
        }
        return std::nullopt;
    }
    return ParseCuttingList(bytes);
}

CuttingListText ParseCuttingList(std::string_view bytes) {
    CuttingListText list;
    if (bytes.starts_with(kUtf16LittleEndianMark) || bytes.starts_with(kUtf16BigEndianMark)) {
        list.Refusal = ListRefusal::Utf16;
        return list;
    }
    list.ByteOrderMark = bytes.starts_with(kByteOrderMark);
    if (list.ByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    list.CodePage = list.ByteOrderMark ? text::kCodePageUtf8 : ListCodePage(bytes);
    std::size_t pos = 0;
    int number = 0;
    while (pos < bytes.size()) {
        const ListLine line = NextLine(bytes, pos);
        if (++number == 1 && !line.End.empty()) {
            list.LineEnd = line.End;
        }
        const std::string decoded = text::CodePageToUtf8(line.Bytes, list.CodePage);
        const std::string_view trimmed = text::Trim(decoded);
        if (trimmed.empty()) {
            continue;
        }
        const std::string_view unreadable = WhyUnreadable(line.Bytes, decoded, list.CodePage);
        if (list.Header.empty()) {
            if (!unreadable.empty()) {
                list.Refusal = unreadable == kControlCharacters ? ListRefusal::Binary
                                                                : ListRefusal::UnreadableHeader;
                return list;
            }
            if (trimmed.find(',') == std::string_view::npos && MostlyControlBytes(bytes) &&
                !StartsLeftRows(bytes, pos)) {
                list.Refusal = ListRefusal::Binary;
                return list;
            }
            list.Header = trimmed;
            list.HeaderBytes = line.Bytes;
            continue;
        }
        list.Rows.push_back({number, std::string(trimmed), std::string(line.Bytes),
                             text::Utf16Length(decoded) > kMaxListLineUnits, unreadable});
    }
    return list;
}

ListRowFields SplitListRow(std::string_view line, bool trimFields) {
    ListRowFields row;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ',') {
            row.Fields.emplace_back(kEmptyField);
            row.Spans.emplace_back(pos, pos);
            ++pos;
            continue;
        }
        std::size_t start = pos;
        while (start < line.size() && IsBlank(line[start])) {
            ++start;
        }
        std::string field;
        if (start < line.size() && line[start] == '"') {
            pos = start + 1;
            bool closed = false;
            field = TakeQuoted(line, pos, closed);
            if (!closed) {
                row.OpenQuote = true;
                row.Fields.push_back(std::move(field));
                row.Spans.emplace_back(start, line.size());
                break;
            }
        }
        // The whole unquoted field, or what follows the closing quote, up to the ','.
        const std::size_t end = std::min(line.find(',', pos), line.size());
        const std::string_view rest = line.substr(pos, end - pos);
        field += trimFields ? text::Trim(rest) : rest;
        row.Fields.push_back(std::move(field));
        const std::size_t last = line.substr(0, end).find_last_not_of(" \t");
        row.Spans.emplace_back(start, std::max(start, last + 1));
        pos = end == line.size() ? line.size() : end + 1;
    }
    return row;
}

std::string QuoteListField(std::string_view field) {
    if (field.find(',') == std::string_view::npos && !field.starts_with('"')) {
        return std::string(field);
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string ReplaceListField(std::string_view row, std::size_t index, std::string_view value) {
    const ListRowFields fields = SplitListRow(row, true);
    if (index >= fields.Spans.size()) {
        return std::string(row);
    }
    const auto [start, end] = fields.Spans[index];
    return std::string(row.substr(0, start)) + std::string(value) + std::string(row.substr(end));
}

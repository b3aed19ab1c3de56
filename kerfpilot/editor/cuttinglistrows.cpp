#include "kerfpilot/editor/cuttinglistrows.h"

#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kEmptyField[] = "NONE";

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

std::optional<CuttingListText> ReadCuttingList(const std::filesystem::path& path) {
    std::error_code error;
    std::string bytes;
    if (!std::filesystem::is_regular_file(path, error) || !files::ReadWholeFile(path, bytes)) {
        return std::nullopt;
    }
    return ParseCuttingList(bytes);
}

CuttingListText ParseCuttingList(std::string_view bytes) {
    CuttingListText list;
    list.ByteOrderMark = bytes.starts_with(kByteOrderMark);
    if (list.ByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    list.CodePage = list.ByteOrderMark ? text::kCodePageUtf8 : text::DetectUtf8OrAnsi(bytes);
    const auto firstEnd = bytes.find('\n');
    if (firstEnd != std::string_view::npos && firstEnd > 0 && bytes[firstEnd - 1] == '\r') {
        list.LineEnd = "\r\n";
    }
    text::LineReader lines(bytes);
    int number = 0;
    while (const auto raw = lines.Next()) {
        ++number;
        const std::string decoded = text::CodePageToUtf8(*raw, list.CodePage);
        const std::string_view trimmed = text::Trim(decoded);
        if (trimmed.empty()) {
            continue;
        }
        if (list.Header.empty()) {
            list.Header = trimmed;
            list.HeaderBytes = *raw;
            continue;
        }
        list.Rows.push_back(
            {number, std::string(trimmed), text::Utf16Length(decoded) > kMaxListLineUnits});
    }
    return list;
}

ListRowFields SplitListRow(std::string_view line, bool trimFields) {
    ListRowFields row;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ',') {
            row.Fields.emplace_back(kEmptyField);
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
                break;
            }
        }
        // The whole unquoted field, or what follows the closing quote, up to the ','.
        const auto comma = line.find(',', pos);
        const std::string_view rest = line.substr(pos, comma - pos);
        field += trimFields ? text::Trim(rest) : rest;
        row.Fields.push_back(std::move(field));
        pos = comma == std::string_view::npos ? line.size() : comma + 1;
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

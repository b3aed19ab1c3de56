#pragma once
// A cutting list as text: a CSV file whose first non-empty line names the columns and whose
// further lines are one kind of board each. Reading finds its encoding (UTF-8 with or without a
// byte-order mark, else GBK) and line end, so that the rows left over can be written back the
// same way; lines end in LF, CR LF or a lone CR. A row that does not read in the list's encoding
// is kept with the reason, never guessed at; a list that is no 8-bit text at all (UTF-16, a
// binary file) or whose header does not read is refused. Splitting takes a field in double quotes
// whole.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// Lines longer than this (UTF-16 units, without the line end) are no rows.
constexpr std::size_t kMaxListLineUnits = 4095;

struct CuttingListLine {
    int Number = 0;     // 1-based line of the file
    std::string Text;   // UTF-8, trimmed
    std::string Bytes;  // the line as the file holds it, without its line end
    bool TooLong = false;
    std::string_view Unreadable;  // why the line does not read in the list's encoding, or empty
};

// Why a list is not read at all.
enum class ListRefusal {
    None,
    Utf16,   // starts with a UTF-16 byte-order mark
    Binary,  // control bytes in the header, or throughout a file whose first line has no ','
    UnreadableHeader,  // the header does not read in the list's encoding
};

struct CuttingListText {
    ListRefusal Refusal = ListRefusal::None;
    int CodePage = 0;  // text::kCodePageUtf8 or text::kCodePageAnsi
    bool ByteOrderMark = false;
    std::string LineEnd = "\n";  // that of the first line: "\r\n", "\n" or "\r"
    std::string HeaderBytes;     // the header as the file holds it, without mark or line end
    std::string Header;          // UTF-8, trimmed; empty when the file has no text
    std::vector<CuttingListLine> Rows;
};

// The file's lines; empty lines are dropped. Nullopt, with why in error, when it cannot be read.
std::optional<CuttingListText> ReadCuttingList(const std::filesystem::path& path,
                                               std::error_code* error = nullptr);
CuttingListText ParseCuttingList(std::string_view bytes);

struct ListRowFields {
    std::vector<std::string> Fields;
    // Where each field stands in the line: from its first to past its last non-blank character
    // (its quotes included).
    std::vector<std::pair<std::size_t, std::size_t>> Spans;
    bool OpenQuote = false;  // a quoted field runs to the end of the line
};

// Splits at ','. A ',' where a field starts gives the field "NONE"; a ',' at the end gives no
// further field. A field whose first non-blank character is '"' runs to the closing quote, its
// commas included ("" inside is one quote); a quote anywhere else is a plain character. Fields
// of the header keep their white space; those of rows are trimmed (a quoted text is kept whole).
ListRowFields SplitListRow(std::string_view line, bool trimFields);

// A field as a row of the list writes it: in quotes when it holds a ',' or begins with a quote.
std::string QuoteListField(std::string_view field);

// The row with one field's text replaced and every other byte kept (the line may be in GBK, whose
// characters never hold a ',' or a quote byte); the row as it is when it has no such field.
std::string ReplaceListField(std::string_view row, std::size_t index, std::string_view value);

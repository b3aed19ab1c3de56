/*
 * Keeps the console text as UTF-32, so that positions count characters, and converts through
 * UTF-16 to and from UTF-8 at the edges. Every append goes through Append, which trims the record
 * to kKeptLines and parks the caret at the end. Each answer ends with a fresh prompt and bumps
 * answerCount_, which EndSubmission compares against. The input is whatever the last line holds
 * after the prompt's length. Each keyboard edit, cut and outside edit checks the selection against
 * InputStart before touching text_. The history is a fixed ring of strings with a write slot, a
 * fill count and a browse slot.
 */
#include "kerfpilot/editor/consolebuffer.h"

#include <algorithm>

#include "platform/text/encoding.h"

namespace {

std::u32string ToUtf32(std::string_view utf8) {
    const std::u16string units = text::Utf8ToUtf16(utf8);
    std::u32string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A high surrogate followed by a low one joins into one code point, so 0xD800 0xDC00 gives
        // 0x10000. An unpaired unit is kept as it stands.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            out +=
                static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            out += unit;
        }
    }
    return out;
}

std::string ToUtf8(std::u32string_view text) {
    std::u16string units;
    for (const char32_t c : text) {
        // Code points from 0x10000 up are split back into a surrogate pair; 0x10000 gives 0xD800
        // 0xDC00.
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    return text::Utf16ToUtf8(units);
}

char32_t UpperLetter(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

std::u32string ReplaceAll(std::u32string text, std::u32string_view from, std::u32string_view to) {
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again.
    for (std::size_t i = text.find(from); i != std::u32string::npos;
         i = text.find(from, i + to.size())) {
        text.replace(i, from.size(), to);
    }
    return text;
}

// Line breaks as the console holds them.
std::u32string ConsoleLines(std::string_view utf8) {
    // \r\n is replaced before a lone \r, so a CR LF pair becomes one '\n' rather than two.
    return ReplaceAll(ReplaceAll(ToUtf32(utf8), U"\r\n", U"\n"), U"\r", U"\n");
}

}  // namespace

std::string ExpandLineEscapes(std::string_view format) {
    // Built forwards rather than replaced in place: gcc 12 warns falsely on string::replace here.
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        // substr clamps at the end, so a trailing lone backslash is copied as it is.
        if (format.substr(i, 2) == "\\n") {
            out += '\n';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

void ConsoleBuffer::SetPrompt(std::string_view prompt) {
    prompt_ = ToUtf32(prompt);
    Append(prompt_);
}

void ConsoleBuffer::SetHistorySize(int n) {
    // Resizing empties every entry and resets the write, browse and fill slots. A negative size
    // gives an empty ring, which StoreHistory then ignores.
    history_.assign(std::max(n, 0), std::string());
    writePosition_ = browsePosition_ = storedCount_ = 0;
}

std::string ConsoleBuffer::TextUtf8() const {
    return ToUtf8(text_);
}

void ConsoleBuffer::Select(std::size_t from, std::size_t to) {
    selection_ = {std::min(from, text_.size()), std::min(to, text_.size())};
}

std::size_t ConsoleBuffer::LastLineStart() const {
    const std::size_t lineFeed = text_.rfind(U'\n');
    return lineFeed == std::u32string::npos ? 0 : lineFeed + 1;
}

std::size_t ConsoleBuffer::InputStart() const {
    const std::size_t lineStart = LastLineStart();
    // The prompt's length is capped by what the last line holds, so a last line shorter than the
    // prompt puts the input start at the end of the text.
    return lineStart + std::min(prompt_.size(), text_.size() - lineStart);
}

std::string ConsoleBuffer::Input() const {
    return ToUtf8(std::u32string_view(text_).substr(InputStart()));
}

bool ConsoleBuffer::SelectionInInput() const {
    // The lower end decides, since From may lie after To.
    return std::min(selection_.From, selection_.To) >= InputStart();
}

void ConsoleBuffer::Append(std::u32string_view text) {
    text_ += text;
    DropOldLines();
    Select(text_.size(), text_.size());
}

void ConsoleBuffer::DropOldLines() {
    // N line feeds make N + 1 lines. With 1002 lines, the cut lands just after the second line
    // feed.
    const auto lines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), U'\n')) + 1;
    if (lines <= kKeptLines) {
        return;
    }
    std::size_t cut = 0;
    for (std::size_t dropped = 0; dropped < lines - kKeptLines; ++dropped) {
        cut = text_.find(U'\n', cut) + 1;
    }
    text_.erase(0, cut);
    // Selection ends that fall inside the dropped part move to 0.
    const auto shift = [cut](std::size_t position) { return position > cut ? position - cut : 0; };
    selection_ = {shift(selection_.From), shift(selection_.To)};
}

void ConsoleBuffer::EndWithPrompt(std::u32string_view answer) {
    std::u32string appended = U"\n";
    appended += answer;
    appended += U"\n";
    appended += prompt_;
    Append(appended);
    ++answerCount_;
}

int ConsoleBuffer::PrintMessage(std::string_view format, std::string_view builtInFormat,
                                const std::vector<FormatArg>& args) {
    const std::u32string answer = ConsoleLines(
        FormatMessage(ExpandLineEscapes(format), ExpandLineEscapes(builtInFormat), args));
    EndWithPrompt(answer);
    // The count is of UTF-32 characters, taken after the line breaks were normalised.
    return static_cast<int>(answer.size());
}

int ConsoleBuffer::PrintMessage(std::string_view formatted) {
    const std::u32string answer = ReplaceAll(ConsoleLines(formatted), U"%%", U"%");
    EndWithPrompt(answer);
    return static_cast<int>(answer.size());
}

void ConsoleBuffer::PrintLine(std::string_view line) {
    EndWithPrompt(ConsoleLines(line));
}

void ConsoleBuffer::ReplaceFromInputStart(std::u32string_view input) {
    text_.replace(InputStart(), std::u32string::npos, input);
}

void ConsoleBuffer::SetInput(std::string_view input) {
    const std::u32string typed = ToUtf32(input);
    ReplaceFromInputStart(typed);
    // The argument starts after the first space, or at the first digit when a digit comes before
    // any space. "L100" and "L 100" both select "100"; "S" selects nothing and leaves the caret at
    // the end.
    std::size_t argument = typed.find_first_of(U" 0123456789");
    if (argument == std::u32string::npos) {
        argument = typed.size();
    } else if (typed[argument] == U' ') {
        ++argument;
    }
    Select(InputStart() + argument, text_.size());
}

void ConsoleBuffer::ReplaceInput(std::string_view input) {
    ReplaceFromInputStart(ToUtf32(input));
    Select(InputStart(), text_.size());
}

std::optional<std::string> ConsoleBuffer::TakeSubmission() {
    Select(text_.size(), text_.size());
    // Only a last line with no prompt and no input sends nothing. A line holding just the prompt
    // sends an empty input.
    if (LastLineStart() == text_.size()) {
        return std::nullopt;
    }
    return Input();
}

void ConsoleBuffer::EndSubmission(std::string_view input, std::size_t answersBefore) {
    // Nothing changes for an empty input, or for a command that printed an answer, since that
    // answer already added a fresh prompt.
    if (input.empty() || answerCount_ != answersBefore) {
        return;
    }
    // The line is set back to the sent input before a line break closes it and a new prompt
    // follows.
    ReplaceFromInputStart(ToUtf32(input));
    std::u32string freshLine = U"\n";
    freshLine += prompt_;
    Append(freshLine);
}

void ConsoleBuffer::StoreHistory(const std::string& input) {
    const int size = static_cast<int>(history_.size());
    if (size == 0) {
        return;
    }
    // Until the ring is full, entries fill slots 0, 1, 2 and so on. After that, writePosition_
    // cycles over the slots and overwrites the oldest. browsePosition_ is set to the entry just
    // stored, so the next Up shows it first.
    if (storedCount_ < size) {
        history_[storedCount_] = input;
        browsePosition_ = storedCount_++;
        return;
    }
    history_[writePosition_] = input;
    browsePosition_ = writePosition_++;
    if (writePosition_ >= storedCount_) {
        writePosition_ = 0;
    }
}

void ConsoleBuffer::Show(int slot) {
    ReplaceInput(history_[slot]);
}

bool ConsoleBuffer::HistoryUp() {
    if (storedCount_ == 0) {
        return false;
    }
    // Up shows the slot and then steps back. Once it passes slot 0, the next Up starts again at
    // the highest filled slot.
    if (browsePosition_ < 0) {
        browsePosition_ = storedCount_ - 1;
    }
    Show(browsePosition_--);
    return true;
}

bool ConsoleBuffer::HistoryDown() {
    if (storedCount_ == 0) {
        return false;
    }
    // Past the oldest entry Down starts again at the newest, as Up does.
    if (browsePosition_ < 0) {
        browsePosition_ = storedCount_ - 1;
    }
    // Down shows the slot and then steps forward, wrapping past the highest filled slot to 0.
    Show(browsePosition_++);
    if (browsePosition_ >= storedCount_) {
        browsePosition_ = 0;
    }
    return true;
}

void ConsoleBuffer::TypeCharacter(char32_t character) {
    // Control characters and DEL are dropped, which also keeps line breaks out of the input.
    if (character < U' ' || character == 0x7F) {
        return;
    }
    // A selection that reaches into the record or the prompt falls back to a caret at the end, so
    // typing always lands in the input.
    if (!SelectionInInput()) {
        Select(text_.size(), text_.size());
    }
    const auto [from, to] = std::minmax(selection_.From, selection_.To);
    text_.replace(from, to - from, 1, UpperLetter(character));
    Select(from + 1, from + 1);
}

bool ConsoleBuffer::Backspace() {
    const auto [from, to] = std::minmax(selection_.From, selection_.To);
    // The caret must stand after the prompt; at the prompt's end there is nothing to take.
    if (!SelectionInInput() || to <= InputStart()) {
        return false;
    }
    // With no selection, the one character before the caret is erased. The check above requires to
    // > InputStart, so this never reaches into the prompt.
    const std::size_t start = from == to ? from - 1 : from;
    text_.erase(start, to - start);
    Select(start, start);
    return true;
}

bool ConsoleBuffer::DeleteForward() {
    const auto [from, to] = std::minmax(selection_.From, selection_.To);
    // A lone caret at the very end has nothing after it to delete.
    if (!SelectionInInput() || to <= InputStart() || (from == to && to == text_.size())) {
        return false;
    }
    text_.erase(from, from == to ? 1 : to - from);
    Select(from, from);
    return true;
}

std::optional<std::string> ConsoleBuffer::Cut() {
    const auto [from, to] = std::minmax(selection_.From, selection_.To);
    if (!SelectionInInput() || from == to) {
        return std::nullopt;
    }
    std::string cut = ToUtf8(std::u32string_view(text_).substr(from, to - from));
    text_.erase(from, to - from);
    Select(from, from);
    return cut;
}

void ConsoleBuffer::KeepCaretOutOfPrompt() {
    const std::size_t lastLine = LastLineStart();
    const std::size_t inputStart = InputStart();
    const auto inPrompt = [&](std::size_t p) { return p >= lastLine && p < inputStart; };
    // The start of a selection (or the caret) moves; the far end stays.
    std::size_t& start = selection_.From <= selection_.To ? selection_.From : selection_.To;
    if (!inPrompt(start)) {
        return;
    }
    // A lone caret in the prompt moves both of its ends to the input start.
    if (selection_.From == selection_.To) {
        selection_.To = inputStart;
    }
    start = inputStart;
}

bool ConsoleBuffer::AcceptEdit(const std::u32string& edited) {
    const std::size_t inputStart = InputStart();
    // The edit must leave everything before the input start exactly as it was; otherwise it
    // touched the record or the prompt.
    if (edited.size() < inputStart || edited.compare(0, inputStart, text_, 0, inputStart) != 0) {
        return false;
    }
    std::u32string input = edited.substr(inputStart);
    // A line break would start a new line and shift the input start, so the edit is refused whole.
    if (input.find_first_of(U"\r\n") != std::u32string::npos) {
        return false;
    }
    std::transform(input.begin(), input.end(), input.begin(), UpperLetter);
    text_.replace(inputStart, std::u32string::npos, input);
    // The selection is clamped again, since the new input may be shorter than the old one.
    Select(selection_.From, selection_.To);
    return true;
}

#pragma once
// The text of the command console: the record of earlier commands and answers, and a last line
// that holds the prompt followed by the operator's input. Everything that edits the console goes
// through here, so that nothing but the input after the prompt ever changes by the keyboard or
// the mouse. Positions count characters; lines end with '\n'.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/messageformat.h"

class ConsoleBuffer {
public:
    // The record keeps this many lines; older ones are dropped from the top.
    static constexpr std::size_t kKeptLines = 1000;

    struct Selection {
        std::size_t From = 0;
        std::size_t To = 0;  // the caret
    };

    // Stores the prompt and appends it, so that the console shows an input line.
    void SetPrompt(std::string_view prompt);
    // A ring of n empty entries.
    void SetHistorySize(int n);

    const std::u32string& Text() const { return text_; }
    std::string TextUtf8() const;
    Selection GetSelection() const { return selection_; }
    // Clamped to the text; From may lie after To.
    void Select(std::size_t from, std::size_t to);

    // A formatted answer on a line of its own, then a fresh prompt. The format is checked against
    // the built-in one and its "\n" escapes become line breaks. The number of characters
    // formatted.
    int PrintMessage(std::string_view format, std::string_view builtInFormat,
                     const std::vector<FormatArg>& args);
    // An answer its caller formatted: "%%" becomes "%", nothing else is read as a format.
    int PrintMessage(std::string_view formatted);
    // A plain answer on a line of its own, then a fresh prompt.
    void PrintLine(std::string_view line);

    // The input replaced by the text with its argument part selected (after the command word and
    // a space, or from the first digit).
    void SetInput(std::string_view input);
    // The input replaced by the text, all of it selected.
    void ReplaceInput(std::string_view input);
    // The last line after the prompt's length.
    std::string Input() const;

    // Enter: the caret goes to the end; the input to send, none when the last line is empty.
    std::optional<std::string> TakeSubmission();
    // Answers printed so far; a submission compares it before and after its command.
    std::size_t AnswerCount() const { return answerCount_; }
    // After the command ran: when it printed no answer since answersBefore, its line stays in
    // the record as it was sent and a fresh, empty prompt follows, so that nothing typed next
    // joins it.
    void EndSubmission(std::string_view input, std::size_t answersBefore);
    // After the command ran: the submitted input goes into the history ring.
    void StoreHistory(const std::string& input);
    // Up and Down recall earlier inputs; false when the ring holds none.
    bool HistoryUp();
    bool HistoryDown();
    const std::vector<std::string>& History() const { return history_; }

    // A typed character: a letter goes in upper case; the input takes it at the selection, or at
    // the end when the selection reaches outside the input. Line breaks are not typed.
    void TypeCharacter(char32_t character);
    // Backspace and Delete: false when they would reach outside the input.
    bool Backspace();
    bool DeleteForward();
    // Cut: the selected text when the selection lies in the input (it is removed), else nothing.
    std::optional<std::string> Cut();
    // After the caret moved: a selection start or caret within the last line's prompt goes to
    // the prompt's end.
    void KeepCaretOutOfPrompt();
    // An edit made elsewhere (the mouse, a drop): taken when it changed only the input and left
    // it one line, with its letters upper-cased; false when refused and the text stays as it was.
    bool AcceptEdit(const std::u32string& edited);

    // The first character of the input.
    std::size_t InputStart() const;

private:
    std::size_t LastLineStart() const;
    bool SelectionInInput() const;
    void Append(std::u32string_view text);
    void ReplaceFromInputStart(std::u32string_view input);
    void EndWithPrompt(std::u32string_view answer);
    void DropOldLines();
    void Show(int slot);

    std::u32string text_;
    std::u32string prompt_;
    Selection selection_;
    std::vector<std::string> history_;
    int writePosition_ = 0;
    int browsePosition_ = 0;
    int storedCount_ = 0;
    std::size_t answerCount_ = 0;
};

// "\n" written as two characters in a language file's format, as a line break.
std::string ExpandLineEscapes(std::string_view format);

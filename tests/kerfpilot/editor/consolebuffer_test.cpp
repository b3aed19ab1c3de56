// The console's text: what output, Enter, the history keys and editing do to it.

#include "kerfpilot/editor/consolebuffer.h"

#include <gtest/gtest.h>

namespace {

constexpr char kPrompt[] = "命令: ";

class Console : public testing::Test {
protected:
    void SetUp() override {
        // The history holds 20 lines, as the ring test relies on.
        console.SetHistorySize(20);
        console.SetPrompt(kPrompt);
    }
    void Type(std::u32string_view keys) {
        for (const char32_t key : keys) {
            console.TypeCharacter(key);
        }
    }
    // Every submission is stored in the history and answered with "ok". The record therefore goes
    // prompt, line, answer, then a new prompt.
    std::string Submit(std::u32string_view keys) {
        Type(keys);
        const auto sent = console.TakeSubmission();
        EXPECT_TRUE(sent);
        console.StoreHistory(*sent);
        // The interpreter answers on a line of its own.
        console.PrintLine("ok");
        return *sent;
    }
    // The length is counted in char32_t units, the same units the selection positions use.
    std::size_t End() const { return console.Text().size(); }

    ConsoleBuffer console;
};

TEST_F(Console, TypedLettersGoInUpperCaseAndEnterSendsTheInput) {
    // Typed letters are upper-cased, so "l 100" is sent as "L 100".
    EXPECT_EQ(Submit(U"l 100"), "L 100");
    EXPECT_EQ(console.TextUtf8(), "命令: L 100\nok\n命令: ");
    EXPECT_EQ(console.History()[0], "L 100");
    // An empty submission is still stored, as history entry 1.
    EXPECT_EQ(Submit(U""), "");
    EXPECT_EQ(console.History()[1], "");
}

// A command that prints nothing (CLR) leaves its line in the record as sent and an empty prompt,
// even when it emptied the input on its way.
TEST_F(Console, ACommandWithoutAnAnswerGetsAFreshPrompt) {
    Type(U"clr");
    const auto sent = console.TakeSubmission();
    ASSERT_TRUE(sent);
    // The answer count is taken before the command runs. EndSubmission adds a new prompt only when
    // no answer came since then.
    const std::size_t answers = console.AnswerCount();
    console.SetInput("");
    console.EndSubmission(*sent, answers);
    EXPECT_EQ(console.TextUtf8(), "命令: CLR\n命令: ");
    EXPECT_EQ(console.GetSelection().To, End());
    Type(U"add 1");
    EXPECT_EQ(console.Input(), "ADD 1");

    // An answered command and an empty line add no prompt.
    const std::size_t before = console.AnswerCount();
    console.PrintLine("ok");
    console.EndSubmission("ADD 1", before);
    // "ADD 1" got "ok", so it adds no prompt. The empty line, given the current count, adds none
    // either.
    console.EndSubmission("", console.AnswerCount());
    EXPECT_EQ(console.TextUtf8(), "命令: CLR\n命令: ADD 1\nok\n命令: ");
}

TEST_F(Console, AnEmptyLastLineSendsNothing) {
    ConsoleBuffer bare;
    // A buffer with no prompt and no input has no line to send.
    EXPECT_FALSE(bare.TakeSubmission());
}

TEST_F(Console, UpAndDownWalkTheRing) {
    for (const auto* line : {U"A", U"B", U"C"}) {
        Submit(line);
    }
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        // Up walks from the newest line to the oldest and then wraps: C, B, A, then C again.
        console.HistoryUp();
        shown.push_back(console.Input());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"C", "B", "A", "C"}));
    // Down right after a submission: the newest, then the oldest.
    Submit(U"D");
    // Down right after sending D shows D, the newest line, and the next Down wraps to A, the
    // oldest.
    console.HistoryDown();
    EXPECT_EQ(console.Input(), "D");
    console.HistoryDown();
    EXPECT_EQ(console.Input(), "A");
}

TEST_F(Console, DownPastTheOldestShowsTheNewest) {
    for (const auto* line : {U"A", U"B", U"C"}) {
        Submit(line);
    }
    console.HistoryUp();  // C
    console.HistoryUp();  // B
    console.HistoryUp();  // A: the browse position is now below 0
    console.HistoryDown();
    EXPECT_EQ(console.Input(), "C");
}

TEST_F(Console, TheTwentyFirstLineOverwritesTheFirst) {
    for (int i = 1; i <= 21; ++i) {
        Submit(std::u32string(U"L") + static_cast<char32_t>(U'A' + i - 1));
    }
    console.HistoryUp();
    EXPECT_EQ(console.Input(), "LU");  // the 21st
    for (int i = 20; i >= 2; --i) {
        console.HistoryUp();
        EXPECT_EQ(console.Input(), std::string("L") + static_cast<char>('A' + i - 1));
    }
    // After "LB" the walk wraps to "LU", because "LA" is gone.
    console.HistoryUp();
    EXPECT_EQ(console.Input(), "LU");
}

TEST_F(Console, EditingStaysAfterThePrompt) {
    console.Select(0, 0);
    // A character typed while the caret is in the prompt goes to the end of the input.
    console.TypeCharacter(U'x');  // typed into the prompt: goes to the end
    EXPECT_EQ(console.TextUtf8(), "命令: X");
    EXPECT_TRUE(console.Backspace());
    // The input is empty now, so neither key may reach the prompt.
    EXPECT_FALSE(console.Backspace());
    EXPECT_FALSE(console.DeleteForward());
    // A caret at 1 lies inside the prompt, so Backspace, DeleteForward and Cut all refuse.
    console.Select(1, 1);
    EXPECT_FALSE(console.Backspace());
    EXPECT_FALSE(console.DeleteForward());
    EXPECT_FALSE(console.Cut());
    console.Select(1, 1);
    console.KeepCaretOutOfPrompt();
    EXPECT_EQ(console.GetSelection().To, End());
    EXPECT_EQ(console.TextUtf8(), "命令: ");
}

TEST_F(Console, AnEditElsewhereIsTakenOnlyWhenItChangedTheInput) {
    Type(U"d");
    console.PrintLine("done");
    const std::u32string before = console.Text();
    // A middle-click paste into the record.
    std::u32string intoRecord = before;
    // Position 2 lies inside the record, so the edit changes nothing in the input and is refused.
    intoRecord.insert(2, U"zz");
    EXPECT_FALSE(console.AcceptEdit(intoRecord));
    EXPECT_EQ(console.Text(), before);
    // A line break in the new input is refused, while plain text is taken and upper-cased.
    EXPECT_FALSE(console.AcceptEdit(before + U"a\nb"));
    EXPECT_TRUE(console.AcceptEdit(before + U"m 5"));
    EXPECT_EQ(console.Input(), "M 5");
}

TEST_F(Console, PrintMessageFormatsAndBreaksLinesOnlyInItsFormat) {
    // The escaped "\n" in the format becomes a line break, and the message starts on a line below
    // the prompt.
    console.PrintMessage("a\\nb", "a\\nb", {});
    EXPECT_EQ(console.TextUtf8(), "命令: \na\nb\n命令: ");
    ConsoleBuffer paths;
    paths.SetPrompt(">");
    // A backslash in an argument is kept as it stands, and the prompt follows on the next line.
    paths.PrintMessage("%s 打开失败", "%s 打开失败", {std::string_view("C:\\new\\p1")});
    EXPECT_EQ(paths.TextUtf8(), ">\nC:\\new\\p1 打开失败\n>");
    ConsoleBuffer formatted;
    // With a single argument, "%%" becomes "%" but "\n" stays literal text.
    formatted.PrintMessage("利用率:85.3%% a\\nb");
    EXPECT_EQ(formatted.TextUtf8(), "\n利用率:85.3% a\\nb\n");
    ConsoleBuffer wrongFormat;
    // The output follows the second format, "%d 块", so the value 3 is written as "3 块".
    wrongFormat.PrintMessage("%s", "%d 块", {3LL});
    EXPECT_EQ(wrongFormat.TextUtf8(), "\n3 块\n");
}

TEST_F(Console, SetInputSelectsTheArgumentPart) {
    // The selection covers the arguments after the command word: "600.0 400.0" is 11 characters.
    console.SetInput("MENCODE 600.0 400.0");
    const auto selection = console.GetSelection();
    EXPECT_EQ(End() - selection.From, std::string_view("600.0 400.0").size());
    EXPECT_EQ(selection.To, End());
    console.SetInput("UNDO");
    EXPECT_EQ(console.GetSelection().From, End());
    // Without a space, the part after the letter, "100", is selected.
    console.SetInput("L100");
    EXPECT_EQ(End() - console.GetSelection().From, 3u);
}

TEST_F(Console, OnlyTheLastThousandLinesAreKept) {
    // Of the 1200 lines printed, 1000 are kept, counting the prompt line. The input stays empty
    // and the caret stays at the end.
    for (int i = 0; i < 1200; ++i) {
        console.PrintLine("x");
    }
    const std::u32string& text = console.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), U'\n') + 1, 1000);
    EXPECT_EQ(console.Input(), "");
    EXPECT_EQ(console.GetSelection().To, End());
}

}  // namespace

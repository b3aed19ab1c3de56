// S7200Sim as the instructor runs it: its arguments and its commands.

#include <gtest/gtest.h>

#include "tests/support/childprocess.h"
#include "tests/support/s7200simprocess.h"
#include "tests/support/s7testplc.h"
#include "tests/support/tempappfolder.h"

namespace {

using namespace std::chrono_literals;

TEST(S7200SimProgram, BadArgumentsAreNamedWithExitCodeTwo) {
    TempAppFolder folder;
    // The folder named "missing" is never created, so the record file given as an argument cannot
    // be opened.
    const std::string recordWithoutFolder = (folder.Path() / "missing" / "record.txt").string();
    // Each list is expected to make the program exit with 2 and point to its help. The cases
    // include ports outside 1 to 65535, a number with trailing text, a negative stroke and a
    // missing value.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--port", "0"},
                                                      {"--port", "65536"},
                                                      {"--port", "1x"},
                                                      {"--stroke", "-1"},
                                                      {"--record"},
                                                      {"--record", recordWithoutFolder},
                                                      {"--colour", "red"}}) {
        // Each run truncates err.txt, so ErrorOutput holds only this run's text.
        ChildProgram program(S7200SimProgram(), arguments, {}, folder.Path() / "err.txt");
        // A timeout yields nullopt, which never equals 2, so a program that hangs fails here too.
        EXPECT_EQ(program.WaitForEnd(5s), 2) << arguments[0];
        EXPECT_NE(program.ErrorOutput().find("S7200Sim --help"), std::string::npos);
    }
    ChildProgram help(S7200SimProgram(), {"--help"}, {}, folder.Path() / "err.txt");
    EXPECT_EQ(help.WaitForEnd(5s), 0);
}

TEST(S7200SimProgram, AnswersTheInstructorsCommands) {
    S7200SimProcess sim(s7test::FreePort(), 0);
    ASSERT_TRUE(sim.Serving());
    EXPECT_EQ(sim.Command("fault 3"), "ok");
    EXPECT_EQ(sim.Command("get VW0"), "3");
    EXPECT_EQ(sim.Command("fault 0"), "ok");
    EXPECT_EQ(sim.Command("get VW0"), "0");
    EXPECT_EQ(sim.Command("set VD444 4.8"), "ok");
    // 4.8 stored as a float reads back as the nearest float value, printed as 4.80000019.
    EXPECT_EQ(sim.Command("get VD444"), "4.80000019");
    EXPECT_EQ(sim.Command("set M30.7 1"), "ok");
    // M30.7 is bit 7 of marker byte 30, so setting it alone gives 2^7 = 128.
    EXPECT_EQ(sim.Command("get MB30"), "128");
    EXPECT_EQ(sim.Command("refuse VD444"), "ok");
    EXPECT_EQ(sim.Command("accept"), "ok");
    EXPECT_EQ(sim.Command("record"), "taken 0 cut 0");
    EXPECT_EQ(sim.Command("drop 0.5"), "ok");
    // A value of 70000 does not fit a 16-bit word, and bit 8 lies outside bits 0 to 7; each bad
    // command must answer with the "error: " prefix.
    for (const char* bad : {"fault -1", "set VW0 70000", "set M30.8 1", "get VD10238", "drop 0",
                            "refuse DB1", "jump"}) {
        EXPECT_TRUE(sim.Command(bad).starts_with("error: ")) << bad;
    }
    EXPECT_EQ(sim.Command("stop"), "ok");
}

}  // namespace

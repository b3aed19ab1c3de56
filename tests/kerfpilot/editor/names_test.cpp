// Default and unique names, typed names, and the deletion of a plan folder.

#include "kerfpilot/editor/names.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/tempappfolder.h"

namespace fs = std::filesystem;

namespace {

// The fixture gives each test a fresh temporary root, and Folders and Files put named entries in
// it to stand for existing plans and patterns.
class Names : public testing::Test {
protected:
    void Folders(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            fs::create_directories(root.Path() / name);
        }
    }
    void Files(std::initializer_list<std::string> names) {
        for (const auto& name : names) {
            // Each file gets one byte so that it exists as a regular file.
            std::ofstream(root.Path() / name) << "x";
        }
    }

    TempAppFolder root;
};

TEST_F(Names, NewPlanNames) {
    // The bare base is given unless a folder of that name exists, matched without case. A numbered
    // folder alone does not move it on, and neither does a file. With NEWPROJECT, NEWPROJECT1 and
    // newproject1 taken, the next name is NEWPROJECT2, and a missing root gives the bare base.
    EXPECT_EQ(MakeNewPlanName(root.Path()), "NEWPROJECT");
    Folders({"NEWPROJECT1"});
    EXPECT_EQ(MakeNewPlanName(root.Path()), "NEWPROJECT");
    Folders({"NEWPROJECT", "newproject1"});
    Files({"NEWPROJECT2"});  // a file is no plan
    EXPECT_EQ(MakeNewPlanName(root.Path()), "NEWPROJECT2");
    EXPECT_EQ(MakeNewPlanName(root.Path() / "missing"), "NEWPROJECT");
}

TEST_F(Names, NewPatternNames) {
    // Only files with an .ncp extension, in any case, count. A lone _002 leaves the bare base
    // free. Once the base is taken, numbers run from _001 to the first free one (_003 here), and
    // after _003 to _009 exist the next is _010, still three digits.
    Files({"NEWPATTERN_002.NCP"});
    EXPECT_EQ(MakeNewPatternName(root.Path()), "NEWPATTERN");
    Files({"NEWPATTERN.ncp", "NEWPATTERN_001.NCP"});
    EXPECT_EQ(MakeNewPatternName(root.Path()), "NEWPATTERN_003");
    for (int i = 3; i <= 9; ++i) {
        Files({"NEWPATTERN_00" + std::to_string(i) + ".NCP"});
    }
    EXPECT_EQ(MakeNewPatternName(root.Path()), "NEWPATTERN_010");
}

TEST_F(Names, UniquePatternNamesUpperCaseTheBase) {
    std::string base = "oak_H18";
    // The caller's base is upper-cased in place, and numbering starts at _001 even though the bare
    // name is free. When _001 to _099 are taken the number becomes _100.
    EXPECT_EQ(MakeUniquePatternName(root.Path(), base), "OAK_H18_001");
    EXPECT_EQ(base, "OAK_H18");
    for (int i = 1; i <= 99; ++i) {
        Files({"OAK_H18_" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".NCP"});
    }
    EXPECT_EQ(MakeUniquePatternName(root.Path(), base), "OAK_H18_100");
}

// Listed once, the names follow the folder as a fresh listing would while files are made: gaps
// filled, names taken in any case skipped, each base on its own; a name not made is given again.
TEST_F(Names, NamesListedOnceMatchAFreshListing) {
    // In this listing _002 and the lower-case _004 are taken. The .txt file does not take _005, a
    // folder does not take _006, and PINE_001 counts only for its own base.
    Files({"OAK_H18_002.NCP", "oak_h18_004.ncp", "OAK_H18_005.txt", "PINE_001.NCP"});
    Folders({"OAK_H18_006.NCP"});  // a folder takes no pattern name
    // The folder is listed once here. Each Next is checked against MakeUniquePatternName on the
    // real folder, so Made must account for every file created after the listing.
    UniquePatternNames names(root.Path());
    const char* bases[] = {"oak_H18", "oak_H18", "Pine", "oak_H18", "oak_H18", "oak_H18", "Pine"};
    for (const char* given : bases) {
        std::string fresh = given;
        const std::string expected = MakeUniquePatternName(root.Path(), fresh);
        std::string base = given;
        const std::string name = names.Next(base);
        EXPECT_EQ(name, expected);
        EXPECT_EQ(base, fresh);
        // _006 is never written, so the fifth and sixth oak requests both receive it, and so does
        // the request after the loop.
        if (name != "OAK_H18_006") {
            Files({name + ".NCP"});
            names.Made(name);
        }
    }
    std::string base = "oak_H18";
    EXPECT_EQ(names.Next(base), "OAK_H18_006");
}

// Empty and space-only names are refused, as are names with a slash or tab, "." and "..", and
// con.txt, LPT3.x and clock$.1. CON alone and CONSOLE pass, and so does non-Latin text.
TEST_F(Names, TypedNames) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"  P1  ", true},  {"", false},        {"   ", false},  {"con.txt", false},
                 {"LPT3.x", false}, {"a/b", false},     {"a\tb", false}, {"CON", true},
                 {"计划1", true},   {"a.b", true},      {".", false},    {"..", false},
                 {"CONSOLE", true}, {"clock$.1", false}};
    for (const auto& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(IsValidFileName(name), c.accepted) << c.name;
    }
    std::string trimmed = " P1 ";
    // The result is ignored; the call still trims its argument in place.
    IsValidFileName(trimmed);
    EXPECT_EQ(trimmed, "P1");
}

TEST_F(Names, CleanAndCompare) {
    std::string text = "a<b>:c\"|?*/\\";
    CleanFileName(text);
    EXPECT_EQ(text, "a_b__c______");
    std::string a = " Abc";
    std::string b = "aBC ";
    // SameName trims both arguments in place and compares them without case; the Chinese pair
    // matches once its trailing space is gone.
    EXPECT_TRUE(SameName(a, b));
    EXPECT_EQ(a, "Abc");
    EXPECT_EQ(b, "aBC");
    std::string chinese = "计划";
    std::string other = "计划 ";
    EXPECT_TRUE(SameName(chinese, other));
}

TEST_F(Names, ExistingPlansAndPatterns) {
    Folders({"Plan1"});
    Files({"p1.ncp"});
    std::string plan = " PLAN1 ";
    // The plan name is trimmed in place and matches the folder Plan1 without case. A plan must be
    // a folder, so the file p1.ncp is no plan.
    EXPECT_TRUE(PlanNameExists(root.Path(), plan));
    EXPECT_EQ(plan, "PLAN1");
    std::string file = "P1.NCP";
    EXPECT_FALSE(PlanNameExists(root.Path(), file));
    // PatternNameExists matches the file p1.ncp against P1.NCP, and also the folder Plan1 against
    // plan1.
    EXPECT_TRUE(PatternNameExists(root.Path(), file));
    std::string folder = "plan1";
    EXPECT_TRUE(PatternNameExists(root.Path(), folder));
}

TEST_F(Names, DeleteFolderRemovesLinksNotTheirTargets) {
    const fs::path plan = root.Path() / "PLAN";
    fs::create_directories(plan / "sub");
    std::ofstream(plan / "a.ncp") << "x";
    std::ofstream(plan / "sub" / "b.lab") << "x";
    const fs::path kept = root.Path() / "kept";
    fs::create_directories(kept);
    std::ofstream(kept / "c.ncp") << "x";
    // Both links point outside the plan. The links themselves are removed with the plan, and
    // kept/c.ncp must survive.
    fs::create_directory_symlink(kept, plan / "link");
    fs::create_symlink(kept / "c.ncp", plan / "file-link");
    // It returns 1 when the folder was removed and 0 for a path that does not exist.
    EXPECT_EQ(DeleteFolder(plan), 1);
    EXPECT_FALSE(fs::exists(plan));
    EXPECT_TRUE(fs::exists(kept / "c.ncp"));
    // A plan that is itself a link goes alone.
    fs::create_directory_symlink(kept, root.Path() / "linked-plan");
    EXPECT_EQ(DeleteFolder(root.Path() / "linked-plan"), 1);
    EXPECT_TRUE(fs::exists(kept / "c.ncp"));
    EXPECT_EQ(DeleteFolder(root.Path() / "missing"), 0);
}

// Counts the steps a deletion reports and stops it at one of them (0: never).
class StepsSeen : public WorkProgress {
public:
    // A stopAt of 0 never matches, because Steps is at least 1 after its increment, so that
    // instance lets the whole deletion run.
    explicit StepsSeen(int stopAt) : stopAt_(stopAt) {}
    // A false return asks the deletion to stop. Every report must carry text and have done no
    // greater than total.
    bool Update(long long done, long long total, std::string_view text) override {
        EXPECT_LE(done, total);
        EXPECT_FALSE(text.empty());
        Done = done;
        Total = total;
        // The report numbered stopAt_ returns false, so stopping at 10 gives exactly ten reports.
        return ++Steps != stopAt_;
    }
    int Steps = 0;
    long long Done = 0;
    long long Total = 0;

private:
    int stopAt_;
};

// A plan of many files tells its progress file by file; stopped, it keeps what is not yet
// deleted and says it was stopped.
TEST_F(Names, DeleteFolderReportsItsProgressAndStopsWhenAsked) {
    const fs::path plan = root.Path() / "PLAN";
    fs::create_directories(plan / "sub");
    for (int i = 0; i < 30; ++i) {
        std::ofstream(plan / ("p" + std::to_string(i) + ".ncp")) << "x";
    }
    std::ofstream(plan / "sub" / "b.lab") << "x";
    StepsSeen whole(0);
    // The first argument is the optional error code, which is left null here.
    EXPECT_EQ(DeleteFolder(plan, nullptr, &whole), 1);
    EXPECT_FALSE(fs::exists(plan));
    EXPECT_EQ(whole.Total, 32);  // 31 files and a folder
    EXPECT_EQ(whole.Done, whole.Total);

    fs::create_directories(plan);
    for (int i = 0; i < 30; ++i) {
        std::ofstream(plan / ("p" + std::to_string(i) + ".ncp")) << "x";
    }
    // Ten reports leave 20 of the 30 files, so each report stands for one file removed. A stopped
    // run returns 0 and sets operation_canceled.
    StepsSeen stopped(10);
    std::error_code why;
    EXPECT_EQ(DeleteFolder(plan, &why, &stopped), 0);
    EXPECT_EQ(why, std::errc::operation_canceled);
    EXPECT_EQ(stopped.Steps, 10);
    EXPECT_EQ(std::distance(fs::directory_iterator(plan), fs::directory_iterator()), 20);
}

}  // namespace

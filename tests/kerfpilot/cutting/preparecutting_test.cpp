/*
 * Tests the dialog model that proposes a run of groups to cut and checks it before cutting. The
 * model shows three group lists: the start group, the current group and a count of continuous
 * groups after the start. It also holds a sheets-per-load entry and the label print settings. List
 * texts and items are one-based, while StartGroup and CurrentGroup are zero-based. OK takes two
 * presses: the first only asks for confirmation, any edit or refusal resets this, and the second
 * validates and accepts.
 */
#include "kerfpilot/cutting/preparecutting.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/tempappfolder.h"

namespace {

using Items = std::vector<std::string>;

// Counts down when first is above last, so Range(11, 0) gives the twelve strings "11" to "0", and
// Range(3, 3) gives just "3".
Items Range(int first, int last) {
    Items items;
    for (int v = first; first <= last ? v <= last : v >= last; v += first <= last ? 1 : -1) {
        items.push_back(std::to_string(v));
    }
    return items;
}

class PrepareCutting : public ::testing::Test {
protected:
    // A twelve-group pattern whose whole run the caller hands over.
    explicit PrepareCutting(int groups = 12) {
        // The run starts at group 0 and continues over the other groups - 1 groups, so the whole
        // pattern is proposed; the last three numbers feed the sheet count, as
        // PrepareCuttingSheets shows.
        model_.SetCounters(groups, 0, 0, groups - 1, 10, 10, 5);
        // Set above the 5 sheets entered, so the most per load never cuts the load in these tests.
        model_.SetMostSheetsPerLoad(20);
        // The name given to Open comes back as the printer name of the print settings.
        model_.Open("Office");
    }

    OkOutcome Ok() { return model_.PressOk(entries_); }

    // Both presses; the outcome of the second.
    OkOutcome Confirm() {
        // ADD_FAILURE records the failure but still makes the second press, so the test goes on to
        // check its outcome.
        if (Ok() != OkOutcome::AskConfirmation) {
            ADD_FAILURE() << "the first press did not ask for confirmation";
        }
        return Ok();
    }

    // All three values are zero-based, so a start text of "5" is StartGroup 4.
    void ExpectRun(int start, int current, int continuous) {
        EXPECT_EQ(model_.StartGroup(), start);
        EXPECT_EQ(model_.CurrentGroup(), current);
        EXPECT_EQ(model_.ContinuousCount(), continuous);
    }

    const GroupListState& List(GroupList list) { return model_.List(list); }

    PrepareCuttingModel model_;
    PrepareCuttingEntries entries_{"5", PrintSettings::kLabelTextFiles, 1, 1, 0, 1};
};

TEST_F(PrepareCutting, ProposesTheWholePatternAndClosesOnTheSecondPress) {
    EXPECT_EQ(List(GroupList::Start).Text, "1");
    EXPECT_EQ(List(GroupList::Current).Text, "1");
    EXPECT_EQ(List(GroupList::Continuous).Text, "11");
    EXPECT_EQ(List(GroupList::Continuous).Items, Range(11, 0));

    EXPECT_EQ(Ok(), OkOutcome::AskConfirmation);
    EXPECT_EQ(model_.OkText(), "最终确认");
    EXPECT_EQ(model_.HintText(), "提示：请点击 [最终确认] 按钮即可按编组数据加工");
    EXPECT_EQ(Ok(), OkOutcome::Accepted);
    ExpectRun(0, 0, 11);
    EXPECT_EQ(model_.SheetsInLoad(), 5);
    EXPECT_EQ(model_.ContinueWithFollowing(), 1);
    PrintSettings settings;
    model_.GetPrintSettings(settings);
    EXPECT_EQ(settings.PrintMode, PrintSettings::kLabelTextFiles);
    EXPECT_EQ(settings.PrinterName, "Office");
}

// Start item 4 is group 5, which leaves 7 groups after it, so Continuous counts 7 to 0 and Current
// spans 5 to 12. Continuous item 4 of 7,6,5,4,3 is "3", which narrows Current to 5 to 8. Current
// item 2 is group 7, so the run is (4, 6, 3).
TEST_F(PrepareCutting, ChoosingAStartAndAContinuousCountNarrowsTheOtherLists) {
    model_.Choose(GroupList::Start, 4);
    EXPECT_EQ(List(GroupList::Continuous).Items, Range(7, 0));
    EXPECT_EQ(List(GroupList::Current).Items, Range(5, 12));
    model_.Choose(GroupList::Continuous, 4);
    EXPECT_EQ(List(GroupList::Continuous).Text, "3");
    EXPECT_EQ(List(GroupList::Current).Items, Range(5, 8));
    EXPECT_EQ(model_.HintText(), "提示：连续组数改变");
    model_.Choose(GroupList::Current, 2);
    EXPECT_EQ(Confirm(), OkOutcome::Accepted);
    ExpectRun(4, 6, 3);
}

// An exact match wins over a prefix, so typing "1" selects item 0, and the lists widen back to the
// whole pattern.
TEST_F(PrepareCutting, TypedTextsSelectTheExactItemOrGoBackToTheFirst) {
    // "1" names group 1, not the first item it begins ("10").
    model_.Choose(GroupList::Start, 6);
    model_.TypeInto(GroupList::Start, "1");
    EXPECT_EQ(List(GroupList::Start).Selection, 0);
    EXPECT_EQ(List(GroupList::Current).Items, Range(1, 12));
    EXPECT_EQ(List(GroupList::Continuous).Items, Range(11, 0));
    EXPECT_EQ(model_.HintText(), "提示：起始组号改变");

    // Each of these texts matches no item exactly; "01" and "+1" are not taken as the number 1, so
    // the selection falls back to the first item.
    for (const char* text : {"x", "", "+1", ".", "01"}) {
        model_.Choose(GroupList::Current, 3);
        model_.TypeInto(GroupList::Current, text);
        EXPECT_EQ(List(GroupList::Current).Text, "1") << text;
        EXPECT_EQ(List(GroupList::Current).Selection, 0) << text;
    }
}

// Here "1" is a prefix of "10", so the text is kept, but group 1 lies before start 10 and
// validation fails.
TEST_F(PrepareCutting, ATypedPrefixStaysAndOkRefusesACurrentBeforeTheStart) {
    model_.Choose(GroupList::Start, 9);  // current 10 .. 12
    model_.TypeInto(GroupList::Current, "1");
    EXPECT_EQ(List(GroupList::Current).Text, "1");
    EXPECT_EQ(Confirm(), OkOutcome::Invalid);
    EXPECT_EQ(model_.OkText(), "确定");
    EXPECT_EQ(model_.HintText(), "提示：输入编组数据不合法");
    // The refusal asks for both presses again.
    EXPECT_EQ(Ok(), OkOutcome::AskConfirmation);
}

// Continuous item 9 of 11..0 is "2", so the run is groups 1 to 3, and Current item 2 is group 3. A
// continuous count of 1 ends the run at group 2, before the current group.
TEST_F(PrepareCutting, ACurrentGroupAfterTheRunOrALoadOfNoSheetsIsRefused) {
    model_.Choose(GroupList::Continuous, 9);  // start 1, continuous 2: current 1 .. 3
    model_.Choose(GroupList::Current, 2);
    model_.TypeInto(GroupList::Continuous, "1");  // the run ends before the current group
    EXPECT_EQ(Confirm(), OkOutcome::Invalid);
    model_.TypeInto(GroupList::Continuous, "2");
    EXPECT_EQ(Confirm(), OkOutcome::Accepted);
    ExpectRun(0, 2, 2);

    // (The dialog would have closed; pressed again, OK validates at once.)
    entries_.SheetsText = "0";
    // "0" is refused on this single press, which also resets the confirmation, so "-2" needs both
    // presses again.
    EXPECT_EQ(Ok(), OkOutcome::Invalid);
    entries_.SheetsText = "-2";
    EXPECT_EQ(Confirm(), OkOutcome::Invalid);
    entries_.SheetsText = "2x";
    // A non-integer refusal does not reset the confirmation, so the next single press accepts " 3
    // " with its spaces ignored.
    EXPECT_EQ(Confirm(), OkOutcome::SheetsNotInteger);
    // Still waiting for the confirming press.
    entries_.SheetsText = " 3 ";
    EXPECT_EQ(Ok(), OkOutcome::Accepted);
    EXPECT_EQ(model_.SheetsInLoad(), 3);
}

TEST_F(PrepareCutting, AnEditAfterTheFirstPressAsksForBothPressesAgain) {
    ASSERT_EQ(Ok(), OkOutcome::AskConfirmation);
    model_.Choose(GroupList::Current, 1);
    EXPECT_EQ(model_.OkText(), "确定");
    EXPECT_EQ(model_.HintText(), "提示：当前组号改变");
    EXPECT_EQ(Confirm(), OkOutcome::Accepted);
    ExpectRun(0, 1, 11);
}

// A run stopped inside is proposed from its first group not yet cut; stored groups that form no
// run give the whole pattern.
TEST(PrepareCuttingProposal, TheStoredRunFromItsCurrentGroupOrTheWholePattern) {
    struct Case {
        int Current, Start, Continuous;
        const char *StartText, *CurrentText, *ContinuousText;
        Items CurrentItems;
    };
    // The stored values are zero-based. In the first case, start 2 and current 3 show as "3" and
    // "4", with Current items 3 to 7. A current group outside the run, or a run past the last
    // group (0 + 12 > 11), falls back to the whole pattern.
    const Case cases[] = {
        {3, 2, 4, "3", "4", "4", Range(3, 7)},     // stopped inside a run of groups 3 to 7
        {5, 0, 11, "1", "6", "11", Range(1, 12)},  // stopped inside the whole pattern
        {7, 2, 4, "1", "1", "11", Range(1, 12)},   // the current group after the run
        {1, 2, 4, "1", "1", "11", Range(1, 12)},   // the current group before the run
        {0, 0, 12, "1", "1", "11", Range(1, 12)},  // a run longer than the pattern
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Current);
        PrepareCuttingModel model;
        model.SetCounters(12, c.Current, c.Start, c.Continuous, 10, 10, 5);
        model.Open("");
        EXPECT_EQ(model.List(GroupList::Start).Text, c.StartText);
        EXPECT_EQ(model.List(GroupList::Current).Text, c.CurrentText);
        EXPECT_EQ(model.List(GroupList::Continuous).Text, c.ContinuousText);
        EXPECT_EQ(model.List(GroupList::Current).Items, c.CurrentItems);
        // A freshly opened dialog gives no hint.
        EXPECT_FALSE(model.HintText());
        ASSERT_EQ(model.PressOk({"5"}), OkOutcome::AskConfirmation);
        ASSERT_EQ(model.PressOk({"5"}), OkOutcome::Accepted);
        EXPECT_EQ(model.CurrentGroup(), std::stoi(c.CurrentText) - 1);
    }
}

// The entered 5 is cut to the 3 remaining sheets, then to the most per load of 2. With no sheets
// remaining, the load keeps 1 sheet, not 0.
TEST(PrepareCuttingSheets, TheLoadIsCutToTheRemainingSheetsThenToTheMostPerLoad) {
    PrepareCuttingModel model;
    model.SetCounters(4, 0, 0, 3, 10, 3, 5);
    EXPECT_EQ(model.SheetsInLoad(), 3);
    model.SetMostSheetsPerLoad(2);
    model.Open("");
    EXPECT_EQ(model.SheetsInLoad(), 2);
    model.SetCounters(4, 0, 0, 3, 10, 0, 5);
    EXPECT_EQ(model.SheetsInLoad(), 1);

    // 90 / 18 = 5 sheets; a zero divisor gives no limit, which is int max.
    EXPECT_EQ(MostSheetsPerLoad(90, 18.0), 5);
    EXPECT_EQ(MostSheetsPerLoad(90, 0.0), std::numeric_limits<int>::max());
}

// The stored printer name gives way to the one passed to Open. 60.9 mm is cut down to 60, not
// rounded, and a height far out of range becomes 0.
TEST(PrepareCuttingLabels, ThePrinterIsTheDefaultAndTheSizeWholeMillimetres) {
    PrepareCuttingModel model;
    PrintSettings settings;
    settings.PrinterName = "Stored";
    settings.LabelWidth = 60.9f;
    settings.LabelHeight = 1e20f;
    model.SetPrintSettings(settings);
    model.Open("");
    PrintSettings back;
    model.GetPrintSettings(back);
    EXPECT_EQ(back.PrinterName, "");
    EXPECT_EQ(back.LabelWidth, 60.0f);
    EXPECT_EQ(back.LabelHeight, 0.0f);
}

// With no groups, the first press still asks for confirmation, and only the second refuses.
TEST(PrepareCuttingGroups, NoGroupsFormNoRun) {
    PrepareCuttingModel model;
    model.SetCounters(0, 0, 0, 0, 1, 1, 1);
    model.Open("");
    for (const GroupList list : {GroupList::Start, GroupList::Current, GroupList::Continuous}) {
        EXPECT_TRUE(model.List(list).Items.empty());
        EXPECT_EQ(model.List(list).Text, "");
    }
    EXPECT_EQ(model.PressOk({"1"}), OkOutcome::AskConfirmation);
    EXPECT_EQ(model.PressOk({"1"}), OkOutcome::Invalid);
}

TEST(PrepareCuttingTexts, MessagesComeFromTheLanguageFileByPosition) {
    TempAppFolder folder;
    std::filesystem::create_directories(folder.Path() / "UI_Language");
    std::ofstream(folder.Path() / "UI_Language" / "PrepareCutting.txt")
        << "7000 Typed\n7001 Again\n7002 x\n7003 x\n7004 x\n7005 x\n7006 x\n7007 x\n7008 x\n"
           "7009 x\n7010 x\n7011 x\n7012 Confirm!\n";
    LanguageTable table;
    ASSERT_TRUE(table.Read(folder.Path(), "PrepareCutting"));
    PrepareCuttingModel model;
    model.SetLanguage(table);
    model.SetCounters(3, 0, 0, 2, 1, 1, 1);
    model.Open("");
    model.PressOk({"1"});
    EXPECT_EQ(model.OkText(), "Confirm!");
    EXPECT_EQ(model.HintText(), "提示：请点击 [最终确认] 按钮即可按编组数据加工");
    model.TypeInto(GroupList::Continuous, "1");
    EXPECT_EQ(model.HintText(), "Typed");
    EXPECT_EQ(model.OkText(), "Again");
}

}  // namespace

// The layer dialog's rules: which boards carry labels, how a part's entry is found, read and
// saved, and how layers are counted.

#include "kerfpilot/pattern/layerlabels.h"

#include <gtest/gtest.h>

namespace {

using Values = std::vector<std::string>;

PatternBoard Board(std::string code, int children = 0, int cuts = 0) {
    PatternBoard board;
    board.Code = std::move(code);
    board.ChildCount = children;
    board.CutCount = cuts;
    return board;
}

// A sheet cut into the parts 12 and 123 and a board still waiting for its cuts.
std::vector<PatternBoard> Boards() {
    return {Board("000001", 3), Board("12"), Board("1", 0, 1), Board("123")};
}

LayerRecord Layer(int sheets, Values entries) {
    LayerRecord layer;
    layer.SheetCount = sheets;
    layer.Entries = std::move(entries);
    return layer;
}

LayerLabels Labels(std::vector<LayerRecord> layers, Values fields = {"A", "NONE", "B"}) {
    return LayerLabels(Boards(), std::move(layers), std::move(fields));
}

TEST(LayerLabels, TheFinishedPartsCarryLabels) {
    std::vector<PatternBoard> boards = Boards();
    boards.push_back(Board(""));
    const LayerLabels labels(boards, {}, {});
    EXPECT_EQ(labels.PartCodes(), (Values{"12", "123"}));
    EXPECT_EQ(labels.PartBoards(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(labels.Modified());
}

TEST(LayerLabels, APartsEntryIsFoundByItsCodeAndAComma) {
    const LayerLabels labels = Labels({Layer(2, {"123,x,y,z", "12,a,,c"}), Layer(1, {"123,q"})});
    EXPECT_EQ(labels.PartValues(0, 0), (Values{"a", "", "c"}));
    EXPECT_EQ(labels.PartValues(0, 1), (Values{"x", "y", "z"}));
    // A short entry fills the first rows only, a long one as many as there are.
    EXPECT_EQ(labels.PartValues(1, 1), (Values{"q", "", ""}));
    EXPECT_EQ(Labels({Layer(1, {"12,a,b,c,d"})}).PartValues(0, 0), (Values{"a", "b", "c"}));
    // The part 12 has no entry of its own in the second layer, yet the tree shows it labelled
    // there because the entry of 123 begins with its code.
    EXPECT_EQ(labels.PartValues(1, 0), (Values{"", "", ""}));
    EXPECT_TRUE(labels.ShownLabelled(1, 0));
    EXPECT_TRUE(labels.ShownLabelled(1, 1));
    EXPECT_FALSE(Labels({Layer(1, {"12,a"})}).ShownLabelled(0, 1));
    EXPECT_EQ(labels.PartValues(5, 0), (Values{"", "", ""}));
}

TEST(LayerLabels, SavingWritesReplacesOrRemovesThePartsEntry) {
    const struct {
        Values entries;
        Values values;
        LabelSave result;
        Values after;
    } cases[] = {
        {{"123,x"}, {" a ", "", "c"}, LabelSave::Saved, {"123,x", "12,a,,c"}},
        {{"123,x", "12,old,,"}, {"new", "", ""}, LabelSave::Saved, {"123,x", "12,new,,"}},
        {{"12,a,b,c", "123,x"}, {"", " ", ""}, LabelSave::Cleared, {"123,x"}},
        {{"123,x"}, {"", "", ""}, LabelSave::Unchanged, {"123,x"}},
        // A comma would shift every later field of the entry.
        {{"12,a,b,c"}, {"a", "b,c", ""}, LabelSave::CommaInValue, {"12,a,b,c"}},
    };
    for (const auto& c : cases) {
        LayerLabels labels = Labels({Layer(1, c.entries)});
        EXPECT_EQ(labels.SavePartValues(0, 0, c.values), c.result);
        EXPECT_EQ(labels.Layers()[0].Entries, c.after);
        const bool changed = c.result == LabelSave::Saved || c.result == LabelSave::Cleared;
        EXPECT_EQ(labels.Modified(), changed);
    }
}

TEST(LayerLabels, ALayerKeepsAtLeastOneSheet) {
    LayerLabels labels = Labels({Layer(4, {})});
    for (const auto& [typed, saved] : {std::pair{3, 3}, {0, 1}, {-32767, 1}, {32767, 32767}}) {
        labels.SaveSheetCount(0, typed);
        EXPECT_EQ(labels.Layers()[0].SheetCount, saved);
    }
    EXPECT_TRUE(labels.Modified());
    labels.SaveSheetCount(1, 5);
    EXPECT_EQ(labels.LayerCount(), 1);
}

TEST(LayerLabels, ANewLayerIsNumberedAfterTheLayersLeft) {
    LayerLabels labels = Labels({Layer(1, {"12,a"}), Layer(2, {}), Layer(3, {"123,b"})});
    labels.DeleteLayer(1);
    EXPECT_TRUE(labels.Modified());
    ASSERT_EQ(labels.LayerCount(), 2);
    EXPECT_EQ(labels.Layers()[1].Entries, (Values{"123,b"}));
    EXPECT_EQ(labels.AddLayer(), 3);
    EXPECT_EQ(labels.Layers()[2].SheetCount, 1);
    EXPECT_TRUE(labels.Layers()[2].Entries.empty());
    labels.DeleteLayer(7);
    EXPECT_EQ(labels.LayerCount(), 3);
}

}  // namespace

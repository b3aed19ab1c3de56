#include <gtest/gtest.h>

#include <filesystem>

#include "kerfpilot/pattern/patternmodel.h"
#include "tests/kerfpilot/pattern/patterntest.h"

namespace {

using PatternUndoTest = PatternTest;

std::uintmax_t StoreSize(const PatternModel& model) {
    return std::filesystem::file_size(model.UndoPath);
}

TEST_F(PatternUndoTest, StoreLivesInTheTemporaryFolder) {
    PatternModel model(defaults_);
    EXPECT_EQ(model.UndoOpen, 1);
    EXPECT_EQ(model.UndoPath.parent_path(), folder_.Path() / "tmp");
    EXPECT_TRUE(model.UndoPath.filename().string().starts_with("patternundoredo-"));
}

// Stations on two program folders share the temporary folder; each undoes its own edit.
TEST_F(PatternUndoTest, StationsOnTwoFoldersEachKeepTheirOwnStore) {
    PatternModel first(defaults_);
    TempAppFolder otherStation;
    PatternModel second(defaults_);
    ASSERT_EQ(first.UndoOpen, 1);
    ASSERT_EQ(second.UndoOpen, 1);
    EXPECT_EQ(second.UndoPath.parent_path(), first.UndoPath.parent_path());
    EXPECT_NE(second.UndoPath, first.UndoPath);
    EXPECT_EQ(PatternModel(defaults_).UndoOpen, 0) << "one store per station";

    NewSheet(first);
    NewSheet(second);
    first.AddCutLines(800.0, LengthCut, 1);
    second.AddCutLines(500.0, WidthCut, 2);
    EXPECT_NE(first.Undo(), 0);
    EXPECT_EQ(first.Boards[0].CutCount, 0);
    EXPECT_EQ(second.Boards[0].Cuts[0], (CutItem{1, 2, 500.0}));
    EXPECT_NE(second.Undo(), 0);
    EXPECT_EQ(second.Boards[0].CutCount, 0);
    EXPECT_NE(first.Redo(), 0);
    EXPECT_EQ(first.Boards[0].Cuts[0].Distance, 800.0);
}

TEST_F(PatternUndoTest, SnapshotBytes) {
    PatternModel model(defaults_);
    NewSheet(model);
    EXPECT_EQ(EncodeSnapshot(model).size(), 572u);

    model.AddCutLines(1000.0, LengthCut, 2);
    model.SplitBoards();  // two parts and a remnant: three finished parts
    model.Layers.resize(2);
    model.Layers[0].Entries = {"000010,a"};
    const std::string bytes = EncodeSnapshot(model);
    const std::size_t layers = 52 + 520 * 4;
    EXPECT_EQ(bytes.size(), layers + 2 * (4 + 3 * 4096));
    EXPECT_EQ(model.LayerCount, 2);
    EXPECT_EQ(bytes.substr(layers - 4, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(bytes.substr(layers, 4), std::string("\x01\0\0\0", 4));  // SheetCount

    PatternSnapshot snapshot;
    ASSERT_TRUE(DecodeSnapshot(bytes, snapshot));
    EXPECT_EQ(snapshot.Boards, model.Boards);
    EXPECT_EQ(snapshot.Layers, model.Layers);
    EXPECT_EQ(snapshot.CurrentBoard, model.CurrentBoard);
    EXPECT_FALSE(DecodeSnapshot(bytes.substr(0, bytes.size() - 1), snapshot));
}

TEST_F(PatternUndoTest, UndoAndRedoACut) {
    PatternModel model(defaults_);
    NewSheet(model);  // state 0
    EXPECT_EQ(model.GetUndoRedoState(), 0);
    EXPECT_EQ(model.Undo(), 0);
    model.AddCutLines(800.0, LengthCut, 1);  // state 1
    EXPECT_EQ(model.GetUndoRedoState(), 1);

    EXPECT_EQ(model.Undo(), 2);
    EXPECT_EQ(model.Boards[0].CutCount, 0);
    EXPECT_EQ(model.Boards[0].UsableLength, 2440.0);
    EXPECT_EQ(model.Modified, 1);
    EXPECT_EQ(model.Kerf, 4.8);
    EXPECT_EQ(model.Redo(), 1);
    EXPECT_EQ(model.Boards[0].CutCount, 1);
    EXPECT_EQ(model.Redo(), 0);
}

TEST_F(PatternUndoTest, ANewEditCutsTheRedoTail) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(800.0, LengthCut, 1);
    model.AddCutLines(500.0, LengthCut, 1);
    EXPECT_EQ(model.Undo(), 3);  // index 1 of three states
    EXPECT_EQ(model.Undo(), 2);
    const std::int64_t stateOne = model.UndoOffsets[1];
    EXPECT_EQ(model.AddCutLines(300.0, LengthCut, 1), 1);
    EXPECT_EQ(model.UndoCount, 2);
    EXPECT_EQ(model.UndoOffsets[1], stateOne);
    EXPECT_EQ(StoreSize(model), stateOne + EncodeSnapshot(model).size());
    EXPECT_EQ(model.GetUndoRedoState(), 1);
    EXPECT_EQ(model.Undo(), 2);
    EXPECT_EQ(model.Redo(), 1);
    EXPECT_EQ(model.Boards[0].Cuts[0].Distance, 300.0);
}

TEST_F(PatternUndoTest, UndoLeavesTrimRemainingAndMaterial) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(800.0, LengthCut, 1);
    model.Trim = 20.0;
    model.RemainingCount = 4;
    model.Material = "OAK";
    ASSERT_EQ(model.Undo(), 2);
    EXPECT_EQ(model.Trim, 20.0);
    EXPECT_EQ(model.RemainingCount, 4);
    EXPECT_EQ(model.Material, "OAK");
}

TEST_F(PatternUndoTest, ResetKeepsTheBytesAndAppendsAfterThem) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(800.0, LengthCut, 1);
    const std::uintmax_t before = StoreSize(model);
    EXPECT_EQ(model.ResetUndo(), 0);
    EXPECT_EQ(StoreSize(model), before);
    model.PushUndoState();
    ASSERT_EQ(model.UndoCount, 1);
    EXPECT_EQ(model.UndoOffsets[0], static_cast<std::int64_t>(before));
    EXPECT_EQ(model.GetUndoRedoState(), 0);
}

TEST_F(PatternUndoTest, ScratchModelWorksWithoutHistoryAndLeavesTheOwnersAlone) {
    PatternModel owner(defaults_);
    NewSheet(owner);
    owner.AddCutLines(800.0, LengthCut, 1);
    const std::uintmax_t before = StoreSize(owner);
    {
        PatternModel scratch(defaults_);
        EXPECT_EQ(scratch.UndoOpen, 0);
        NewSheet(scratch);
        EXPECT_EQ(scratch.AddCutLines(500.0, WidthCut, 1), 1);
        EXPECT_EQ(scratch.PushUndoState(), 0);
        EXPECT_EQ(scratch.Undo(), 0);
        EXPECT_EQ(scratch.Boards[0].CutCount, 1);
    }
    EXPECT_EQ(StoreSize(owner), before);
    EXPECT_EQ(owner.Undo(), 2);
    EXPECT_EQ(owner.Boards[0].CutCount, 0);
}

TEST_F(PatternUndoTest, StoreIsFreeAgainWhenItsOwnerEnds) {
    { PatternModel owner(defaults_); }
    PatternModel next(defaults_);
    EXPECT_EQ(next.UndoOpen, 1);
}

TEST_F(PatternUndoTest, DamagedStoreLeavesThePatternAsItIs) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(800.0, LengthCut, 1);
    std::filesystem::resize_file(model.UndoPath, model.UndoOffsets[0] + 100);
    EXPECT_EQ(model.Undo(), 0);
    EXPECT_EQ(model.Boards[0].CutCount, 1);
    EXPECT_EQ(model.UndoIndex, 1);
}

TEST_F(PatternUndoTest, StoreIsNotTakenThroughALink) {
    const std::filesystem::path victim = folder_.WriteFile("victim.txt", "keep me");
    const std::filesystem::path store = PatternModel(defaults_).UndoPath;
    std::filesystem::remove(store);
    std::filesystem::create_symlink(victim, store);
    PatternModel model(defaults_);
    EXPECT_EQ(model.UndoOpen, 0);
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
}

}  // namespace

/*
 * Tests the undo store, a file for each program folder inside a 0700 folder for each user under
 * the test's temporary folder. Only the first model to open that file gets UndoOpen 1 and a
 * history. Later models on the same folder edit without undo until the owner ends and its file is
 * deleted. Init and edits write snapshots of the boards, layers and current board into the file at
 * the offsets kept in UndoOffsets, and Undo and Redo move UndoIndex and read them back. Several
 * tests plant folders, links, FIFOs and files of other owners at the store's paths, then check
 * that undo still works and that what was planted, or what a link leads to, is left as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "tests/kerfpilot/pattern/patterntest.h"

namespace {

class PatternUndoTest : public PatternTest {
protected:
    // Where the station keeps its temporary files when the desktop names no runtime folder.
    std::filesystem::path UsersFolder() const {
        // The folder is named after the effective user id, so two users under one temporary folder
        // get separate folders.
        return folder_.Path() / "tmp" / ("kerfpilot-" + std::to_string(::geteuid()));
    }
};

// Size in bytes of the model's store file; each snapshot appended, and each tail cut off, shows up
// here.
std::uintmax_t StoreSize(const PatternModel& model) {
    return std::filesystem::file_size(model.UndoPath);
}

unsigned Mode(const std::filesystem::path& path) {
    struct stat status {};
    // lstat reports on a link itself rather than on its target; only the permission bits are kept,
    // and 0 means the path couldn't be examined.
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The user's own folder: the system's temporary folder is shared by every user.
TEST_F(PatternUndoTest, StoreLivesInTheUsersOwnTemporaryFolderAndGoesWithItsOwner) {
    std::filesystem::path store;
    {
        PatternModel model(defaults_);
        // The first model of this program folder owns the store.
        EXPECT_EQ(model.UndoOpen, 1);
        store = model.UndoPath;
        EXPECT_EQ(store.parent_path(), UsersFolder());
        EXPECT_TRUE(store.filename().string().starts_with("patternundoredo-"));
        // Only the owning user may enter the folder or read and write the store.
        EXPECT_EQ(Mode(UsersFolder()), 0700u);
        EXPECT_EQ(Mode(store), 0600u);
        { PatternModel scratch(defaults_); }
        EXPECT_TRUE(std::filesystem::exists(store)) << "a scratch model leaves the owner's store";
    }
    // Ending the owner deletes its store.
    EXPECT_FALSE(std::filesystem::exists(store));
}

// What earlier runs, crashed stations and other users left never blocks undo: another user's
// store at the shared place of earlier versions, a link another user planted at the name of the
// user's own folder, and a crashed run's store at the store's own place.
TEST_F(PatternUndoTest, NoLeftoverBlocksUndo) {
    const std::filesystem::path tmp = folder_.Path() / "tmp";
    const std::filesystem::path oldPlace = tmp / UndoStoreName(folder_.Path());
    const std::filesystem::path victim = folder_.WriteFile("victim/keep.txt", "keep me");
    folder_.WriteFile(oldPlace.lexically_relative(folder_.Path()), "another user's history");
    ::chmod(oldPlace.c_str(), 0600);
    // Run as root, the test gives the file to another user and group, so its owner really differs
    // from the test's; otherwise it stays the test user's own.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(oldPlace.c_str(), 65534, 65534), 0);
    }
    // A link at the name of the user's folder leads into the folder that keep.txt lives in; the
    // store must not be made through it.
    std::filesystem::create_directory_symlink(victim.parent_path(), UsersFolder());
    const auto undoesAnEdit = [this] {
        PatternModel model(defaults_);
        NewSheet(model);
        model.AddCutLines(800.0, LengthCut, 1);
        EXPECT_EQ(model.UndoOpen, 1);
        EXPECT_EQ(model.Undo(), 2);
        EXPECT_EQ(model.Boards[0].CutCount, 0);
        return model.UndoPath;
    };
    const std::filesystem::path store = undoesAnEdit();
    // The store is opened somewhere else, and the linked folder keeps its one file with its
    // content unchanged.
    EXPECT_NE(store.parent_path(), UsersFolder());
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(victim.parent_path()), {}), 1);

    // Removing the link deletes only the link; a real 0700 folder then takes its name.
    std::filesystem::remove(UsersFolder());
    std::filesystem::create_directory(UsersFolder());
    ::chmod(UsersFolder().c_str(), 0700);
    // A 100000-byte leftover at the store's own name must not stop the next model from opening its
    // store in the user's folder.
    folder_.WriteFile(
        (UsersFolder() / UndoStoreName(folder_.Path())).lexically_relative(folder_.Path()),
        std::string(100000, 'x'));
    EXPECT_EQ(undoesAnEdit().parent_path(), UsersFolder()) << "a crashed run's store";
}

// Stations on two program folders share the temporary folder; each undoes its own edit.
TEST_F(PatternUndoTest, StationsOnTwoFoldersEachKeepTheirOwnStore) {
    PatternModel first(defaults_);
    TempAppFolder otherStation;
    // Models made after otherStation take a different store name in the same user folder, and a
    // third model there finds that store already owned.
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
    // The second model's cut is still there after the first one undoes: the two histories live in
    // separate files.
    EXPECT_EQ(second.Boards[0].Cuts[0], (CutItem{1, 2, 500.0}));
    EXPECT_NE(second.Undo(), 0);
    EXPECT_EQ(second.Boards[0].CutCount, 0);
    // Redo on the first model brings back its 800 cut, whatever the second model undid.
    EXPECT_NE(first.Redo(), 0);
    EXPECT_EQ(first.Boards[0].Cuts[0].Distance, 800.0);
}

// Whatever holds the store's name in the user's own folder gives way or the store opens beside
// it: undo works, and nothing the user keeps, inside a folder there or elsewhere, is touched.
TEST_F(PatternUndoTest, NothingAtTheStoresNameTurnsUndoOff) {
    const std::filesystem::path victim = folder_.WriteFile("victim/keep.txt", "keep me");
    const std::filesystem::path store = UsersFolder() / UndoStoreName(folder_.Path());
    const auto inside = [&] { return store / "inside.txt"; };
    // Each case plants something at the store's name before a model is made; staysInPlace tells
    // whether the planted thing must survive.
    const struct {
        const char* what;
        std::function<void()> plant;
        bool staysInPlace;  // and the store goes beside it
    } cases[] = {
        {"an empty folder", [&] { std::filesystem::create_directory(store); }, false},
        {"a folder with a file",
         [&] {
             std::filesystem::create_directory(store);
             folder_.WriteFile(inside().lexically_relative(folder_.Path()), "mine");
         },
         true},
        {"a folder with a link to the user's folder",
         [&] {
             std::filesystem::create_directory(store);
             std::filesystem::create_directory_symlink(victim.parent_path(), store / "link");
         },
         true},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); }, false},
        {"another name of the user's file",
         [&] { std::filesystem::create_hard_link(victim, store); }, false},
        {"a read-only file",
         [&] {
             folder_.WriteFile(store.lexically_relative(folder_.Path()), "old");
             ::chmod(store.c_str(), 0400);
         },
         false},
        {"a file of another user",
         [&] {
             folder_.WriteFile(store.lexically_relative(folder_.Path()), "old");
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(store.c_str(), 65534, 65534), 0);
             }
         },
         false},
    };
    { const PatternModel makesTheFolder(defaults_); }
    for (const auto& c : cases) {
        // Things that don't stay in place are replaced by the store and deleted with it; the
        // folders that stay are removed at the end of the loop.
        c.plant();
        std::filesystem::path used;
        {
            PatternModel model(defaults_);
            NewSheet(model);
            model.AddCutLines(800.0, LengthCut, 1);
            EXPECT_EQ(model.UndoOpen, 1) << c.what;
            EXPECT_EQ(model.Undo(), 2) << c.what;
            EXPECT_EQ(model.Boards[0].CutCount, 0) << c.what;
            used = model.UndoPath;
            EXPECT_EQ(used.parent_path(), UsersFolder()) << c.what;
            EXPECT_EQ(used != store, c.staysInPlace) << c.what;
            // While the model owns the store, any other model on the same folder must get no
            // history.
            EXPECT_EQ(PatternModel(defaults_).UndoOpen, 0) << c.what << ": one owner";
        }
        // symlink_status is used so that a dangling link left at the used path would still count
        // as existing.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(used))) << c.what;
        // In the hard-link case, replacing the second name must not alter the user's file.
        EXPECT_EQ(ReadFileBytes(victim), "keep me") << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(victim.parent_path())) << c.what;
        if (c.staysInPlace) {
            EXPECT_TRUE(std::filesystem::is_directory(store)) << c.what;
            std::filesystem::remove_all(store);  // does not follow the link
        }
    }
    // After all the cases, the user's folder still holds only keep.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(victim.parent_path()), {}), 1);
}

TEST_F(PatternUndoTest, SnapshotBytes) {
    PatternModel model(defaults_);
    NewSheet(model);
    // A bare pattern of one sheet encodes to 572 bytes.
    EXPECT_EQ(EncodeSnapshot(model).size(), 572u);

    model.AddCutLines(1000.0, LengthCut, 2);
    model.SplitBoards();  // two parts and a remnant: three finished parts
    model.Layers.resize(2);
    model.Layers[0].Entries = {"000010,a"};
    const std::string bytes = EncodeSnapshot(model);
    // After the split, the encoding has 52 + 520 * 4 bytes before two blocks of 4 + 3 * 4096 bytes
    // each.
    const std::size_t layers = 52 + 520 * 4;
    EXPECT_EQ(bytes.size(), layers + 2 * (4 + 3 * 4096));
    EXPECT_EQ(model.LayerCount, 2);
    // The four bytes just before that point hold LayerCount 2 as a little-endian 32-bit integer.
    EXPECT_EQ(bytes.substr(layers - 4, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(bytes.substr(layers, 4), std::string("\x01\0\0\0", 4));  // SheetCount

    PatternSnapshot snapshot;
    // Decoding gives back the boards, the layers and the current board exactly; with one byte
    // missing it fails.
    ASSERT_TRUE(DecodeSnapshot(bytes, snapshot));
    EXPECT_EQ(snapshot.Boards, model.Boards);
    EXPECT_EQ(snapshot.Layers, model.Layers);
    EXPECT_EQ(snapshot.CurrentBoard, model.CurrentBoard);
    EXPECT_FALSE(DecodeSnapshot(bytes.substr(0, bytes.size() - 1), snapshot));
}

TEST_F(PatternUndoTest, UndoAndRedoACut) {
    PatternModel model(defaults_);
    NewSheet(model);  // state 0
    // Init pushed state 0, so undo at state 0 returns 0 and changes nothing.
    EXPECT_EQ(model.GetUndoRedoState(), 0);
    EXPECT_EQ(model.Undo(), 0);
    model.AddCutLines(800.0, LengthCut, 1);  // state 1
    EXPECT_EQ(model.GetUndoRedoState(), 1);

    // Undo restores state 0, with no cuts and the full 2440 usable length; Modified stays 1 and
    // Kerf stays 4.8.
    EXPECT_EQ(model.Undo(), 2);
    EXPECT_EQ(model.Boards[0].CutCount, 0);
    EXPECT_EQ(model.Boards[0].UsableLength, 2440.0);
    EXPECT_EQ(model.Modified, 1);
    EXPECT_EQ(model.Kerf, 4.8);
    // Redo returns to state 1; a second Redo finds no later state and returns 0.
    EXPECT_EQ(model.Redo(), 1);
    EXPECT_EQ(model.Boards[0].CutCount, 1);
    EXPECT_EQ(model.Redo(), 0);
}

TEST_F(PatternUndoTest, ANewEditCutsTheRedoTail) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(800.0, LengthCut, 1);
    model.AddCutLines(500.0, LengthCut, 1);
    // States 0 to 2 exist, and the first undo moves to index 1.
    EXPECT_EQ(model.Undo(), 3);  // index 1 of three states
    EXPECT_EQ(model.Undo(), 2);
    // The offset where state 1 was written, kept to check that the new edit reuses it.
    const std::int64_t stateOne = model.UndoOffsets[1];
    // The new edit replaces states 1 and 2: UndoCount becomes 2, state 1 is written at the old
    // offset and the file is cut to end right after it.
    EXPECT_EQ(model.AddCutLines(300.0, LengthCut, 1), 1);
    EXPECT_EQ(model.UndoCount, 2);
    EXPECT_EQ(model.UndoOffsets[1], stateOne);
    EXPECT_EQ(StoreSize(model), stateOne + EncodeSnapshot(model).size());
    EXPECT_EQ(model.GetUndoRedoState(), 1);
    EXPECT_EQ(model.Undo(), 2);
    EXPECT_EQ(model.Redo(), 1);
    // Redo brings back the new 300 cut, not the cuts of the discarded states.
    EXPECT_EQ(model.Boards[0].Cuts[0].Distance, 300.0);
}

TEST_F(PatternUndoTest, UndoLeavesTrimRemainingAndMaterial) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(800.0, LengthCut, 1);
    // These fields change after the last snapshot, and undo leaves them as they are.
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
    // ResetUndo starts a new history and returns 0, leaving the bytes already in the file in
    // place.
    EXPECT_EQ(model.ResetUndo(), 0);
    EXPECT_EQ(StoreSize(model), before);
    // The first push after the reset becomes state 0 and is appended at the old end of the file.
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
        // A second model on the same folder gets no store: its edits work, but pushes and undo
        // return 0 and change nothing.
        EXPECT_EQ(scratch.UndoOpen, 0);
        NewSheet(scratch);
        EXPECT_EQ(scratch.AddCutLines(500.0, WidthCut, 1), 1);
        EXPECT_EQ(scratch.PushUndoState(), 0);
        EXPECT_EQ(scratch.Undo(), 0);
        EXPECT_EQ(scratch.Boards[0].CutCount, 1);
    }
    // Neither the scratch model nor its ending touches the owner's file.
    EXPECT_EQ(StoreSize(owner), before);
    EXPECT_EQ(owner.Undo(), 2);
    EXPECT_EQ(owner.Boards[0].CutCount, 0);
}

TEST_F(PatternUndoTest, StoreIsFreeAgainWhenItsOwnerEnds) {
    { PatternModel owner(defaults_); }
    // Once the owner has ended, the next model takes the store.
    PatternModel next(defaults_);
    EXPECT_EQ(next.UndoOpen, 1);
}

TEST_F(PatternUndoTest, DamagedStoreLeavesThePatternAsItIs) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(800.0, LengthCut, 1);
    // Cutting the file to 100 bytes past the offset of state 0 leaves that snapshot incomplete,
    // since a bare sheet alone encodes to 572 bytes.
    std::filesystem::resize_file(model.UndoPath, model.UndoOffsets[0] + 100);
    // The failed read leaves the board with its cut and UndoIndex at 1.
    EXPECT_EQ(model.Undo(), 0);
    EXPECT_EQ(model.Boards[0].CutCount, 1);
    EXPECT_EQ(model.UndoIndex, 1);
}

// A link or a folder at the store's name in the user's own folder gives way to the store; what a
// link leads to stays as it was.
TEST_F(PatternUndoTest, StoreIsNeverTakenThroughALink) {
    const std::filesystem::path victim = folder_.WriteFile("victim.txt", "keep me");
    std::filesystem::path store;
    {
        const PatternModel first(defaults_);
        // The first model's store path is kept; ending that model frees the name for the link.
        store = first.UndoPath;
    }
    // A link to victim.txt is planted at the store's name.
    std::filesystem::create_symlink(victim, store);
    {
        PatternModel model(defaults_);
        EXPECT_EQ(model.UndoOpen, 1);
        NewSheet(model);
        // NewSheet writes a snapshot, and by then the link must have given way to a real file,
        // while victim.txt keeps its content.
        EXPECT_FALSE(std::filesystem::is_symlink(store));
    }
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    // An empty folder at the store's name also gives way to the store.
    std::filesystem::create_directory(store);
    EXPECT_EQ(PatternModel(defaults_).UndoOpen, 1);
}

}  // namespace

/*
 * Tests that fold a newly written pattern file into an identical one in the same plan folder. The
 * counts are added into the found file, and the new pattern file is deleted, along with its label
 * file when MergeIdenticalPattern did the merge. PlanFolders supplies the data root and the
 * encoded pattern bytes. SetUp gives A.ncp (2 planned, 1 left) and NEW.NCP (3, 3) the same sheet
 * and the same label bytes, so they differ only in counts. The remaining tests cover the cases
 * where nothing may change: different labels or sheets, another name of the new file itself, and a
 * new file that cannot be deleted.
 */
#include "kerfpilot/editor/patternmerge.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/kerfpilot/editor/planfolders.h"

namespace {

namespace fs = std::filesystem;

class PatternMerge : public PlanFolders {
protected:
    void SetUp() override {
        found_ = Write("P/A.ncp", PatternBytes(2, 1));
        foundLabel_ = Write("P/A.lab", "label bytes");
        new_ = Write("P/NEW.NCP", PatternBytes(3, 3));
        newLabel_ = Write("P/NEW.lab", "label bytes");
    }

    // value() throws when the counts cannot be read, which fails the test.
    PatternCounts Counts(const fs::path& path) { return ReadPatternCounts(path).value(); }

    fs::path found_, foundLabel_, new_, newLabel_;
};

TEST_F(PatternMerge, AddsTheCountsAndDeletesTheNewFiles) {
    // B has a 2000 mm sheet, so it is no match and keeps its counts. A gets 2+3 planned and 1+3
    // left.
    const auto other = Write("P/B.ncp", PatternBytes(7, 7, 2000.0));
    ASSERT_EQ(MergeIdenticalPattern(Root() / "P", new_, newLabel_), 1);
    EXPECT_EQ(Counts(found_).Planned, 5);
    EXPECT_EQ(Counts(found_).Remaining, 4);
    EXPECT_FALSE(fs::exists(new_));
    EXPECT_FALSE(fs::exists(newLabel_));
    EXPECT_TRUE(fs::exists(foundLabel_));
    EXPECT_EQ(Counts(other).Planned, 7);
}

TEST_F(PatternMerge, NothingChangesWithoutAnIdenticalPair) {
    const std::string before = ReadFileBytes(found_);
    auto unchanged = [&](const char* name) {
        EXPECT_EQ(ReadFileBytes(found_), before) << name;
        EXPECT_TRUE(fs::exists(new_)) << name;
        EXPECT_TRUE(fs::exists(newLabel_)) << name;
    };
    // The labels now differ, so 0 comes back even though the patterns match.
    Write("P/A.lab", "other label bytes");
    EXPECT_EQ(MergeIdenticalPattern(Root() / "P", new_, newLabel_), 0);
    unchanged("labels differ");

    Write("P/A.lab", "label bytes");
    // The labels match again, but the new sheet is 2000 mm long, so the patterns no longer match.
    Write("P/NEW.NCP", PatternBytes(3, 3, 2000.0));
    EXPECT_EQ(MergeIdenticalPattern(Root() / "P", new_, newLabel_), 0);
    unchanged("patterns differ");
}

// A second name of the new file itself is the same path: merging into it would delete the pattern.
TEST_F(PatternMerge, NeverIntoItself) {
    // With A gone, the only other candidates are hard links to NEW's own inode. SamePattern and
    // SameLabelFile return 0 for them, just as for the same path twice.
    fs::remove(found_);
    fs::create_hard_link(new_, Root() / "P/LINK.ncp");
    fs::create_hard_link(newLabel_, Root() / "P/LINK.lab");
    EXPECT_EQ(SamePattern(new_, new_), 0);
    EXPECT_EQ(SamePattern(new_, Root() / "P/LINK.ncp"), 0);
    EXPECT_EQ(SameLabelFile(newLabel_, Root() / "P/LINK.lab"), 0);
    EXPECT_EQ(MergeIdenticalPattern(Root() / "P", new_, newLabel_), 0);
    EXPECT_EQ(Counts(new_).Planned, 3);
}

// When the new pattern cannot be deleted, the found one gets its own counts back.
TEST_F(PatternMerge, UndeletableNewFileUndoesTheSum) {
    const std::string before = ReadFileBytes(found_);
    const fs::path plan = Root() / "P";
    int flags = 0;
    // The descriptor stays open so the immutable flag can be set on NEW and cleared again after
    // the merge.
    const int fd = ::open(new_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Root can delete from a read-only folder, so as root the inode is marked immutable: the comma
    // expression ORs the flag in before the second ioctl sets it. Other users lose write
    // permission on the plan folder instead, which makes the unlink fail.
    const bool immutable = ::geteuid() == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (::geteuid() != 0) {
        fs::permissions(plan, fs::perms::owner_write, fs::perm_options::remove);
    } else if (!immutable) {
        ::close(fd);
        GTEST_SKIP() << "no way to keep root from deleting a file here";
    }
    // The "/A." fragment picks A.ncp as the target.
    const int merged = MergeIntoPattern(plan, "/A.", new_);
    // The flag or the write permission is restored before the checks, so the temporary folder can
    // still be removed.
    if (immutable) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    } else {
        fs::permissions(plan, fs::perms::owner_write, fs::perm_options::add);
    }
    ::close(fd);
    EXPECT_EQ(merged, 0);
    EXPECT_TRUE(fs::exists(new_));
    // A.ncp must end byte for byte as before, even though the counts were added before the delete
    // failed.
    EXPECT_EQ(ReadFileBytes(found_), before);
}

TEST_F(PatternMerge, IntoThePatternWhosePathHoldsTheFragment) {
    const auto second = Write("P/B.ncp", PatternBytes(1, 0));
    // No path holds "/C.", so nothing is merged. With "/B.", B gets 1+3 planned and 0+3 left,
    // although A is just as identical.
    EXPECT_EQ(MergeIntoPattern(Root() / "P", "/C.", new_), 0);
    ASSERT_EQ(MergeIntoPattern(Root() / "P", "/B.", new_), 1);
    EXPECT_EQ(Counts(second).Planned, 4);
    EXPECT_EQ(Counts(second).Remaining, 3);
    EXPECT_EQ(Counts(found_).Planned, 2);
    EXPECT_FALSE(fs::exists(new_));
    EXPECT_TRUE(fs::exists(newLabel_));  // label files are not this merge's business
}

// Counts and utilisation are not compared; label layers are, through the file length.
TEST_F(PatternMerge, SamePatternIgnoresCountsButNotLength) {
    std::string utilised = PatternBytes(9, 0);
    // Byte 44 is changed along with the counts, and SamePattern still reports a match.
    utilised[44] = 0x12;  // the utilisation's low byte
    Write("P/U.ncp", utilised);
    EXPECT_EQ(SamePattern(found_, Root() / "P/U.ncp"), 1);

    PatternModel layered(defaults_);
    layered.Init(2440.0, 1220.0, 4.8, 18.0, 0, "MDF", 1, 1);
    layered.AddCutLines(600.0, WidthCut, 1);
    // One label layer lengthens the encoded file, so it no longer matches. A missing file gives 0
    // rather than an error.
    layered.Layers.resize(1);
    Write("P/L.ncp", EncodePatternFile(layered));
    EXPECT_EQ(SamePattern(found_, Root() / "P/L.ncp"), 0);
    EXPECT_EQ(SamePattern(found_, Root() / "P/missing.ncp"), 0);
}

TEST_F(PatternMerge, SameBoardComparesWithinATenThousandthOfAMillimetre) {
    PatternBoard board;
    board.Code = "0001";
    board.Length = 1000.0;
    board.CutCount = 1;
    board.Cuts[0] = {WidthCut, 2, 300.0};
    board.Cuts[5] = {WidthCut, 9, 1.0};  // beyond the cut count: not compared
    // Each case changes one field of a fresh copy and states whether SameBoard must still report
    // 1. Differences of 0.00005 pass and 0.0002 fail, so the tolerance lies between them.
    const struct {
        const char* name;
        void (*change)(PatternBoard&);
        int same;
    } cases[] = {
        {"unchanged entry beyond the count", [](PatternBoard& b) { b.Cuts[5].Count = 1; }, 1},
        {"length within tolerance", [](PatternBoard& b) { b.Length += 0.00005; }, 1},
        {"length beyond tolerance", [](PatternBoard& b) { b.Length += 0.0002; }, 0},
        {"y beyond tolerance", [](PatternBoard& b) { b.Y -= 0.0002; }, 0},
        {"code", [](PatternBoard& b) { b.Code = "0002"; }, 0},
        {"parent", [](PatternBoard& b) { b.Parent = 0; }, 0},
        {"child count", [](PatternBoard& b) { b.ChildCount = 1; }, 0},
        {"cut count", [](PatternBoard& b) { b.CutCount = 2; }, 0},
        {"cut kind", [](PatternBoard& b) { b.Cuts[0].Kind = LengthCut; }, 0},
        {"repeat count", [](PatternBoard& b) { b.Cuts[0].Count = 3; }, 0},
        {"cut distance", [](PatternBoard& b) { b.Cuts[0].Distance += 0.0002; }, 0},
        {"preview cut",
         [](PatternBoard& b) {
             // The preview cut is not compared: this case still matches.
             b.PreviewCut = {WidthCut, 1, 5.0};
         },
         1},
    };
    for (const auto& c : cases) {
        PatternBoard changed = board;
        c.change(changed);
        EXPECT_EQ(SameBoard(board, changed), c.same) << c.name;
    }
}

}  // namespace

/*
 * Tests creating, writing and reading pattern files, and the ways each can fail. MakeSplitPattern
 * builds a four-record pattern with one layer, and EncodePatternFile gives good bytes that
 * WithField and substr damage field by field before ReadPatternFile sees them. The offsets used
 * are the board count at 48, 520-byte boards from 52, then an 8-byte trim, the material, a layer
 * count 72 bytes after the trim, and the layers. The refusal tests check that a rejected file
 * leaves the open model's boards, material and undo count unchanged.
 */
#include "kerfpilot/pattern/patternfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

#include "kerfpilot/base/fileerrortext.h"
#include "platform/text/bytecodec.h"
#include "tests/kerfpilot/pattern/patterntest.h"

namespace {

class PatternFileTest : public PatternTest {
protected:
    std::filesystem::path PlanFile(const std::string& name) const {
        std::filesystem::create_directories(folder_.Path() / "NCData" / "PLAN1");
        return folder_.Path() / "NCData" / "PLAN1" / name;
    }

    // Sheet, two parts and a remnant; one layer with an entry for one part.
    void MakeSplitPattern(PatternModel& model) {
        NewSheet(model);
        // Two 1000 pieces at X 0 and 1004.8 leave a remnant at 2009.6, 430.4 long, so the pattern
        // has four records, and the layer's one entry labels code 000010.
        model.AddCutLines(1000.0, LengthCut, 2);
        model.SplitBoards();
        model.Trim = 12.5;
        model.PlannedCount = 6;
        model.RemainingCount = 4;
        model.Utilisation = 0.75f;
        model.Layers.resize(1);
        model.Layers[0].SheetCount = 6;
        model.Layers[0].Entries = {"000010,门板"};
    }

    // The bytes with one little-endian field, an int32 or a double, replaced.
    template <typename Value>
    static std::string WithField(std::string bytes, std::size_t offset, Value value) {
        std::string field;
        text::ByteWriter writer(field);
        // Going through ByteWriter keeps a patch in the file's own encoding. Any value that is not
        // a double, plain int literals included, is written as an int32 over 4 bytes.
        if constexpr (std::is_same_v<Value, double>)
            writer.PutDouble(value);
        else
            writer.PutInt32(value);
        return bytes.replace(offset, field.size(), field);
    }

    static std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
};

TEST_F(PatternFileTest, NewPatternFileIs648Bytes) {
    PatternModel model(defaults_);
    const auto path = PlanFile("NEWPATTERN.ncp");
    // 648 = 52 header bytes + one 520-byte board + 72 bytes for trim, material and layer count + 4
    // bytes, with no layers.
    ASSERT_EQ(CreatePatternFile(path, model, defaults_), 1);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 648u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x58\x4D\x51", 4));
    EXPECT_EQ(Int32At(bytes, kRemainingCountOffset), 1);
    EXPECT_EQ(Int32At(bytes, 48), 1);  // one board
    // Offset 580 is 8 bytes past the trim at 572: the material field, NONE in UTF-16 with a
    // terminator.
    EXPECT_EQ(bytes.substr(60 + 520, 10), std::string("N\0O\0N\0E\0\0\0", 10));
    EXPECT_EQ(model.Modified, 0);
    EXPECT_EQ(model.Thickness, 14.0);
    EXPECT_EQ(model.Material, "NONE");
    EXPECT_EQ(model.SheetLength, 2440.0);
    // The kerf equals 4.8 taken as a float and widened, so it holds only float precision.
    EXPECT_EQ(model.Kerf, static_cast<double>(4.8f));

    EXPECT_EQ(CreatePatternFile(folder_.Path() / "missing" / "X.ncp", model, defaults_), 0);

    ASSERT_EQ(ReadPatternFile(path, model), 1);
    EXPECT_EQ(model.UndoCount, 1);  // reading pushes the pattern's first state
    EXPECT_EQ(model.CurrentBoard, 0);
}

TEST_F(PatternFileTest, WrittenPatternReadsBackFieldByField) {
    PatternModel written(defaults_);
    MakeSplitPattern(written);
    written.Boards[2].PreviewCut = CutItem{WidthCut, 1, 50.0};
    written.CurrentBoard = 2;
    const auto path = PlanFile("A.B.NCP");
    // The preview cut is cleared in the model itself, so written.Boards can be compared with what
    // is read back.
    ASSERT_EQ(WritePatternFile(path, written), 1);
    EXPECT_EQ(written.Modified, 0);
    EXPECT_EQ(written.Boards[2].PreviewCut.Kind, NoCut);  // cleared before writing

    const std::string bytes = ReadFileBytes(path);
    const std::size_t layers = 128 + 520 * 4;
    // Layer data start at 128 + 520 * 4 with a sheet count of 6, then three 4096-byte entry blocks
    // here. The layer holds one entry, so the second block begins with zero.
    EXPECT_EQ(bytes.size(), layers + 4 + 3 * 4096);
    EXPECT_EQ(Int32At(bytes, layers), 6);
    EXPECT_EQ(Int32At(bytes, layers + 4 + 4096), 0);  // second block empty

    PatternModel read(defaults_);
    std::string error;
    ASSERT_EQ(ReadPatternFile(path, read, &error), 1) << error;
    EXPECT_EQ(read.SheetLength, written.SheetLength);
    EXPECT_EQ(read.SheetWidth, written.SheetWidth);
    EXPECT_EQ(read.Thickness, written.Thickness);
    EXPECT_EQ(read.Kerf, written.Kerf);
    EXPECT_EQ(read.PlannedCount, 6);
    EXPECT_EQ(read.RemainingCount, 4);
    EXPECT_EQ(read.Utilisation, 0.75f);
    EXPECT_EQ(read.Trim, 12.5);
    EXPECT_EQ(read.Material, "MDF");
    EXPECT_EQ(read.Boards, written.Boards);
    EXPECT_EQ(read.BoardCount, 4);
    ASSERT_EQ(read.Layers.size(), 1u);
    EXPECT_EQ(read.Layers[0].SheetCount, 6);
    EXPECT_EQ(read.Layers[0].Entries, written.Layers[0].Entries);
    EXPECT_EQ(read.LayerCount, 1);
    // Reading makes the last board current, not the board that was current when saved.
    EXPECT_EQ(read.CurrentBoard, 3);  // the last board
    EXPECT_EQ(read.Modified, 0);
}

TEST_F(PatternFileTest, LayersKeepOnlyTheirFirstEntriesAndNoEmptyOnes) {
    PatternModel model(defaults_);
    MakeSplitPattern(model);
    // With three finished parts only the first three entries are kept, so c,3 is lost, and the
    // empty entry is not read back.
    model.Layers[0].Entries = {"", "a,1", "b,2", "c,3"};  // three finished parts
    const auto path = PlanFile("P.ncp");
    ASSERT_EQ(WritePatternFile(path, model), 1);
    PatternModel read(defaults_);
    ASSERT_EQ(ReadPatternFile(path, read), 1);
    EXPECT_EQ(read.Layers[0].Entries, (std::vector<std::string>{"a,1", "b,2"}));
}

TEST_F(PatternFileTest, MaterialKeeps31Characters) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.Material = std::string(40, 'M');
    const auto path = PlanFile("P.ncp");
    ASSERT_EQ(WritePatternFile(path, model), 1);
    // Writing shortens the model's own material to 31 characters, not only the copy in the file.
    EXPECT_EQ(model.Material, std::string(31, 'M'));
    PatternModel read(defaults_);
    ASSERT_EQ(ReadPatternFile(path, read), 1);
    EXPECT_EQ(read.Material, std::string(31, 'M'));
}

TEST_F(PatternFileTest, UnmodifiedPatternIsNotWritten) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.Modified = 0;
    const auto path = PlanFile("P.ncp");
    // An unmodified pattern counts as saved, yet no file is created.
    EXPECT_EQ(WritePatternFile(path, model), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PatternFileTest, NamesComeFromThePath) {
    const PatternNames names = NamesFromPatternPath("/x/NCData/PLAN1/A.B.NCP");
    EXPECT_EQ(names.PlanName, "PLAN1");
    // The plan name is the parent folder and the pattern name is the file name without its last
    // extension.
    EXPECT_EQ(names.PatternName, "A.B");
    EXPECT_EQ(NamesFromPatternPath("/x/PLAN1/NODOT").PatternName, "NODOT");
}

TEST_F(PatternFileTest, FailedSaveKeepsThePreviousFileAndTheModifiedFlag) {
    PatternModel model(defaults_);
    NewSheet(model);
    const auto path = PlanFile("P.ncp");
    ASSERT_EQ(WritePatternFile(path, model), 1);
    const std::string before = ReadFileBytes(path);

    MakeSplitPattern(model);  // a larger file than the limit below allows
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored before the limit is lowered, so going past the limit makes the write fail
    // with an error instead of ending the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // The split pattern needs 52 + 4 * 520 bytes for its header and boards alone, well over 1000.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = WritePatternFile(path, model);
    // Limit and handler are put back before any check, so a failed expectation cannot leave them
    // in force.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, 0);
    // Modified stays set after the failure, so the pattern still counts as unsaved.
    EXPECT_EQ(model.Modified, 1);
    EXPECT_EQ(ReadFileBytes(path), before);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename(), "P.ncp");  // no half-written file left beside it
}

// F3 writes the count of a pattern that is not open in place; the log says why it could not.
TEST_F(PatternFileTest, ARemainingCountThatCannotBeWrittenSaysWhy) {
    std::error_code error;
    const auto missing = PlanFile("gone.ncp");
    EXPECT_FALSE(WriteRemainingCount(missing, 1, &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // The line joins the given prefix, the path and a reason text chosen from the error code.
    EXPECT_EQ(FileFailureLine("剩余数量未能写入图案文件：", missing, error),
              "剩余数量未能写入图案文件：" + missing.string() + "，原因：文件或文件夹不存在");
}

// Bad files: each is refused with a reason and leaves the open pattern as it was.
TEST_F(PatternFileTest, BadFilesAreRefused) {
    PatternModel source(defaults_);
    MakeSplitPattern(source);
    const std::string good = EncodePatternFile(source);
    const std::size_t firstBoard = 52;
    const std::size_t layerCount = 124 + 520 * 4;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"wrong magic", WithField(good, 0, 0x514D5801)},
        {"short header", good.substr(0, 40)},
        {"no boards", WithField(good, 48, 0)},
        {"negative board count", WithField(good, 48, -1)},
        {"boards beyond the end", WithField(good, 48, 5)},
        {"huge board count", WithField(good, 48, 0x7FFFFFFF)},
        {"cut count 23", WithField(good, firstBoard + 488, 23)},
        {"cut count -1", WithField(good, firstBoard + 488, -1)},
        {"huge repeat count", WithField(good, firstBoard + 140, 2000000000)},
        {"sheet with a parent", WithField(good, firstBoard + 64, 0)},
        {"parent out of range", WithField(good, firstBoard + 520 + 64, 4)},
        {"negative parent", WithField(good, firstBoard + 520 + 64, -1)},
        {"layers beyond the end", WithField(good, layerCount, 2)},
        {"negative layer count", WithField(good, layerCount, -1)},
        {"cut short in a layer", good.substr(0, good.size() - 1)},
        {"bytes after the layers", good + "x"},
        {"cut short before the material", good.substr(0, layerCount - 30)},
    };
    // The open model differs from the file's pattern, so any partial load would show in its
    // boards, material or undo count.
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(700.0, WidthCut, 1);
    model.Material = "OPEN";
    const std::vector<PatternBoard> boards = model.Boards;
    const int undoCount = model.UndoCount;
    for (const Case& c : cases) {
        const auto path = folder_.WriteFile("bad.ncp", c.bytes);
        std::string error;
        EXPECT_EQ(ReadPatternFile(path, model, &error), 0) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(model.Boards, boards) << c.name;
        EXPECT_EQ(model.Material, "OPEN") << c.name;
        EXPECT_EQ(model.UndoCount, undoCount) << c.name;
    }
    std::string error;
    EXPECT_EQ(ReadPatternFile(folder_.Path() / "none.ncp", model, &error), 0);
    EXPECT_NE(error.find("无法打开"), std::string::npos);
    // After every refusal the same model still reads the good file.
    EXPECT_EQ(ReadPatternFile(folder_.WriteFile("good.ncp", good), model), 1);
}

// Values out of range are refused like damaged structure, the field named, the open pattern kept.
TEST_F(PatternFileTest, ValuesOutOfRangeAreRefusedWithTheFieldNamed) {
    PatternModel source(defaults_);
    MakeSplitPattern(source);
    const std::string good = EncodePatternFile(source);
    const std::size_t firstBoard = 52;
    const std::size_t trim = 52 + 520 * 4;
    const std::size_t layerCount = trim + 72;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case puts a NaN, infinite, negative, too large or out-of-range integer into one field,
    // and the error text must contain that field's name string.
    const struct {
        std::string bytes;
        const char* field;
    } cases[] = {
        {WithField(good, firstBoard + 144, nan), "裁切线0的相对距离"},
        {WithField(good, firstBoard + 144, -5.0), "裁切线0的相对距离"},
        {WithField(good, firstBoard + 144, 1e300), "裁切线0的相对距离"},
        {WithField(good, 4, inf), "板材长度"},
        {WithField(good, 12, 100000.5), "板材宽度"},
        {WithField(good, 28, -4.8), "锯片宽度"},
        {WithField(good, trim, nan), "裁边值"},
        {WithField(good, 36, std::int32_t{-2147483647}), "重复数量"},
        {WithField(good, 40, std::int32_t{16777473}), "未加工数量"},
        {WithField(good, layerCount + 4, std::int32_t{16777473}), "图层0的包含板数"},
        {WithField(good, firstBoard + 520 + 120, -1.0), "子板1：X坐标"},
        {WithField(good, firstBoard + 520 + 72, nan), "子板1：长度"},
    };
    PatternModel model(defaults_);
    NewSheet(model);
    model.Material = "OPEN";
    const std::vector<PatternBoard> boards = model.Boards;
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ReadPatternFile(folder_.WriteFile("bad.ncp", c.bytes), model, &error), 0)
            << c.field;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_EQ(model.Boards, boards) << c.field;
        EXPECT_EQ(model.Material, "OPEN") << c.field;
    }
    // A remnant one kerf long in the negative is what a split of exact pieces leaves.
    EXPECT_EQ(
        ReadPatternFile(
            folder_.WriteFile("remnant.ncp", WithField(good, firstBoard + 520 + 72, -4.8)), model),
        1);
}

TEST_F(PatternFileTest, SaveKeepsTheFilesPermissionBits) {
    PatternModel model(defaults_);
    MakeSplitPattern(model);
    const auto path = PlanFile("R.ncp");
    ASSERT_EQ(WritePatternFile(path, model), 1);
    // The file is made read-only for its owner, yet the second save succeeds and the file keeps
    // mode 0400.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    model.Trim = 3.0;
    model.Modified = 1;
    ASSERT_EQ(WritePatternFile(path, model), 1);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read);
}

}  // namespace

/*
 * Tests the station document against a temporary application folder. Starting a new document reads
 * the text and settings files and opens the run log, and closing writes settings back. Pattern
 * files are created, read, listed in a plan and opened one after another, and the view scale
 * follows the sheet and the canvas. The Document fixture sets the startup log text around each
 * test and builds the document on settings the test can still change. RemainingPatterns and
 * NextPattern build on it with a started document and a plan folder, and RecordingListener records
 * what the document says and returns preset answers.
 */
#include "kerfpilot/shell/kerfpilotdoc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/pattern/patternfile.h"
#include "labelsmith/labelformatfile.h"
#include "platform/text/encoding.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

// Records what the document reports and answers with preset values: the layer dialog hands back
// DialogLayers and returns DialogOk, and each yes/no question is kept and answered with Answer. By
// default the dialog is cancelled and every question is answered no.
class RecordingListener : public DocumentListener {
public:
    void ShowLogLine(const std::string& line) override { Lines.push_back(line); }
    bool RunLayerDialog(const PatternModel&, const LabelTemplateHolder&, const fs::path&,
                        std::vector<LayerRecord>& layers) override {
        layers = DialogLayers;
        return DialogOk;
    }
    bool AskYesNo(const std::string& question) override {
        Questions.push_back(question);
        return Answer;
    }
    std::vector<std::string> Lines;
    int StatusChanges = 0;
    bool DialogOk = false;
    std::vector<LayerRecord> DialogLayers;
    std::vector<std::string> Questions;
    bool Answer = false;
    void StatusChanged() override { ++StatusChanges; }
};

// Entries come in directory_iterator order, which is unspecified, so callers compare against a
// single path or only count the entries.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    return files;
}

// The text after the time and the code, as the log screen splits a line.
std::string LineText(const std::string& line) {
    // Skips to just past the second space and keeps the rest, spaces included: "t 1 计划 A  已删除"
    // gives "计划 A  已删除". A line with fewer than two spaces comes back whole, because npos + 1
    // wraps to 0.
    return line.substr(line.find(' ', line.find(' ') + 1) + 1);
}

// Little-endian, least significant byte first: 2 gives the bytes 02 00 00 00, and -1 gives four FF
// bytes.
std::string Int32Bytes(std::int32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
    return bytes;
}

// The head of a pattern file: the magic, then the remaining quantity at byte 40.
std::string PatternFile(std::int32_t remaining) {
    // 4 + 36 + 4 + 16 bytes, 60 in all, so the count fills bytes 40 to 43.
    return Int32Bytes(0x514D5800) + std::string(36, '\0') + Int32Bytes(remaining) +
           std::string(16, '\0');
}

class Document : public ::testing::Test {
protected:
    // The first log line of every start carries this text, as StartsWithoutAnyFile checks;
    // clearing it keeps it from reaching tests outside this fixture.
    void SetUp() override { StartupLogText() = "系统启动！"; }
    void TearDown() override { StartupLogText().clear(); }

    TempAppFolder folder;
    // The document's model takes the undo store in the test's own temporary folder.
    ScopedTemporaryFolder temporary{folder.Path() / "tmp"};
    // Declared before doc so it is built first; the document keeps using it, since
    // SetDefaultBoardSize changes it, as checked at the end of
    // SavesTheDefaultBoardSizeIntoTheLimitFile.
    DefaultSettings defaults;
    CKerfpilotDoc doc{defaults};
};

// In an empty folder every file-based value keeps its default, and the system parameters can be
// neither saved nor loaded.
TEST_F(Document, StartsWithoutAnyFile) {
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.AppFolder, folder.Path());
    EXPECT_EQ(doc.NCDataRoot, folder.Path() / "NCData");
    EXPECT_TRUE(doc.ErrorTexts.empty() && doc.WorkStateTexts.empty() && doc.StateTexts1994.empty());
    EXPECT_EQ(doc.PrintSettings.PrintMode, PrintSettings::kLabelPrinter);
    EXPECT_EQ(doc.PrintLogo, "");
    EXPECT_EQ(doc.FirstOutFirstCut, 0);
    EXPECT_EQ(doc.LabelTemplate.Loaded, 0);
    EXPECT_TRUE(doc.PrinterCodes.empty());
    EXPECT_EQ(doc.Plc.Connected, 0);
    EXPECT_FALSE(doc.SaveSystemParameters());
    EXPECT_FALSE(doc.LoadSystemParameters());

    // The log folder is made, so the run is logged from its first line.
    ASSERT_EQ(FilesIn(folder.Path() / "log"), std::vector<fs::path>{doc.LogPath});
    ASSERT_EQ(doc.LogLines.size(), 1u);
    EXPECT_EQ(LineText(doc.LogLines[0]), "系统启动！");
    // Characters 19 to 21 hold the code between spaces, so the startup line is logged with code 0.
    EXPECT_EQ(doc.LogLines[0].substr(19, 3), " 0 ");
    EXPECT_EQ(ReadFileBytes(doc.LogPath), text::Utf8ToCodePage(doc.LogLines[0] + "\r\n"));
}

TEST_F(Document, NewJobTakesTheSettingsBladeThickness) {
    defaults.BladeThickness = 3.2f;
    const CKerfpilotDoc other{defaults};
    // The kerf is taken from the settings when the document is built, so other must be made after
    // the thickness is set.
    EXPECT_FLOAT_EQ(other.Job.kerf, 3.2f);
    EXPECT_EQ(other.Job.ready, 0);
    EXPECT_EQ(other.Job.totalSheets, 1);
    EXPECT_EQ(other.Job.remainingSheets, 1);
    EXPECT_EQ(other.Job.sheetsPerLoad, 1);
    EXPECT_EQ(other.DownloadActive, 0);
}

TEST_F(Document, ReadsTheTextAndSettingsFiles) {
    // Surrounding spaces are trimmed and blank or whitespace-only lines dropped, so seven lines
    // give five texts.
    folder.WriteFile("errortext.txt", "e0\r\n e1 \r\ne2\r\ne3\r\n\r\n   \r\ne4\r\n");
    // Bare "\n" endings and a last line with no ending are read as well.
    folder.WriteFile("infotext1992.txt", "w0\nw1");
    folder.WriteFile("infotext1994.txt", "s0\n");
    // The logo is read from the code page, and the first non-blank line, trimmed, is kept.
    folder.WriteFile("printlogo.txt", text::Utf8ToCodePage("\r\n  \r\n 标志 \r\nsecond\r\n"));
    // A 24-byte settings file whose leading int is 2 selects label text files.
    folder.WriteFile("printinfo.ini", Int32Bytes(2) + std::string(20, '\0'));
    folder.WriteFile("ini/cutdirect.dat", Int32Bytes(1));
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.ErrorTexts, (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
    EXPECT_EQ(doc.WorkStateTexts, (std::vector<std::string>{"w0", "w1"}));
    EXPECT_EQ(doc.StateTexts1994, std::vector<std::string>{"s0"});
    EXPECT_EQ(doc.PrintLogo, "标志");
    EXPECT_EQ(doc.PrintSettings.PrintMode, PrintSettings::kLabelTextFiles);
    EXPECT_EQ(doc.FirstOutFirstCut, 1);
}

// The lists are filled afresh rather than appended to (two error texts, not four), and the second
// start adds no log line or log file.
TEST_F(Document, CreatingTwiceRefillsAndKeepsTheRunLog) {
    folder.WriteFile("errortext.txt", "e0\r\ne1\r\n");
    CPrintTemplate layout;
    layout.AddItem(CLabelItem());
    FieldList fields;
    fields.SetLines("CODE", "A1");
    ASSERT_TRUE(label_format::Write(folder.Path() / "printtmpl.ini", layout, fields));
    ASSERT_TRUE(doc.OnNewDocument());
    const auto logPath = doc.LogPath;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.ErrorTexts.size(), 2u);
    EXPECT_EQ(doc.LabelTemplate.Loaded, 1);
    EXPECT_EQ(doc.LabelTemplate.Template.Items.size(), 1u);
    EXPECT_EQ(doc.LabelTemplate.FieldNames(), std::vector<std::string>{"CODE"});
    EXPECT_EQ(doc.PrinterCodes.size(), 22u);
    EXPECT_EQ(doc.LogPath, logPath);
    EXPECT_EQ(doc.LogLines.size(), 1u);
    EXPECT_EQ(FilesIn(folder.Path() / "log").size(), 1u);
}

TEST_F(Document, ShortCutDirectFileKeepsTheSetting) {
    // Three bytes are shorter than the four-byte int, so the first byte of 1 is ignored and the
    // default 0 stays.
    folder.WriteFile("ini/cutdirect.dat", std::string("\x01\x00\x00", 3));
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.FirstOutFirstCut, 0);
}

TEST_F(Document, ClosingWritesPrintSettingsAndCutOrder) {
    // 23 bytes do not make a setting; closing must still write a file that Load accepts.
    folder.WriteFile("printinfo.ini", "23 bytes, not a setting");
    folder.WriteFile("ini/cutdirect.dat", Int32Bytes(0));
    ASSERT_TRUE(doc.OnNewDocument());
    doc.FirstOutFirstCut = 1;
    doc.PrintSettings.PrintMode = PrintSettings::kNoLabels;
    doc.OnCloseDocument();
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini/cutdirect.dat"), Int32Bytes(1));
    PrintSettings saved;
    ASSERT_TRUE(saved.Load(folder.Path() / "printinfo.ini"));
    EXPECT_EQ(saved.PrintMode, PrintSettings::kNoLabels);
}

TEST_F(Document, LogLinesReachListenerAndFile) {
    RecordingListener listener;
    // Set before the start, so the startup line also reaches the listener and the two lists match.
    doc.SetListener(&listener);
    ASSERT_TRUE(doc.OnNewDocument());
    // The code 1 lands in the line between the time and the text, and the double space inside the
    // text survives.
    EXPECT_EQ(doc.WriteLog("计划 A  已删除", 1), 0);
    ASSERT_EQ(listener.Lines, doc.LogLines);
    EXPECT_EQ(LineText(doc.LogLines[1]), "计划 A  已删除");
    EXPECT_EQ(ReadFileBytes(doc.LogPath),
              text::Utf8ToCodePage(doc.LogLines[0] + "\r\n" + doc.LogLines[1] + "\r\n"));
}

TEST_F(Document, LogKeepsGoingWhenTheFileIsGone) {
    ASSERT_TRUE(doc.OnNewDocument());
    // The next write recreates the file holding only the new line, and losing the file is not
    // shown as a fault.
    fs::remove(doc.LogPath);  // the log screen deleted every log file
    doc.WriteLog("after", 0);
    EXPECT_EQ(ReadFileBytes(doc.LogPath), text::Utf8ToCodePage(doc.LogLines[1] + "\r\n"));

    EXPECT_EQ(doc.Status.FaultLine(), "故障：无");
}

TEST_F(Document, ALogThatCannotBeWrittenIsSaidOnceAndKeepsItsLinesOnScreen) {
    // A plain file named "log" stops the log folder from being made.
    folder.WriteFile("log", "a file where the log folder should be");
    RecordingListener listener;
    doc.SetListener(&listener);
    ASSERT_TRUE(doc.OnNewDocument());
    doc.WriteLog("fault", 1);
    doc.WriteLog("fault again", 1);
    // The five lines are the startup line, the reason, the fault line and the two writes. The
    // listener sees one status change, so the second write does not report the failure again.
    ASSERT_EQ(doc.LogLines.size(), 5u);
    EXPECT_EQ(LineText(doc.LogLines[0]), "系统启动！");
    EXPECT_NE(LineText(doc.LogLines[1]).find("日志文件无法写入"), std::string::npos);
    EXPECT_EQ(LineText(doc.LogLines[2]), "故障：日志文件无法写入");
    EXPECT_EQ(LineText(doc.LogLines[4]), "fault again");
    EXPECT_EQ(listener.Lines, doc.LogLines);
    EXPECT_EQ(listener.StatusChanges, 1);
    EXPECT_EQ(doc.Status.FaultLine(), "故障：日志文件无法写入");
}

// Another owner holds this station's undo store: the run goes on without undo and says so once.
TEST_F(Document, AnUndoStoreThatCannotBeOpenedIsSaidOnce) {
    RecordingListener listener;
    // The fixture's document already holds the store in the same temporary folder, so this second
    // one cannot open it from its constructor on.
    CKerfpilotDoc second(defaults);
    ASSERT_EQ(second.Pattern.UndoOpen, 0);
    second.SetListener(&listener);
    ASSERT_TRUE(second.OnNewDocument());
    // Started twice, yet it keeps three lines: the startup line, the reason naming UndoPath and
    // the fault line, so the failure is told once.
    ASSERT_TRUE(second.OnNewDocument());
    ASSERT_EQ(second.LogLines.size(), 3u);
    const std::string said = LineText(second.LogLines[1]);
    EXPECT_NE(said.find("撤销文件无法打开"), std::string::npos);
    EXPECT_NE(said.find(second.Pattern.UndoPath.string()), std::string::npos);
    EXPECT_NE(text::CodePageToUtf8(ReadFileBytes(second.LogPath)).find(said), std::string::npos);
    EXPECT_EQ(LineText(second.LogLines[2]), "故障：撤销文件无法打开，不能撤销");
    EXPECT_EQ(listener.StatusChanges, 1);
    EXPECT_EQ(second.Status.FaultLine(), "故障：撤销文件无法打开，不能撤销");
    second.SetListener(nullptr);

    // The fixture's document holds the store, so it shows no fault.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.Status.FaultLine(), "故障：无") << "the first station's store is open";
}

TEST_F(Document, ClosingInAFreshFolderSavesItsFiles) {
    ASSERT_TRUE(doc.OnNewDocument());
    doc.FirstOutFirstCut = 1;
    // Closing returns the files it could not save, so an empty list means every file was written.
    EXPECT_TRUE(doc.OnCloseDocument().empty());
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini/cutdirect.dat"), Int32Bytes(1));
}

TEST_F(Document, ClosingInAReadOnlyFolderNamesTheFilesNotSaved) {
    std::string limits;
    for (int i = 0; i < 18; ++i) {
        limits += std::to_string(i) + "\r\n";
    }
    folder.WriteFile("ini/limit.txt", limits);
    ASSERT_TRUE(doc.OnNewDocument());
    // Made read-only after the start, so the start itself could read and create its files.
    ReadOnlyFolder readOnly(folder.Path());
    EXPECT_EQ(doc.SaveLimits(), std::vector<fs::path>{folder.Path() / "ini/limit.txt"});
    // Only these two files are named, printinfo.ini first.
    EXPECT_EQ(doc.OnCloseDocument(), (std::vector<fs::path>{folder.Path() / "printinfo.ini",
                                                            folder.Path() / "ini/cutdirect.dat"}));
}

// Mixes files that count as remaining patterns with files that must not: a zero or negative count,
// a wrong head, a short file, other extensions and a folder named like a pattern.
class RemainingPatterns : public Document {
protected:
    void SetUp() override {
        Document::SetUp();
        ASSERT_TRUE(doc.OnNewDocument());
        doc.PlanName = "Plan1";
        folder.WriteFile("NCData/Plan1/a.ncp", PatternFile(2));
        folder.WriteFile("NCData/Plan1/B.NCP", PatternFile(0));
        folder.WriteFile("NCData/Plan1/c.Ncp", PatternFile(3));
        folder.WriteFile("NCData/Plan1/d.ncp", PatternFile(-1));
        folder.WriteFile("NCData/Plan1/e.ncp", "not a pattern file at all, though long enough");
        // The 43 bytes stop one byte short of the count at bytes 40 to 43.
        folder.WriteFile("NCData/Plan1/f.ncp", PatternFile(5).substr(0, 43));  // cut short
        folder.WriteFile("NCData/Plan1/g.lab", PatternFile(4));
        folder.WriteFile("NCData/Plan1/h.ncp", PatternFile(1));
        folder.WriteFile("NCData/Plan1/i.ncp.bak", PatternFile(1));  // the extension is ".bak"
        fs::create_directories(folder.Path() / "NCData/Plan1/x.ncp");
    }
    fs::path PlanFile(const char* name) const { return folder.Path() / "NCData/Plan1" / name; }
};

TEST_F(RemainingPatterns, ListsThePatternsAfterTheOpenOne) {
    doc.PatternPath = PlanFile("A.NCP");  // another letter case than on disk
    // After a.ncp come B.NCP (count 0), d (count -1), e (no pattern head), f (short), g.lab,
    // i.ncp.bak and the folder x.ncp, all left out, so only c and h are listed.
    EXPECT_EQ(doc.ListRemainingPatterns(), 2);
    EXPECT_EQ(doc.RemainingPatterns, (std::vector<fs::path>{PlanFile("c.Ncp"), PlanFile("h.ncp")}));
    EXPECT_EQ(doc.PatternPath, PlanFile("A.NCP"));  // stored paths keep their case
}

TEST_F(RemainingPatterns, EmptyWhenTheOpenPatternIsNotListed) {
    // B.NCP and f.ncp exist but are not themselves listable, so nothing follows them, just as for
    // a missing file or an empty path.
    for (const char* open : {"B.NCP", "f.ncp", "missing.ncp", ""}) {
        doc.PatternPath = open[0] ? PlanFile(open) : fs::path();
        EXPECT_EQ(doc.ListRemainingPatterns(), 0) << open;
        EXPECT_TRUE(doc.RemainingPatterns.empty()) << open;
    }
    doc.PlanName = "NoSuchPlan";
    doc.PatternPath = PlanFile("a.ncp");
    EXPECT_EQ(doc.ListRemainingPatterns(), 0);
}

// The expected numbers take the fit as the smaller of the canvas aspect and length / width, and
// the relative scale as fit divided by that ratio. For 1220x2440 on aspect 1 the ratio is 0.5, so
// the fit is 0.5 and the relative scale 1.
TEST_F(Document, ViewScaleFitsTheSheetToTheCanvas) {
    const struct {
        double length, width, aspect, fit, relative;
    } cases[] = {
        {2440, 1220, 1.0, 1.0, 0.5},
        {1220, 2440, 1.0, 0.5, 1.0},
        {2440, 1220, 4.0, 2.0, 1.0},
        {2000, 1000, 2.0, 2.0, 1.0},
    };
    for (const auto& c : cases) {
        doc.CanvasAspect = c.aspect;
        doc.SetViewScale(c.length, c.width);
        EXPECT_DOUBLE_EQ(doc.FitScale, c.fit) << c.length << "x" << c.width << " on " << c.aspect;
        EXPECT_DOUBLE_EQ(doc.RelativeScale, c.relative);
        EXPECT_EQ(doc.PatternLength, c.length);
        EXPECT_EQ(doc.PatternWidth, c.width);
    }
}

TEST_F(Document, CanvasAspectRescalesOnlyAnOpenPattern) {
    doc.SetViewScale(2440, 1220);
    // With no pattern open the new aspect leaves the scale alone, so the relative scale stays at
    // 0.5.
    doc.SetCanvasAspect(4.0);
    EXPECT_DOUBLE_EQ(doc.RelativeScale, 0.5);
    doc.Pattern.SheetLength = 2440;
    doc.Pattern.SheetWidth = 1220;
    doc.PatternOpen = 1;
    // With the sheet set and a pattern open, aspect 4 on 2440x1220 gives a fit of 2 and a relative
    // scale of 1, as in the third case above.
    doc.SetCanvasAspect(4.0);
    EXPECT_DOUBLE_EQ(doc.FitScale, 2.0);
    EXPECT_DOUBLE_EQ(doc.RelativeScale, 1.0);
}

TEST_F(Document, SavesTheDefaultBoardSizeIntoTheLimitFile) {
    std::string limits;
    for (int i = 0; i < 18; ++i) {
        limits += std::to_string(i) + "\r\n";
    }
    const auto limitFile = folder.WriteFile("ini/limit.txt", limits);
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetDefaultBoardSize(2800.0f, 2070.5f);
    EXPECT_FLOAT_EQ(defaults.DefaultBoardLength, 2800.0f);
    doc.SaveLimits();
    const auto saved = ReadFileBytes(limitFile);
    // The length replaces the line after "14" and the width the line after "16", each written with
    // six decimals; the .bak file holds the same bytes as the saved file.
    EXPECT_NE(saved.find("14\r\n2800.000000\r\n16\r\n2070.500000"), std::string::npos) << saved;
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini/limit.bak"), saved);
}

}  // namespace

TEST_F(Document, CreatesWritesAndReadsThePatternFile) {
    ASSERT_TRUE(doc.OnNewDocument());
    // With no pattern open there is nothing to write, and it returns 0.
    EXPECT_EQ(doc.WritePattern(), 0);  // nothing open

    const fs::path file = folder.Path() / "NCData/Plan1/P1.ncp";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(doc.CreatePattern(file), 1);
    // The plan name comes from the folder and the pattern name from the file stem.
    EXPECT_EQ(fs::file_size(file), 648u);
    EXPECT_EQ(doc.PlanName, "Plan1");
    EXPECT_EQ(doc.PatternName, "P1");
    EXPECT_EQ(doc.PatternOpen, 1);

    const auto written = fs::last_write_time(file);
    // An unmodified pattern returns 1 without touching the file, so its write time does not
    // change.
    EXPECT_EQ(doc.WritePattern(), 1);  // unmodified: the file stays as it is
    EXPECT_EQ(fs::last_write_time(file), written);

    doc.LabelFirstSheet = 3;
    // Reading a pattern resets LabelFirstSheet to 0.
    ASSERT_EQ(doc.ReadPattern(file), 1);
    EXPECT_EQ(doc.LabelFirstSheet, 0);
    EXPECT_EQ(doc.Pattern.Boards.size(), 1u);
}

class NextPattern : public Document {
protected:
    void SetUp() override {
        Document::SetUp();
        ASSERT_TRUE(doc.OnNewDocument());
        fs::create_directories(folder.Path() / "NCData/Plan1");
    }
    // A pattern file with the remaining count, created through the document.
    fs::path MakePattern(const char* name, int remaining) {
        const fs::path file = folder.Path() / "NCData/Plan1" / name;
        EXPECT_EQ(doc.CreatePattern(file), 1);
        doc.Pattern.RemainingCount = remaining;
        doc.Pattern.Modified = 1;
        EXPECT_EQ(doc.WritePattern(), 1);
        return file;
    }
};

TEST_F(NextPattern, SkipsPatternsWithoutSheetsAndKeepsTheOpenPatternsEdits) {
    const fs::path first = MakePattern("p1.ncp", 0);
    const fs::path second = MakePattern("p2.ncp", 0);
    const fs::path third = MakePattern("p3.ncp", 4);
    const fs::path open = MakePattern("open.ncp", 2);
    doc.Pattern.Material = "oak";
    doc.Pattern.Modified = 1;
    doc.RemainingPatterns = {first, second, third};
    // p1 and p2 have no sheets left and are skipped; p3 is opened, its count of 4 is returned and
    // the list is used up.
    EXPECT_EQ(doc.OpenNextRemainingPattern(), 4);
    EXPECT_EQ(doc.PatternPath, third);
    EXPECT_TRUE(doc.RemainingPatterns.empty());
    EXPECT_EQ(doc.OpenNextRemainingPattern(), 0);

    ASSERT_EQ(doc.ReadPattern(open), 1);
    // The open pattern's unsaved material was written before switching away, so reading it back
    // shows "oak".
    EXPECT_EQ(doc.Pattern.Material, "oak");
}

TEST_F(NextPattern, AnOpenPatternThatCannotBeWrittenStaysOpen) {
    const fs::path next = MakePattern("p1.ncp", 3);
    const fs::path open = MakePattern("open.ncp", 2);
    fs::remove(open);
    // A folder now stands where the open pattern's file was, so its save fails before any switch.
    fs::create_directories(open / "blocked");  // the save cannot replace a folder
    doc.Pattern.Modified = 1;
    doc.RemainingPatterns = {next};
    // The switch is refused as a whole: the same pattern stays open and modified, and the list is
    // left untouched.
    EXPECT_EQ(doc.OpenNextRemainingPattern(), 0);
    EXPECT_EQ(doc.PatternPath, open);
    EXPECT_EQ(doc.Pattern.Modified, 1);
    EXPECT_EQ(doc.RemainingPatterns.size(), 1u);
}

TEST_F(Document, RefusesADamagedPatternAndKeepsTheOpenOne) {
    ASSERT_TRUE(doc.OnNewDocument());
    const fs::path good = folder.Path() / "NCData/Plan1/good.ncp";
    fs::create_directories(good.parent_path());
    ASSERT_EQ(doc.CreatePattern(good), 1);
    const auto logLines = doc.LogLines.size();

    const fs::path bad = folder.WriteFile("NCData/Plan1/bad.ncp", PatternFile(1));
    // The head is right, but 60 bytes cannot be decoded, so the file is refused, the open pattern
    // stays and one line logs the reason.
    EXPECT_EQ(doc.ReadPattern(bad), 0);
    EXPECT_EQ(doc.PatternPath, good);
    EXPECT_EQ(doc.Pattern.Boards.size(), 1u);
    EXPECT_EQ(doc.LogLines.size(), logLines + 1);  // the reason is logged
}

// Text patterns and the CSV table work on files: the open pattern keeps its unsaved changes.
TEST_F(Document, TextPatternsAndTheCsvTableLeaveTheOpenPattern) {
    CPrintTemplate layout;
    const struct {
        ItemKind kind;
        int field;
    } items[] = {{ItemKind::DynamicText, 2},
                 {ItemKind::StaticText, 0},
                 {ItemKind::Barcode, 0},
                 {ItemKind::DynamicText, 3},
                 {ItemKind::DynamicText, -1}};
    for (const auto& item : items) {
        CLabelItem& added = layout.AddItem(CLabelItem());
        added.Kind = item.kind;
        added.FieldIndex = item.field;
    }
    FieldList fields;
    fields.SetLines("名称,,条码", "a,b,c");
    ASSERT_TRUE(label_format::Write(folder.Path() / "printtmpl.ini", layout, fields));
    folder.WriteFile("UI_Language/csv_template.txt", "Sheet\r\nGroup\r\n");
    ASSERT_TRUE(doc.OnNewDocument());
    const fs::path file = folder.Path() / "NCData/Plan1/P1.ncp";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(doc.CreatePattern(file), 1);
    doc.Pattern.CurrentBoard = 0;
    // This cut is only in memory; the exports below work on the saved file, which has none.
    ASSERT_EQ(doc.Pattern.AddCutLines(600.0, WidthCut, 1), 1);  // unsaved

    ASSERT_EQ(doc.WriteTextPattern(file, folder.Path() / "P1.csv"), 1);
    const std::string text = text::CodePageToUtf8(ReadFileBytes(folder.Path() / "P1.csv"));
    EXPECT_TRUE(text.ends_with("#图层数据(标签项信息必须与标签模板一致)\r\n")) << text;
    // Importing the text back into P2 must give the same boards as the saved P1.
    ASSERT_EQ(doc.ImportTextPattern(folder.Path() / "P1.csv", file.parent_path() / "P2.ncp"), 1);
    PatternFileContent saved, imported;
    std::string error;
    ASSERT_TRUE(DecodePatternFile(ReadFileBytes(file), saved, error));
    ASSERT_TRUE(DecodePatternFile(ReadFileBytes(file.parent_path() / "P2.ncp"), imported, error));
    EXPECT_EQ(imported.Boards, saved.Boards);
    ASSERT_EQ(doc.ExportCuttingCsv(file, folder.Path() / "P1-groups.csv"), 1);
    EXPECT_EQ(ReadFileBytes(folder.Path() / "P1-groups.csv"),
              "Sheet\r\n2440.0,1420.0,NONE,14.0,,4.8,0\r\n\r\n");  // the saved file has no cut

    EXPECT_EQ(doc.PatternPath, file);
    EXPECT_EQ(doc.Pattern.Modified, 1);
    EXPECT_EQ(doc.Pattern.Boards[0].CutCount, 1);
    // Undo still takes back the unsaved cut, so the models used for the exports pushed nothing
    // onto the undo store.
    ASSERT_NE(doc.Pattern.Undo(), 0);  // the scratch models left the undo store alone
    EXPECT_EQ(doc.Pattern.Boards[0].CutCount, 0);

    // The label heading names the data fields of the template's texts and barcodes.
    doc.Pattern.Layers = {LayerRecord{1, {"000001,x"}}};
    // Saved first, because the text export reads the file. The expected heading lists field names
    // in item order: 条码 from field 2, then 名称 from the barcode's field 0, while the static text
    // and the fields 3 and -1 give no name.
    ASSERT_EQ(doc.WritePattern(), 1);
    ASSERT_EQ(doc.WriteTextPattern(file, folder.Path() / "P1.csv"), 1);
    EXPECT_NE(text::CodePageToUtf8(ReadFileBytes(folder.Path() / "P1.csv"))
                  .find("\r\n#编码(关键字-要求在图案中唯一),条码,名称\r\n"),
              std::string::npos);
}

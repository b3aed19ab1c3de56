#include "kerfpilot/editor/cuttinglistimport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/editor/consolebuffer.h"
#include "kerfpilot/editor/cuttinglistrows.h"
#include "kerfpilot/editor/names.h"
#include "kerfpilot/editor/newpatternfile.h"
#include "kerfpilot/editor/pendinglist.h"
#include "kerfpilot/pattern/nestingjob.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/bytecodec.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Messages of the nesting screen's language texts.
constexpr int kLeftInMessage = 160;
constexpr char kLeftIn[] = "存在未排列数据，请在文件：";
constexpr char kLeftSheets[] = "中查看！\n共需要:";
constexpr char kLeftUtilisation[] = "块板,板材平均利用率:";
constexpr int kAllDoneMessage = 163;
constexpr char kAllDone[] = "下料清单所有工件均已处理！\n共需要%d块板，板材平均利用率:%.1f%%%%";
constexpr int kListEmptyMessage = 164;
constexpr char kListEmpty[] = "下料清单文件内容为空！";
constexpr int kListUnreadableMessage = 165;
constexpr char kListUnreadable[] = "文件导入失败！";
constexpr char kListUnreadableBecause[] = "原因：%s";

constexpr char kListIsUtf16[] =
    "下料清单文件为UTF-16编码，无法导入：%s\n请将其另存为GBK或UTF-8编码的CSV文件后再导入。";
constexpr char kListIsBinary[] = "文件不是文本格式的下料清单，无法导入：%s";
constexpr char kHeaderUnreadable[] =
    "下料清单的表头无法识别（不是GBK或UTF-8编码），无法导入：%s\n请将其另存为GBK或UTF-"
    "8编码的CSV文件后再导入。";

constexpr char kRowLeftOut[] = "第%d行未导入：";
constexpr char kPartOfRowLeftOut[] = "第%d行未导入%d块：";
constexpr char kMoreRowsLeftOut[] = "另有%d行未导入";
constexpr char kSheetFileFailed[] = "图案文件无法写入：%s，原因：%s";
constexpr char kLeftFileFailed[] = "未排列数据文件无法写入：%s，原因：%s";
constexpr char kLeftFileMoved[] = "；本次未排列数据另存为：%s";
constexpr char kLeftInLogOnly[] = "；本次未排列数据只记录在日志文件：%s";
constexpr char kLeftRowLogged[] = "未排列数据第%d行：%s";
constexpr char kNoLogFile[] = "（日志）";
constexpr char kImportTitle[] = "导入工件清单";
constexpr char kImportProgress[] = "已处理%lld/%lld块板，已写入%d个图案文件";
constexpr char kImportCancelled[] =
    "导入已取消！未导入的工件已列入文件：%s\n已写入%d个图案文件，共%d块板。";
constexpr char kImportStopped[] =
    "系统退出，导入已停止！未导入的工件已列入文件：%s\n已写入%d个图案文件，共%d块板。";
constexpr char kImportUnfinished[] =
    "有图案文件无法写入，导入未完成！未导入的工件已列入文件：%s\n已写入%d个图案文件，共%d块板。";
constexpr std::size_t kRowsReported = 20;

constexpr char kLengthFault[] = "长度非法";
constexpr char kWidthFault[] = "宽度非法";
constexpr char kQuantityFault[] = "数量非法";
constexpr char kColumnMissing[] = "缺少列";
constexpr char kDoesNotFit[] = "尺寸超出板材";
constexpr char kOpenQuote[] = "引号不完整";
constexpr char kLineTooLong[] = "行过长";
constexpr char kNotPlaced[] = "无法排入板材";
constexpr char kNotWritten[] = "图案文件无法写入";
constexpr char kCancelled[] = "导入已取消";
constexpr char kStopped[] = "系统退出，导入已停止";
constexpr char kNoRowReads[] =
    "按所选的列，清单中没有一行可以导入（第%d行：%s）。\n请重新指定长度、宽度、数量等数据所在的"
    "列。";
constexpr char kLeftFileKept[] = "未排列数据文件%s已存在，保留不变；本次未排列数据另存为：%s";
constexpr int kMostLeftFileNumbers = 999;

constexpr char kNoField[] = "NONE";
constexpr char kFullWidthComma[] = "，";
constexpr double kTrimWithoutDialog = 10.0;

// A pending entry of the job by its size, exactly as its first row gave it: no two entries of a
// job have the same.
using EntrySize = std::pair<double, double>;

// A row that reads: its fields and values.
struct ListRow {
    int Line = 0;
    std::string Bytes;  // as the list holds it
    std::vector<std::string> Fields;
    double Length = 0.0;
    double Width = 0.0;
    int Quantity = 0;
    std::string Material;
    std::string Thickness;

    std::string GroupKey() const { return Material + "_H" + Thickness; }
    // The thickness its sheet gets: 0 unless the field is a thickness every pattern reader
    // accepts.
    double SheetThickness() const {
        double thickness = 0.0;
        if (!ParseDouble(Thickness, thickness) || !CheckMillimetres({}, thickness).empty()) {
            return 0.0;
        }
        return thickness;
    }
    // Rows of one group have as many fields and the same material and thickness texts.
    std::string GroupFields() const {
        return std::to_string(Fields.size()) + '\n' + Material + '\n' + Thickness;
    }
    PendingBoard Board() const {
        PendingBoard board;
        board.Set(Length, Width, Quantity, {});
        return board;
    }
};

// A row of the left file, as the list holds it (its quantity changed when some of its boards were
// cut), and the console's line on it.
struct LeftRow {
    int Line;
    std::string Bytes;
    std::string Why;
};

// The label texts of a group ("L600.0_W400.0,<fields>", one per row) with the number of parts
// each labels. A part takes the first text of its size, or of its size turned, that still labels
// parts.
class GroupLabels {
public:
    void Clear() { *this = GroupLabels(); }

    void Add(std::string text, int count) {
        const auto fields = text.find(',');
        if (fields != std::string::npos) {  // a text without fields is taken by no part
            queues_[text.substr(0, fields + 1)].Entries.push_back(
                static_cast<int>(entries_.size()));
        }
        entries_.push_back({std::move(text), count});
        ++left_;
    }

    // The text taken for a part of the key (its size and ','), or the turned key; null when none.
    const std::string* Take(const std::string& key, const std::string& turnedKey) {
        Queue* first = Front(key);
        if (Queue* turned = turnedKey.empty() ? nullptr : Front(turnedKey);
            turned && (!first || turned->Entries[turned->Next] < first->Entries[first->Next])) {
            first = turned;
        }
        if (!first) {
            return nullptr;
        }
        const int entry = first->Entries[first->Next];
        if (--entries_[entry].Remaining == 0) {
            ++first->Next;
            --left_;
        }
        return &entries_[entry].Text;
    }

    // No text labels a part any more.
    bool Empty() const { return left_ == 0; }

private:
    struct Entry {
        std::string Text;
        int Remaining;
    };
    struct Queue {
        std::vector<int> Entries;  // in list order
        std::size_t Next = 0;      // the first that still labels parts
    };
    Queue* Front(const std::string& key) {
        const auto queue = queues_.find(key);
        return queue != queues_.end() && queue->second.Next < queue->second.Entries.size()
                   ? &queue->second
                   : nullptr;
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::string, Queue> queues_;
    std::size_t left_ = 0;
};

// A pattern file that could not be written, and why.
struct FailedFile {
    fs::path Path;
    std::error_code Why;
};

// The language text as the console shows it: "\n" escapes as line ends, "%%" as '%'.
std::string ConsoleText(std::string_view text) {
    std::string shown = ExpandLineEscapes(text);
    for (auto at = shown.find("%%"); at != std::string::npos; at = shown.find("%%", at + 1)) {
        shown.erase(at, 1);
    }
    return shown;
}

// Moves the written file to its name unless something there has that name already (errno
// EEXIST).
bool LinkAsNew(const fs::path& written, const fs::path& path) {
    if (::link(written.c_str(), path.c_str()) == 0) {
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) {
        return false;
    }
    // A file system without hard links, such as a memory stick's.
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error))) {
        errno = EEXIST;
        return false;
    }
    return std::rename(written.c_str(), path.c_str()) == 0;
}

// A new file of these bytes, whole or not at all; false with errno EEXIST, and nothing written,
// when the name is taken.
bool WriteNewFile(const fs::path& path, std::string_view bytes) {
    const fs::path written = files::TemporaryPathBeside(path);
    const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool done = files::WriteAll(fd, bytes) && ::fsync(fd) == 0;
    done = ::close(fd) == 0 && done;
    done = done && LinkAsNew(written, path);
    const int error = errno;
    ::unlink(written.c_str());
    errno = error;
    return done;
}

bool IsPart(const PatternBoard& board) {
    return board.ChildCount == 0 && board.CutCount == 0 && !board.Code.starts_with('$');
}

std::string SizeKey(double length, double width) {
    return text::FormatC("L%.1lf_W%.1lf", length, width);
}

class CuttingListImport {
public:
    CuttingListImport(CKerfpilotDoc& document, fs::path planFolder, CuttingListImportPort& port)
        : document_(document),
          names_(std::move(planFolder)),
          port_(port),
          job_(document.Defaults()),
          model_(document.Defaults()) {}

    CuttingListImportResult Run(const fs::path& listPath);

private:
    // False, with the console told why, when the list is not read at all.
    bool ReadList(const fs::path& listPath);
    void ReadRows();
    // Why the columns read no row of the list; empty when one reads.
    std::string RefuseColumns(const ImportColumnChoice& choice) const;
    void LeaveOut(int line, std::string bytes, std::string why);
    // The row left with that many of its boards not cut.
    void LeaveRow(const ListRow& row, int uncut, std::string_view reason);

    bool StartGroup();
    void CollectGroup(const ListRow& first);
    // False when the session's end closed the pattern settings dialog.
    bool StartSheet(const ListRow& first);
    bool Fits(const ListRow& row) const;
    std::string LabelText(const ListRow& row) const;
    void NestGroup(const ListRow& first);
    // The layout of the last run as files of at most kMaxPatternCount sheets each; false when
    // one could not be written.
    bool WriteLayout(const std::string& patternName, double thickness);
    // The job's layout as a file of that many sheets.
    bool WriteSheet(const std::string& patternName, double thickness, int sheets);
    std::vector<PatternBoard> NamedBoards() const;
    std::vector<LayerRecord> SheetLayers(const std::vector<PatternBoard>& boards, int sheets);
    // The group's rows whose boards were not all cut go to the left file.
    void LeaveUncutRows(std::string_view reason);

    // False when the operator or the session's end stopped the import.
    bool ShowProgress();
    // Why the rows of a stopped import were not imported.
    std::string_view StopReason() const { return sessionEnded_ ? kStopped : kCancelled; }
    // The rows no group has taken yet go to the left file.
    void LeaveUntakenRows();

    // Beside the list, else beside the patterns (a list on a read-only stick or share), else
    // nowhere: the rows then go to the event log.
    void WriteLeftFile(const fs::path& listPath);
    // A new left file of the bytes beside the list at that path, numbered past earlier ones;
    // false with errno when none can be written.
    bool WriteNewLeftFile(const fs::path& listPath, std::string_view bytes);
    void LogLeftRows();
    // The file that holds the rows left: the left file, or the event log when there is none.
    std::string LeftRowsFile() const;
    void Report();
    // The lines to the console, and to the event log so that they can be read again later.
    void Tell(const std::vector<std::string>& lines);
    std::string Summary() const;

    CKerfpilotDoc& document_;
    UniquePatternNames names_;  // the plan's files, listed once for the whole import
    CuttingListImportPort& port_;
    NestingJob job_;
    PatternModel model_;

    CuttingListText list_;
    ImportColumnChoice choice_;
    std::vector<ListRow> rows_;
    std::vector<bool> taken_;
    std::unordered_map<std::string, std::vector<std::size_t>> rowsOfGroup_;
    std::size_t nextRow_ = 0;

    // The group in hand: its rows in list order, the pending entry each went into, the label
    // texts, and the parts of each entry in the files written.
    std::vector<std::size_t> groupRows_;
    std::vector<EntrySize> entryOfRow_;
    GroupLabels labels_;
    std::map<EntrySize, long long> cut_;

    std::vector<LeftRow> leftRows_;
    std::vector<FailedFile> failedFiles_;
    std::error_code leftFileError_;
    fs::path refusedLeftFile_;  // beside the list, where no file could be written
    bool leftInLogOnly_ = false;
    fs::path earlierLeftFile_;  // kept, the left rows written beside it
    std::unique_ptr<WorkProgress> progress_;
    long long listQuantity_ = 0;     // the boards of the rows that read
    long long takenQuantity_ = 0;    // of the rows groups have taken
    long long pendingQuantity_ = 0;  // of the group's rows, not yet on a sheet
    bool cancelled_ = false;
    bool sessionEnded_ = false;
    float utilisationSum_ = 0.0f;
    CuttingListImportResult result_;
};

CuttingListImportResult CuttingListImport::Run(const fs::path& listPath) {
    if (!ReadList(listPath)) {
        return result_;
    }
    auto choice = port_.ChooseColumns(
        list_.Header, [this](const ImportColumnChoice& columns) { return RefuseColumns(columns); });
    if (!choice) {
        return result_;
    }
    choice_ = *choice;
    result_.Ran = true;
    progress_ = port_.StartWork(kImportTitle);
    ReadRows();
    while (StartGroup()) {
    }
    if (cancelled_) {
        LeaveUntakenRows();
    }
    if (!leftRows_.empty()) {
        WriteLeftFile(listPath);
    }
    Report();
    return result_;
}

bool CuttingListImport::ReadList(const fs::path& listPath) {
    std::error_code error;
    auto list = ReadCuttingList(listPath, &error);
    if (!list) {
        Tell({ConsoleText(port_.Message(kListUnreadableMessage, kListUnreadable)) +
                  listPath.string(),
              text::FormatC(kListUnreadableBecause,
                            FileErrorText(error, FileAccess::Read).c_str())});
        return false;
    }
    list_ = std::move(*list);
    const char* refusal = nullptr;
    switch (list_.Refusal) {
        case ListRefusal::None:
            break;
        case ListRefusal::Utf16:
            refusal = kListIsUtf16;
            break;
        case ListRefusal::Binary:
            refusal = kListIsBinary;
            break;
        case ListRefusal::UnreadableHeader:
            refusal = kHeaderUnreadable;
            break;
    }
    if (refusal) {
        Tell({text::FormatC(refusal, listPath.string().c_str())});
        return false;
    }
    if (list_.Rows.empty()) {
        Tell({ConsoleText(port_.Message(kListEmptyMessage, kListEmpty))});
        return false;
    }
    return true;
}

// Rows.

const std::string* Field(const ListRow& row, const ImportColumnMap& columns, ListColumn column) {
    const int index = columns[column] - 1;
    return index >= 0 && index < std::ssize(row.Fields) ? &row.Fields[index] : nullptr;
}

// Empty when the row reads with the columns, else why not.
std::string_view ReadRow(const CuttingListLine& line, const ImportColumnMap& columns,
                         ListRow& row) {
    if (!line.Unreadable.empty()) {
        return line.Unreadable;
    }
    if (line.TooLong) {
        return kLineTooLong;
    }
    ListRowFields split = SplitListRow(line.Text, true);
    if (split.OpenQuote) {
        return kOpenQuote;
    }
    row.Fields = std::move(split.Fields);
    const std::string* length = Field(row, columns, kLengthColumn);
    const std::string* width = Field(row, columns, kWidthColumn);
    const std::string* quantity = Field(row, columns, kQuantityColumn);
    const std::string* material = Field(row, columns, kMaterialColumn);
    const std::string* thickness = Field(row, columns, kThicknessColumn);
    // A material or thickness column that is not chosen leaves the text empty.
    const auto chosenButMissing = [&](const std::string* field, ListColumn column) {
        return field == nullptr && columns[column] > 0;
    };
    if (!length || !width || !quantity || chosenButMissing(material, kMaterialColumn) ||
        chosenButMissing(thickness, kThicknessColumn)) {
        return kColumnMissing;
    }
    const auto positive = [](const std::string& field, double& value) {
        return ParseDouble(field, value) && std::isfinite(value) && value > 0.0;
    };
    if (!positive(*length, row.Length)) {
        return kLengthFault;
    }
    if (!positive(*width, row.Width)) {
        return kWidthFault;
    }
    double count = 0.0;
    if (!ParseDouble(*quantity, count) || count != std::trunc(count) || count < 1.0 ||
        count > kMaxPatternCount) {
        return kQuantityFault;
    }
    row.Quantity = static_cast<int>(count);
    row.Material = material ? *material : std::string();
    row.Thickness = thickness ? *thickness : std::string();
    return {};
}

void CuttingListImport::ReadRows() {
    for (CuttingListLine& line : list_.Rows) {
        ListRow row;
        row.Line = line.Number;
        if (const std::string_view fault = ReadRow(line, choice_.Columns, row); !fault.empty()) {
            LeaveOut(line.Number, std::move(line.Bytes),
                     text::FormatC(kRowLeftOut, line.Number) + std::string(fault));
            continue;
        }
        row.Bytes = std::move(line.Bytes);
        listQuantity_ += row.Quantity;
        rowsOfGroup_[row.GroupFields()].push_back(rows_.size());
        rows_.push_back(std::move(row));
    }
    taken_.assign(rows_.size(), false);
}

std::string CuttingListImport::RefuseColumns(const ImportColumnChoice& choice) const {
    // Rows that do not read as text are left whatever the columns.
    const auto columnsAtFault = [](std::string_view fault) {
        return fault == kColumnMissing || fault == kLengthFault || fault == kWidthFault ||
               fault == kQuantityFault;
    };
    std::string refusal;
    for (const CuttingListLine& line : list_.Rows) {
        ListRow row;
        const std::string_view fault = ReadRow(line, choice.Columns, row);
        if (fault.empty()) {
            return {};
        }
        if (refusal.empty() && columnsAtFault(fault)) {
            refusal = text::FormatC(kNoRowReads, line.Number, std::string(fault).c_str());
        }
    }
    return refusal;
}

void CuttingListImport::LeaveOut(int line, std::string bytes, std::string why) {
    leftRows_.push_back({line, std::move(bytes), std::move(why)});
}

void CuttingListImport::LeaveRow(const ListRow& row, int uncut, std::string_view reason) {
    if (uncut == row.Quantity) {
        LeaveOut(row.Line, row.Bytes, text::FormatC(kRowLeftOut, row.Line) + std::string(reason));
        return;
    }
    const std::size_t quantityField =
        static_cast<std::size_t>(choice_.Columns[kQuantityColumn] - 1);
    LeaveOut(row.Line, ReplaceListField(row.Bytes, quantityField, text::FormatC("%d", uncut)),
             text::FormatC(kPartOfRowLeftOut, row.Line, uncut) + std::string(reason));
}

// Groups.

bool CuttingListImport::StartSheet(const ListRow& first) {
    const DefaultSettings& defaults = document_.Defaults();
    if (const auto sheet = port_.ChooseSheet(first.GroupKey(), first.SheetThickness())) {
        job_.Init(sheet->Length, sheet->Width, sheet->Kerf, sheet->Trim, sheet->Trim);
        document_.SetDefaultBoardSize(static_cast<float>(sheet->Length),
                                      static_cast<float>(sheet->Width));
        return true;
    }
    // The operator's 取消 nests on the default sheet; the session's end confirmed nothing.
    if (port_.SessionEnding()) {
        sessionEnded_ = cancelled_ = true;
        return false;
    }
    job_.Init(defaults.DefaultBoardLength, defaults.DefaultBoardWidth, defaults.BladeThickness,
              kTrimWithoutDialog, kTrimWithoutDialog);
    return true;
}

// A label entry separates its values by ',': a comma that a quoted field brings becomes the
// full-width one, so the fields after it stay in their places and the text reads the same.
std::string LabelValue(const std::string& field) {
    std::string value;
    for (const char c : field) {
        value += c == ',' ? std::string_view(kFullWidthComma) : std::string_view(&c, 1);
    }
    return value;
}

bool CuttingListImport::Fits(const ListRow& row) const {
    return job_.CheckFitsSheetRotated(row.Board(), choice_.KeepGrain) == 0;
}

std::string CuttingListImport::LabelText(const ListRow& row) const {
    std::string label = SizeKey(row.Length, row.Width);
    for (const CLabelItem& item : document_.LabelTemplate.Template.Items) {
        if (item.Kind == ItemKind::DynamicText || item.Kind == ItemKind::Barcode) {
            const bool named = item.FieldIndex >= 0 && item.FieldIndex < std::ssize(row.Fields);
            label += ',';
            label += named ? LabelValue(row.Fields[item.FieldIndex]) : kNoField;
        }
    }
    return label;
}

bool CuttingListImport::StartGroup() {
    if (!ShowProgress()) {
        return false;
    }
    for (; nextRow_ < rows_.size(); ++nextRow_) {
        if (taken_[nextRow_]) {
            continue;
        }
        const ListRow& row = rows_[nextRow_];
        if (!StartSheet(row)) {
            return false;  // the row stays untaken
        }
        taken_[nextRow_] = true;
        takenQuantity_ += row.Quantity;
        if (Fits(row)) {
            CollectGroup(row);
            NestGroup(row);
            return true;
        }
        LeaveRow(row, row.Quantity, kDoesNotFit);
    }
    return false;
}

void CuttingListImport::CollectGroup(const ListRow& first) {
    groupRows_.assign(1, nextRow_);
    for (const std::size_t i : rowsOfGroup_[first.GroupFields()]) {
        if (i <= nextRow_ || taken_[i]) {
            continue;
        }
        const ListRow& row = rows_[i];
        taken_[i] = true;
        takenQuantity_ += row.Quantity;
        if (Fits(row)) {
            groupRows_.push_back(i);
        } else {
            LeaveRow(row, row.Quantity, kDoesNotFit);
        }
    }
    std::vector<PendingBoard> boards;
    labels_.Clear();
    for (const std::size_t i : groupRows_) {
        boards.push_back(rows_[i].Board());
        labels_.Add(LabelText(rows_[i]), rows_[i].Quantity);
    }
    entryOfRow_.clear();
    for (const int entry : job_.AddRemnants(boards, choice_.KeepGrain)) {
        entryOfRow_.push_back({job_.Pending[entry].Length, job_.Pending[entry].Width});
    }
    pendingQuantity_ = PendingQuantity(job_);
    cut_.clear();
}

void CuttingListImport::NestGroup(const ListRow& first) {
    std::string patternName = first.GroupKey();
    CleanFileName(patternName);
    const double thickness = first.SheetThickness();
    std::string_view leftBecause = kNotPlaced;
    RunResult result = RunResult::BoardsLeft;
    job_.BeginSeries();
    while (result == RunResult::BoardsLeft) {
        job_.Reset();
        result = choice_.KeepGrain ? job_.RunEopt() : job_.RunOpt();
        for (const TakenParts& taken : job_.LastRunTaken()) {
            pendingQuantity_ -= taken.Quantity;
        }
        if ((result == RunResult::BoardsLeft || result == RunResult::AllPlaced) &&
            !WriteLayout(patternName, thickness)) {
            leftBecause = kNotWritten;  // the next sheet would fail the same way
            break;
        }
        if (result == RunResult::BoardsLeft && !ShowProgress()) {
            leftBecause = StopReason();
            break;
        }
    }
    job_.EndSeries();
    // What no sheet of this group took is not carried over to the next material.
    LeaveUncutRows(leftBecause);
    job_.ClearPending();
    pendingQuantity_ = 0;
}

bool CuttingListImport::WriteLayout(const std::string& patternName, double thickness) {
    // The parts of each entry on one sheet of the layout.
    std::vector<std::pair<EntrySize, long long>> perSheet;
    for (const TakenParts& taken : job_.LastRunTaken()) {
        perSheet.push_back({{taken.Length, taken.Width}, taken.Quantity / job_.RepeatCount});
    }
    // A file holds at most kMaxPatternCount sheets; a layout cut more often takes more.
    for (int sheetsLeft = job_.RepeatCount; sheetsLeft > 0; sheetsLeft -= kMaxPatternCount) {
        const int sheets = std::min(sheetsLeft, kMaxPatternCount);
        if (!WriteSheet(patternName, thickness, sheets)) {
            return false;
        }
        for (const auto& [size, parts] : perSheet) {
            cut_[size] += parts * sheets;
        }
    }
    return true;
}

void CuttingListImport::LeaveUncutRows(std::string_view reason) {
    // The parts cut of an entry count for its rows in list order.
    std::map<EntrySize, long long> cutLeft = cut_;
    for (std::size_t i = 0; i < groupRows_.size(); ++i) {
        const ListRow& row = rows_[groupRows_[i]];
        long long& cut = cutLeft[entryOfRow_[i]];
        const long long taken = std::min<long long>(cut, row.Quantity);
        cut -= taken;
        if (taken < row.Quantity) {
            LeaveRow(row, static_cast<int>(row.Quantity - taken), reason);
        }
    }
    groupRows_.clear();
}

bool CuttingListImport::ShowProgress() {
    const long long handled = takenQuantity_ - pendingQuantity_;
    sessionEnded_ = sessionEnded_ || port_.SessionEnding();
    cancelled_ = cancelled_ || sessionEnded_ ||
                 !progress_->Update(handled, listQuantity_,
                                    text::FormatC(kImportProgress, handled, listQuantity_,
                                                  static_cast<int>(result_.PatternFiles.size())));
    return !cancelled_;
}

void CuttingListImport::LeaveUntakenRows() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!taken_[i]) {
            taken_[i] = true;
            LeaveRow(rows_[i], rows_[i].Quantity, StopReason());
        }
    }
}

// Sheets.

std::vector<PatternBoard> CuttingListImport::NamedBoards() const {
    std::vector<PatternBoard> boards = job_.Boards;
    int number = 0;
    for (PatternBoard& board : boards) {
        if (board.ChildCount == 0 && board.CutCount == 0) {
            board.Code = text::TruncateToUtf16Units(
                text::FormatC("%s_%d", board.Code.c_str(), ++number), kBoardCodeUnits - 1);
        }
    }
    return boards;
}

std::vector<LayerRecord> CuttingListImport::SheetLayers(const std::vector<PatternBoard>& boards,
                                                        int sheets) {
    struct PartKeys {
        const std::string* Code;
        std::string AsPlaced;
        std::string Turned;  // empty with the grain kept
    };
    std::vector<PartKeys> parts;
    for (const PatternBoard& board : boards) {
        if (IsPart(board)) {
            parts.push_back(
                {&board.Code, SizeKey(board.Length, board.Width) + ',',
                 choice_.KeepGrain ? std::string() : SizeKey(board.Width, board.Length) + ','});
        }
    }
    std::vector<LayerRecord> layers;
    // Sheets with the same labels share one layer as they are made.
    const auto addSheets = [&layers](LayerRecord layer, int sheets) {
        if (const auto same = std::find(layers.begin(), layers.end(), layer);
            same != layers.end()) {
            same->SheetCount += sheets;
        } else {
            layer.SheetCount = sheets;
            layers.push_back(std::move(layer));
        }
    };
    for (int sheet = 0; sheet < sheets; ++sheet) {
        if (labels_.Empty()) {  // every further sheet has no labels
            addSheets({}, sheets - sheet);
            break;
        }
        LayerRecord layer;
        for (const PartKeys& part : parts) {
            if (const std::string* label = labels_.Take(part.AsPlaced, part.Turned)) {
                layer.Entries.push_back(*part.Code + label->substr(label->find(',')));
            }
        }
        addSheets(std::move(layer), 1);
    }
    return layers;
}

bool CuttingListImport::WriteSheet(const std::string& patternName, double thickness, int sheets) {
    model_.Boards = NamedBoards();
    model_.BoardCount = static_cast<std::int32_t>(model_.Boards.size());
    model_.Layers = SheetLayers(model_.Boards, sheets);
    model_.SheetLength = job_.SheetLength;
    model_.SheetWidth = job_.SheetWidth;
    model_.Thickness = thickness;
    model_.Kerf = job_.Kerf;
    model_.PlannedCount = model_.RemainingCount = sheets;
    model_.Utilisation = job_.UsedArea;
    model_.Trim = job_.Trim;
    std::string base = patternName;
    model_.Material = text::UpperAscii(base);  // as the file name gives it
    FailedFile failed;
    const auto path = WriteNewPatternFile(names_, base, model_, failed.Path, failed.Why);
    if (!path) {
        failedFiles_.push_back(std::move(failed));
        return false;
    }
    result_.PatternFiles.push_back(*path);
    result_.Sheets += sheets;
    utilisationSum_ += static_cast<float>(sheets) * job_.UsedArea;
    return true;
}

// The end.

void CuttingListImport::WriteLeftFile(const fs::path& listPath) {
    // The list's own mark, and one before a header that begins with the mark's bytes itself:
    // standing first in the file, they would read as the mark and no longer as the header's.
    const bool headerLikeMark =
        list_.CodePage == text::kCodePageUtf8 && list_.HeaderBytes.starts_with(kUtf8ByteOrderMark);
    std::string bytes = list_.ByteOrderMark || headerLikeMark ? kUtf8ByteOrderMark : std::string();
    // An empty line follows the header, as in every left file before.
    bytes += list_.HeaderBytes + list_.LineEnd + list_.LineEnd;
    std::stable_sort(leftRows_.begin(), leftRows_.end(),
                     [](const LeftRow& a, const LeftRow& b) { return a.Line < b.Line; });
    for (const LeftRow& row : leftRows_) {
        bytes += row.Bytes + list_.LineEnd;
    }
    if (WriteNewLeftFile(listPath, bytes)) {
        return;
    }
    refusedLeftFile_ = result_.LeftFile;
    leftFileError_.assign(errno, std::generic_category());
    earlierLeftFile_.clear();
    if (WriteNewLeftFile(names_.Folder() / listPath.filename(), bytes)) {
        return;
    }
    result_.LeftFile.clear();
    leftInLogOnly_ = true;
}

bool CuttingListImport::WriteNewLeftFile(const fs::path& listPath, std::string_view bytes) {
    // An earlier left file of the list may still be worked from: the rows go beside it.
    for (int number = 0; number <= kMostLeftFileNumbers; ++number) {
        result_.LeftFile = LeftListPath(listPath, number);
        if (WriteNewFile(result_.LeftFile, bytes)) {
            if (number > 0) {
                earlierLeftFile_ = LeftListPath(listPath);
            }
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void CuttingListImport::LogLeftRows() {
    for (const LeftRow& row : leftRows_) {
        document_.WriteLog(text::FormatC(kLeftRowLogged, row.Line,
                                         text::CodePageToUtf8(row.Bytes, list_.CodePage).c_str()),
                           1);
    }
}

std::string CuttingListImport::LeftRowsFile() const {
    if (!leftInLogOnly_) {
        return result_.LeftFile.string();
    }
    return document_.LogPath.empty() ? kNoLogFile : document_.LogPath.string();
}

void CuttingListImport::Report() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < leftRows_.size() && i < kRowsReported; ++i) {
        lines.push_back(leftRows_[i].Why);
    }
    if (leftRows_.size() > kRowsReported) {
        lines.push_back(
            text::FormatC(kMoreRowsLeftOut, static_cast<int>(leftRows_.size() - kRowsReported)));
    }
    for (const FailedFile& file : failedFiles_) {
        lines.push_back(text::FormatC(kSheetFileFailed, file.Path.string().c_str(),
                                      FileErrorText(file.Why).c_str()));
    }
    if (!refusedLeftFile_.empty()) {
        lines.push_back(text::FormatC(kLeftFileFailed, refusedLeftFile_.string().c_str(),
                                      FileErrorText(leftFileError_).c_str()) +
                        text::FormatC(leftInLogOnly_ ? kLeftInLogOnly : kLeftFileMoved,
                                      LeftRowsFile().c_str()));
    }
    if (!earlierLeftFile_.empty()) {
        lines.push_back(text::FormatC(kLeftFileKept, earlierLeftFile_.string().c_str(),
                                      result_.LeftFile.string().c_str()));
    }
    lines.push_back(Summary());
    Tell(lines);
    if (leftInLogOnly_) {
        LogLeftRows();
    }
}

void CuttingListImport::Tell(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        document_.WriteLog(line, 1);
    }
    port_.PrintLines(lines);
}

std::string CuttingListImport::Summary() const {
    const std::string left = LeftRowsFile();
    const int files = static_cast<int>(result_.PatternFiles.size());
    if (cancelled_ && !left.empty()) {  // stopped after the last group, nothing is missing
        return text::FormatC(sessionEnded_ ? kImportStopped : kImportCancelled, left.c_str(), files,
                             result_.Sheets);
    }
    if (!failedFiles_.empty()) {
        return text::FormatC(kImportUnfinished, left.c_str(), files, result_.Sheets);
    }
    const int sheets = std::max(result_.Sheets, 1);
    const double utilisation = static_cast<double>(utilisationSum_) / sheets * 100.0;
    if (leftRows_.empty()) {
        const std::string format = ExpandLineEscapes(port_.Message(kAllDoneMessage, kAllDone));
        return ConsoleText(
            FormatMessage(format, kAllDone, {static_cast<long long>(sheets), utilisation}));
    }
    return ConsoleText(port_.Message(kLeftInMessage, kLeftIn)) + left +
           ConsoleText(port_.Message(kLeftInMessage + 1, kLeftSheets)) +
           text::FormatC("%d", result_.Sheets) +
           ConsoleText(port_.Message(kLeftInMessage + 2, kLeftUtilisation)) +
           text::FormatC("%.1f%%", utilisation);
}

}  // namespace

fs::path LeftListPath(const fs::path& listPath, int number) {
    const std::string name = listPath.filename().string();
    const std::string suffix = number > 0 ? text::FormatC("_LEFT_%03d.csv", number) : "_LEFT.csv";
    return listPath.parent_path() / (name.substr(0, name.rfind('.')) + suffix);
}

CuttingListImportResult ImportCuttingList(CKerfpilotDoc& document, const fs::path& planFolder,
                                          const fs::path& listPath, CuttingListImportPort& port) {
    return CuttingListImport(document, planFolder, port).Run(listPath);
}

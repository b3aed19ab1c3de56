#include "kerfpilot/editor/cuttinglistimport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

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

constexpr char kRowLeftOut[] = "第%d行未导入：";
constexpr char kMoreRowsLeftOut[] = "另有%d行未导入";
constexpr char kSheetFileFailed[] = "图案文件无法创建，其工件已列入未排列数据：";
constexpr char kLeftFileFailed[] = "未排列数据文件无法写入：";
constexpr char kImportTitle[] = "导入工件清单";
constexpr char kImportProgress[] = "已处理%lld/%lld块板，已写入%d个图案文件";
constexpr char kImportCancelled[] = "导入已取消，未处理的工件已列入未排列数据";
constexpr std::size_t kRowsReported = 20;

constexpr char kLengthFault[] = "长度非法";
constexpr char kWidthFault[] = "宽度非法";
constexpr char kQuantityFault[] = "数量非法";
constexpr char kColumnMissing[] = "缺少列";
constexpr char kDoesNotFit[] = "尺寸超出板材";
constexpr char kOpenQuote[] = "引号不完整";
constexpr char kLineTooLong[] = "行过长";

constexpr char kNoField[] = "NONE";
constexpr char kFullWidthComma[] = "，";
constexpr double kTrimWithoutDialog = 10.0;

// A row that reads: its fields and values.
struct ListRow {
    int Line = 0;
    std::string Text;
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
    PendingBoard Board() const {
        PendingBoard board;
        board.Set(Length, Width, Quantity, {});
        return board;
    }
};

struct LeftOutRow {
    int Line;
    std::string_view Reason;
};

// A row of the left file; boards that were not cut follow the list's own rows.
struct LeftRow {
    int Line;
    std::string Text;
};
constexpr int kAfterTheList = std::numeric_limits<int>::max();

// One label text of a group and how many parts still take it.
struct LabelEntry {
    std::string Text;
    int Remaining;
};

// The language text as the console shows it: "\n" escapes as line ends, "%%" as '%'.
std::string ConsoleText(std::string_view text) {
    std::string shown = ExpandLineEscapes(text);
    for (auto at = shown.find("%%"); at != std::string::npos; at = shown.find("%%", at + 1)) {
        shown.erase(at, 1);
    }
    return shown;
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
    void ReadRows();
    // Empty when the row reads, else why not.
    std::string_view ReadRow(const CuttingListLine& line, ListRow& row) const;
    const std::string* Field(const ListRow& row, ListColumn column) const;
    void LeaveOut(int line, std::string_view reason, std::string text);

    bool StartGroup();
    void CollectGroup(const ListRow& first);
    void StartSheet(const ListRow& first);
    bool Fits(const ListRow& row) const;
    void AddToGroup(const ListRow& row);
    void NestGroup(const ListRow& first);
    // The job's layout as a file of that many sheets.
    void WriteSheet(const std::string& patternName, double thickness, const ListRow& first,
                    int sheets);
    std::vector<PatternBoard> NamedBoards() const;
    std::vector<LayerRecord> SheetLayers(const std::vector<PatternBoard>& boards,
                                         std::vector<LabelEntry>& labels, int sheets) const;
    void LeaveBoards(double length, double width, long long quantity, const ListRow& group);

    // False when the operator stopped the import.
    bool ShowProgress();
    // The rows no group has taken yet go to the left file.
    void LeaveUntakenRows();

    void WriteLeftFile(const fs::path& listPath);
    void Report();

    CKerfpilotDoc& document_;
    UniquePatternNames names_;  // the plan's files, listed once for the whole import
    CuttingListImportPort& port_;
    NestingJob job_;
    PatternModel model_;

    CuttingListText list_;
    ImportColumnChoice choice_;
    std::vector<ListRow> rows_;
    std::vector<bool> taken_;
    std::size_t nextRow_ = 0;
    std::vector<LabelEntry> labels_;

    std::vector<LeftOutRow> leftOut_;
    std::vector<LeftRow> leftRows_;
    std::vector<fs::path> failedFiles_;
    bool leftFileFailed_ = false;
    std::unique_ptr<WorkProgress> progress_;
    long long listQuantity_ = 0;   // the boards of the rows that read
    long long takenQuantity_ = 0;  // of the rows groups have taken
    bool cancelled_ = false;
    float utilisationSum_ = 0.0f;
    CuttingListImportResult result_;
};

CuttingListImportResult CuttingListImport::Run(const fs::path& listPath) {
    auto list = ReadCuttingList(listPath);
    if (!list) {
        port_.PrintLines({ConsoleText(port_.Message(kListUnreadableMessage, kListUnreadable))});
        return result_;
    }
    list_ = std::move(*list);
    if (list_.Rows.empty()) {
        port_.PrintLines({ConsoleText(port_.Message(kListEmptyMessage, kListEmpty))});
        return result_;
    }
    auto choice = port_.ChooseColumns(list_.Header);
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

// Rows.

const std::string* CuttingListImport::Field(const ListRow& row, ListColumn column) const {
    const int index = choice_.Columns[column] - 1;
    return index >= 0 && index < std::ssize(row.Fields) ? &row.Fields[index] : nullptr;
}

std::string_view CuttingListImport::ReadRow(const CuttingListLine& line, ListRow& row) const {
    if (line.TooLong) {
        return kLineTooLong;
    }
    ListRowFields split = SplitListRow(line.Text, true);
    if (split.OpenQuote) {
        return kOpenQuote;
    }
    row.Fields = std::move(split.Fields);
    const std::string* length = Field(row, kLengthColumn);
    const std::string* width = Field(row, kWidthColumn);
    const std::string* quantity = Field(row, kQuantityColumn);
    const std::string* material = Field(row, kMaterialColumn);
    const std::string* thickness = Field(row, kThicknessColumn);
    // A material or thickness column that is not chosen leaves the text empty.
    const auto chosenButMissing = [&](const std::string* field, ListColumn column) {
        return field == nullptr && choice_.Columns[column] > 0;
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
    for (const CuttingListLine& line : list_.Rows) {
        ListRow row;
        row.Line = line.Number;
        row.Text = line.Text;
        if (const std::string_view fault = ReadRow(line, row); !fault.empty()) {
            LeaveOut(line.Number, fault, line.Text);
        } else {
            listQuantity_ += row.Quantity;
            rows_.push_back(std::move(row));
        }
    }
    taken_.assign(rows_.size(), false);
}

void CuttingListImport::LeaveOut(int line, std::string_view reason, std::string text) {
    leftOut_.push_back({line, reason});
    leftRows_.push_back({line, std::move(text)});
}

// Groups.

void CuttingListImport::StartSheet(const ListRow& first) {
    const DefaultSettings& defaults = document_.Defaults();
    if (const auto sheet = port_.ChooseSheet(first.GroupKey(), first.SheetThickness())) {
        job_.Init(sheet->Length, sheet->Width, sheet->Kerf, sheet->Trim, sheet->Trim);
        document_.SetDefaultBoardSize(static_cast<float>(sheet->Length),
                                      static_cast<float>(sheet->Width));
    } else {
        job_.Init(defaults.DefaultBoardLength, defaults.DefaultBoardWidth, defaults.BladeThickness,
                  kTrimWithoutDialog, kTrimWithoutDialog);
    }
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

void CuttingListImport::AddToGroup(const ListRow& row) {
    job_.AddRemnant(row.Board(), choice_.KeepGrain);
    std::string label = SizeKey(row.Length, row.Width);
    for (const CLabelItem& item : document_.LabelTemplate.Template.Items) {
        if (item.Kind == ItemKind::DynamicText || item.Kind == ItemKind::Barcode) {
            const bool named = item.FieldIndex >= 0 && item.FieldIndex < std::ssize(row.Fields);
            label += ',';
            label += named ? LabelValue(row.Fields[item.FieldIndex]) : kNoField;
        }
    }
    labels_.push_back({std::move(label), row.Quantity});
}

bool CuttingListImport::StartGroup() {
    if (!ShowProgress()) {
        return false;
    }
    labels_.clear();
    for (; nextRow_ < rows_.size(); ++nextRow_) {
        if (taken_[nextRow_]) {
            continue;
        }
        const ListRow& row = rows_[nextRow_];
        taken_[nextRow_] = true;
        takenQuantity_ += row.Quantity;
        StartSheet(row);
        if (Fits(row)) {
            AddToGroup(row);
            CollectGroup(row);
            NestGroup(row);
            return true;
        }
        LeaveOut(row.Line, kDoesNotFit, row.Text);
    }
    return false;
}

void CuttingListImport::CollectGroup(const ListRow& first) {
    for (std::size_t i = nextRow_ + 1; i < rows_.size(); ++i) {
        const ListRow& row = rows_[i];
        if (taken_[i] || row.Fields.size() != first.Fields.size() ||
            row.Material != first.Material || row.Thickness != first.Thickness) {
            continue;
        }
        taken_[i] = true;
        takenQuantity_ += row.Quantity;
        if (Fits(row)) {
            AddToGroup(row);
        } else {
            LeaveOut(row.Line, kDoesNotFit, row.Text);
        }
    }
}

void CuttingListImport::NestGroup(const ListRow& first) {
    std::string patternName = first.GroupKey();
    CleanFileName(patternName);
    const double thickness = first.SheetThickness();
    RunResult result = RunResult::BoardsLeft;
    while (result == RunResult::BoardsLeft) {
        job_.Reset();
        result = choice_.KeepGrain ? job_.RunEopt() : job_.RunOpt();
        if (result == RunResult::BoardsLeft || result == RunResult::AllPlaced) {
            // A file holds at most kMaxPatternCount sheets; a layout cut more often takes more.
            for (int left = job_.RepeatCount; left > 0; left -= kMaxPatternCount) {
                WriteSheet(patternName, thickness, first, std::min(left, kMaxPatternCount));
            }
        }
        if (result == RunResult::BoardsLeft && !ShowProgress()) {
            break;
        }
    }
    // What no sheet of this group could take is not carried over to the next material.
    for (const PendingBoard& board : job_.Pending) {
        if (board.Quantity > 0) {
            LeaveBoards(board.Length, board.Width, board.Quantity, first);
        }
    }
    job_.ClearPending();
}

bool CuttingListImport::ShowProgress() {
    const long long handled = takenQuantity_ - PendingQuantity(job_);
    cancelled_ = cancelled_ ||
                 !progress_->Update(handled, listQuantity_,
                                    text::FormatC(kImportProgress, handled, listQuantity_,
                                                  static_cast<int>(result_.PatternFiles.size())));
    return !cancelled_;
}

void CuttingListImport::LeaveUntakenRows() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!taken_[i]) {
            taken_[i] = true;
            leftRows_.push_back({rows_[i].Line, rows_[i].Text});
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
                                                        std::vector<LabelEntry>& labels,
                                                        int sheets) const {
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
        if (labels.empty()) {  // every further sheet has no labels
            addSheets({}, sheets - sheet);
            break;
        }
        LayerRecord layer;
        for (const PartKeys& part : parts) {
            const auto entry = std::find_if(labels.begin(), labels.end(), [&](const LabelEntry& e) {
                return e.Text.starts_with(part.AsPlaced) ||
                       (!part.Turned.empty() && e.Text.starts_with(part.Turned));
            });
            if (entry == labels.end()) {
                continue;
            }
            layer.Entries.push_back(*part.Code + entry->Text.substr(entry->Text.find(',')));
            if (--entry->Remaining == 0) {
                labels.erase(entry);
            }
        }
        addSheets(std::move(layer), 1);
    }
    return layers;
}

void CuttingListImport::WriteSheet(const std::string& patternName, double thickness,
                                   const ListRow& first, int sheets) {
    std::vector<LabelEntry> labels = labels_;
    model_.Boards = NamedBoards();
    model_.BoardCount = static_cast<std::int32_t>(model_.Boards.size());
    model_.Layers = SheetLayers(model_.Boards, labels, sheets);
    model_.SheetLength = job_.SheetLength;
    model_.SheetWidth = job_.SheetWidth;
    model_.Thickness = thickness;
    model_.Kerf = job_.Kerf;
    model_.PlannedCount = model_.RemainingCount = sheets;
    model_.Utilisation = job_.UsedArea;
    model_.Trim = job_.Trim;
    std::string base = patternName;
    model_.Material = text::UpperAscii(base);  // as the file name gives it
    fs::path failedPath;
    const auto path = WriteNewPatternFile(names_, base, model_, failedPath);
    if (!path) {
        if (failedFiles_.empty() || failedFiles_.back() != failedPath) {
            failedFiles_.push_back(failedPath);  // each sheet of a group tries the same name
        }
        std::map<std::pair<double, double>, long long> parts;
        for (const PatternBoard& board : job_.Boards) {
            if (IsPart(board)) {
                parts[{board.Length, board.Width}] += sheets;
            }
        }
        for (const auto& [size, quantity] : parts) {
            LeaveBoards(size.first, size.second, quantity, first);
        }
        return;
    }
    labels_ = std::move(labels);
    result_.PatternFiles.push_back(*path);
    result_.Sheets += sheets;
    utilisationSum_ += static_cast<float>(sheets) * job_.UsedArea;
}

// Boards that were not cut become rows of the left file, in the list's own columns (each of
// them a field of the group's rows).
void CuttingListImport::LeaveBoards(double length, double width, long long quantity,
                                    const ListRow& group) {
    const std::array<std::string, kListColumnCount> values{
        text::FormatC("%.15g", length), text::FormatC("%.15g", width),
        text::FormatC("%lld", quantity), group.Material, group.Thickness};
    std::vector<std::string> fields(static_cast<std::size_t>(
        std::max(0, *std::max_element(choice_.Columns.begin(), choice_.Columns.end()))));
    for (int column = 0; column < kListColumnCount; ++column) {
        if (choice_.Columns[column] > 0) {
            fields[choice_.Columns[column] - 1] = QuoteListField(values[column]);
        }
    }
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        row += (i > 0 ? "," : "") + fields[i];
    }
    leftRows_.push_back({kAfterTheList, std::move(row)});
}

// The end.

void CuttingListImport::WriteLeftFile(const fs::path& listPath) {
    result_.LeftFile = LeftListPath(listPath);
    std::string bytes = list_.ByteOrderMark ? "\xEF\xBB\xBF" : "";
    bytes += list_.HeaderBytes + list_.LineEnd;
    std::stable_sort(leftRows_.begin(), leftRows_.end(),
                     [](const LeftRow& a, const LeftRow& b) { return a.Line < b.Line; });
    for (const LeftRow& row : leftRows_) {
        bytes += text::Utf8ToCodePage(row.Text, list_.CodePage) + list_.LineEnd;
    }
    leftFileFailed_ = !files::ReplaceFile(result_.LeftFile, bytes);
}

void CuttingListImport::Report() {
    std::vector<std::string> lines;
    std::stable_sort(leftOut_.begin(), leftOut_.end(),
                     [](const LeftOutRow& a, const LeftOutRow& b) { return a.Line < b.Line; });
    for (std::size_t i = 0; i < leftOut_.size() && i < kRowsReported; ++i) {
        lines.push_back(text::FormatC(kRowLeftOut, leftOut_[i].Line) +
                        std::string(leftOut_[i].Reason));
    }
    if (leftOut_.size() > kRowsReported) {
        lines.push_back(
            text::FormatC(kMoreRowsLeftOut, static_cast<int>(leftOut_.size() - kRowsReported)));
    }
    for (const fs::path& file : failedFiles_) {
        lines.push_back(kSheetFileFailed + file.string());
    }
    if (cancelled_) {
        lines.push_back(kImportCancelled);
    }
    if (leftFileFailed_) {
        lines.push_back(kLeftFileFailed + result_.LeftFile.string());
    }
    const int sheets = std::max(result_.Sheets, 1);
    const double utilisation = static_cast<double>(utilisationSum_) / sheets * 100.0;
    if (result_.LeftFile.empty()) {
        const std::string format = ExpandLineEscapes(port_.Message(kAllDoneMessage, kAllDone));
        lines.push_back(ConsoleText(
            FormatMessage(format, kAllDone, {static_cast<long long>(sheets), utilisation})));
    } else {
        lines.push_back(ConsoleText(port_.Message(kLeftInMessage, kLeftIn)) +
                        result_.LeftFile.string() +
                        ConsoleText(port_.Message(kLeftInMessage + 1, kLeftSheets)) +
                        text::FormatC("%d", result_.Sheets) +
                        ConsoleText(port_.Message(kLeftInMessage + 2, kLeftUtilisation)) +
                        text::FormatC("%.1f%%", utilisation));
    }
    port_.PrintLines(lines);
}

}  // namespace

fs::path LeftListPath(const fs::path& listPath) {
    const std::string name = listPath.filename().string();
    return listPath.parent_path() / (name.substr(0, name.rfind('.')) + "_LEFT.csv");
}

CuttingListImportResult ImportCuttingList(CKerfpilotDoc& document, const fs::path& planFolder,
                                          const fs::path& listPath, CuttingListImportPort& port) {
    return CuttingListImport(document, planFolder, port).Run(listPath);
}

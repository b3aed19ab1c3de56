/*
 * Builds the F8 log screen from fixed control templates. It has a live list, fed first from the
 * document's log lines and then from line messages, and a virtual replay list that draws rows on
 * demand from a file read once. Texts come from F8.txt by index, each with its built-in fallback.
 * OnInitialUpdate must run after construction: it reads the texts and adds the columns, and until
 * then OnLogLine adds no rows. The open button alternates between replaying a file and clearing
 * the replay. The delete button empties the live list and removes the log folder's .log files.
 */
#include "kerfpilot/shell/ui/formviewf8.h"

#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/wupdlock.h>

#include <array>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/controls/logrow.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/workprogressdialog.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/logfiledialog.h"
#include "platform/win/controltemplate.h"
#include "platform/win/questionbox.h"
#include "platform/win/utf8text.h"

using win::ControlKind;
using win::ControlTemplate;
using win::Utf8;

namespace {

// Group boxes and buttons in dialog units, turned into windows by win::CreateControls; the print
// button is made here but hidden and disabled by the constructor.
constexpr std::array<ControlTemplate, 5> kControls{{
    {1088, ControlKind::GroupBox, 7, 7, 658, 188, "活动日志"},
    {1304, ControlKind::GroupBox, 7, 199, 658, 178, "日志回放"},
    {CFormViewF8::kOpenLogId, ControlKind::Button, 556, 222, 96, 15, "打开日志文件"},
    {CFormViewF8::kDeleteLogsId, ControlKind::Button, 556, 242, 96, 15, "删除全部日志"},
    {CFormViewF8::kPrintLogId, ControlKind::Button, 556, 273, 96, 15, "打印日志"},
}};
// The two lists are kept out of kControls because they are list controls made by MakeList and
// VirtualReplayList, not by the template table.
constexpr ControlTemplate kLiveList{
    CFormViewF8::kLiveListId, ControlKind::Custom, 19, 23, 634, 163, ""};
constexpr ControlTemplate kReplayList{
    CFormViewF8::kReplayListId, ControlKind::Custom, 19, 213, 525, 156, ""};

// The messages of F8.txt by index, with their built-in texts.
constexpr std::array<const char*, 29> kBuiltInMessages{"编号",
                                                       "时间",
                                                       "类别",
                                                       "说明",
                                                       "日志文件打开失败！",
                                                       "打开日志文件",
                                                       "删除日志过程不可逆，是否继续？",
                                                       "删除日志",
                                                       "故障：%-4d",
                                                       "故障：无",
                                                       "当前工作状态：%-4d",
                                                       "",
                                                       "开始故障恢复",
                                                       "停止故障恢复",
                                                       "操作说明",
                                                       "自动排料",
                                                       "锯切加工",
                                                       "锯切仿真",
                                                       "人工下料",
                                                       "输入/输出信号",
                                                       "机床调试",
                                                       "日志",
                                                       "手动控制",
                                                       "机床参数设置",
                                                       "清除故障状态",
                                                       "通信状态",
                                                       "锯切状态",
                                                       "当前时间",
                                                       "系统连续工作时间"};
// Indices from 14 on are the status row's tool tips, read by StatusTexts; with 29 built-in
// messages, at most 15 tool tips stay within range.
constexpr std::size_t kFirstToolTip = 14;
constexpr char kNotText[] = "所选文件不是文本日志文件：";

constexpr unsigned long kListBackground = 0x00C8D0D4;
constexpr unsigned long kListTextBackground = 0x00FFFF80;
constexpr unsigned long kListText = 0x00CD0000;

// A cell or heading shows no more characters than the screen has pixels across (none is narrower
// than a pixel): a longer text, as a site's text file may give a log line, is cut, so that drawing
// a row never costs more than the screen can show.
wxString CellText(std::string_view cell) {
    // Example: on a display 1024 pixels wide, a 5000-character cell shows its first 1024
    // characters.
    return Utf8(cell).Left(static_cast<std::size_t>(wxGetDisplaySize().x));
}

wxListCtrl* MakeList(wxWindow& parent, const ControlTemplate& control) {
    const wxRect rect = win::ControlRect(control);
    return new wxListCtrl(&parent, control.id, rect.GetPosition(), rect.GetSize(),
                          wxLC_REPORT | wxBORDER_SUNKEN);
}

// The replay list draws its rows on demand from the rows read once, so that a long log file
// shows at once and costs little more memory than its size.
class VirtualReplayList : public wxListCtrl {
public:
    // rows_ refers to the form's replayRows_, which is declared before replayList_ and so is
    // constructed before this list is created in the form's initializer list.
    VirtualReplayList(wxWindow& parent, const ControlTemplate& control, const LogReplayRows& rows)
        : wxListCtrl(&parent, control.id, win::ControlRect(control).GetPosition(),
                     win::ControlRect(control).GetSize(),
                     wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_SUNKEN),
          rows_(rows) {
        rowLook_.SetBackgroundColour(ColourFromRef(kListTextBackground));
    }

private:
    // Column 0 is the row's index from 0, matching the numbering AddLogRow gives the live list.
    wxString OnGetItemText(long item, long column) const override {
        if (column == 0) {
            return wxString::Format(wxASCII_STR("%ld"), item);
        }
        // A replayed line comes in pieces of at most 4095 bytes.
        return Utf8(rows_.Cell(static_cast<std::size_t>(item), static_cast<int>(column)));
    }
    // All rows share one attribute object, so every row gets the same background; it is mutable
    // because this const override hands out a non-const pointer.
    wxItemAttr* OnGetItemAttr(long) const override { return &rowLook_; }

    const LogReplayRows& rows_;
    mutable wxItemAttr rowLook_;
};

// A row at the end: its number, then the line's time, code and text (none for a blank line).
void AddLogRow(wxListCtrl& list, std::string_view line) {
    // The new row's number is the count before insertion, so rows are numbered 0, 1, 2, and so on.
    const long row = list.GetItemCount();
    list.InsertItem(row, wxString::Format(wxASCII_STR("%ld"), row));
    list.SetItemBackgroundColour(row, ColourFromRef(kListTextBackground));
    const auto cells = SplitLogRow(line);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Cells fill columns 1 onward, since column 0 already holds the row number.
        list.SetItem(row, static_cast<int>(i) + 1, CellText(cells[i]));
    }
}

// The operator reads the newest line unless they scrolled back to older ones.
bool ShowsLastRow(const wxListCtrl& list) {
    // Example: the top item is 90, 10 rows fit a page and there are 100 items, so 100 >= 100 and
    // the list follows. With the top item at 50, 60 < 100 and the view stays put.
    return list.GetTopItem() + list.GetCountPerPage() >= list.GetItemCount();
}

// A new row at the end, brought into view when the list showed its end.
void AddLiveRow(wxListCtrl& list, std::string_view line) {
    // Must be taken before the row is added: the added row raises the count, and a list that was
    // showing its end would then look scrolled back.
    const bool follow = ShowsLastRow(list);
    AddLogRow(list, line);
    if (follow) {
        list.EnsureVisible(list.GetItemCount() - 1);
    }
}

bool IsLogFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    // The error_code overload makes an entry whose status cannot be read count as no log file
    // instead of throwing.
    if (!entry.is_regular_file(error)) {
        return false;
    }
    const wxString extension = Utf8(entry.path().extension().string());
    // The comparison ignores case, so ".LOG" also counts.
    return extension.IsSameAs(wxASCII_STR(".log"), false);
}

}  // namespace

// Both lists already exist before CreateControls adds the group boxes and buttons around them.
CFormViewF8::CFormViewF8(wxWindow* parent, CKerfpilotDoc& document)
    : CStatusScreen(parent, document, station::ScreenId::F8),
      liveList_(MakeList(*this, kLiveList)),
      replayList_(new VirtualReplayList(*this, kReplayList, replayRows_)) {
    win::CreateControls(*this, kControls);
    wxWindow* print = win::FindControl(*this, kPrintLogId);
    print->Hide();
    print->Disable();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenLogFile(); }, kOpenLogId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteAllLogs(); }, kDeleteLogsId);
    // A full refresh only rewrites the status row's word values; neither list is touched.
    win::BindMessage(*this, station::kRefreshAll, [this](win::WParam, win::LParam) {
        StatusRow().RefreshWordValues();
        return win::LResult{0};
    });
}

std::string CFormViewF8::Message(std::size_t index) const {
    // at() throws std::out_of_range for an index of 29 or more.
    return texts_.Message(index, kBuiltInMessages.at(index));
}

void CFormViewF8::OnInitialUpdate() {
    // The read's result is not checked; Message passes each index's built-in text along with it.
    texts_.Read(AppFolder(), "F8");
    const WindowTexts windowTexts = texts_.TextsToApply();
    win::ApplyControlTexts(*this, windowTexts.ControlTexts);
    // The columns must exist before the document's lines are added, since AddLogRow sets items in
    // columns 1 to 3.
    SetUpLists();
    for (const std::string& line : Document().LogLines) {
        AddLiveRow(*liveList_, line);
    }
    StatusRow().Initialise(StatusTexts());
}

void CFormViewF8::SetUpLists() {
    const int width = liveList_->GetClientSize().x;
    // The four widths add up to the whole width. Example: a width of 600 gives 50, 100, 50 and
    // 400. Both lists take their widths from the live list.
    const std::array<int, 4> widths{width / 12, width / 6, width / 12, 2 * width / 3};
    for (wxListCtrl* list : {liveList_, replayList_}) {
        list->SetBackgroundColour(ColourFromRef(kListBackground));
        list->SetTextColour(ColourFromRef(kListText));
        for (int column = 0; column < 4; ++column) {
            // Messages 0 to 3 are the column headings.
            list->AppendColumn(CellText(Message(column)), wxLIST_FORMAT_LEFT, widths[column]);
        }
    }
}

StatusRowTexts CFormViewF8::StatusTexts() const {
    StatusRowTexts texts;
    // Messages 8 to 10 are the printf-style fault, no-fault and work-state formats; message 11 is
    // empty and is not used here.
    texts.Formats = {Message(8), Message(9), Message(10)};
    texts.RecoveryStarted = Message(12);
    texts.RecoveryStopped = Message(13);
    for (std::size_t i = 0; i < texts.ToolTips.size(); ++i) {
        texts.ToolTips[i] = Message(kFirstToolTip + i);
    }
    return texts;
}

win::LResult CFormViewF8::OnLogLine(std::string_view line) {
    // A line said while the screen reads its texts (a refused F8.txt) comes before the list has
    // its columns; the initial update shows it from the document's lines.
    if (liveList_->GetColumnCount() == 0) {
        return 0;
    }
    AddLiveRow(*liveList_, line);
    return 0;
}

void CFormViewF8::OnOpenLogFile() {
    // A second press clears the replay. The count goes to 0 before the rows are cleared, so the
    // virtual list never asks for a row that Clear has already removed.
    if (replayList_->GetItemCount() > 0) {
        replayList_->SetItemCount(0);
        replayRows_.Clear();
        replayList_->Refresh();
        return;
    }
    // The chooser starts in the log folder beside the program.
    CLogFileDialog choose(this, AppFolder() / "log");
    if (choose.ShowModal() != wxID_OK) {
        return;
    }
    ReplayLogFile(choose.Path());
}

void CFormViewF8::ReplayLogFile(const std::filesystem::path& path) {
    LogReplayRead read = LogReplayRead::NotOpened;
    {
        // The progress window is scoped so that it closes before any failure box or list refresh.
        CWorkProgressDialog progress(this, Message(5));
        read = ReadLogReplay(path, replayRows_, progress);
    }
    // Any other result fills the list with the rows that were read.
    if (read == LogReplayRead::NotOpened || read == LogReplayRead::NotText) {
        const std::string text =
            read == LogReplayRead::NotText ? kNotText + path.string() : Message(4);
        wxMessageDialog failed(this, Utf8(text), Utf8(Message(5)), wxOK | wxICON_INFORMATION);
        failed.SetOKLabel(wxString::FromUTF8("确定"));
        failed.ShowModal();
        return;
    }
    // The virtual list learns the row count only here; rows are drawn when they scroll into view.
    replayList_->SetItemCount(static_cast<long>(replayRows_.RowCount()));
    replayList_->Refresh();
}

void CFormViewF8::OnDeleteAllLogs() {
    // Message 6 is the warning that deletion cannot be undone, and message 7 its caption.
    if (win::AskQuestion(this, Utf8(Message(6)), Utf8(Message(7)), wxYES_NO | wxICON_INFORMATION) !=
        wxID_YES) {
        return;
    }
    {
        // The locker's scope ends after the deletion, so the list repaints once rather than once
        // per row.
        wxWindowUpdateLocker noRedraw(liveList_);
        liveList_->DeleteAllItems();
    }
    // The run's own file goes too; its next line starts it again.
    std::error_code error;
    // With the error_code overloads, a missing log folder gives an empty loop instead of an
    // exception; subfolders are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(AppFolder() / "log", error)) {
        if (IsLogFile(entry)) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

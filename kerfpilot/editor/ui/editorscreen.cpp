/*
 * Builds one editor screen from a variant that fixes its tree id and height, its pending list, its
 * button positions, its message indices and its language file. The constructor creates the
 * controls and the plan tree and binds the pattern buttons, the refresh message and the show
 * event. OnInitialUpdate sets up bitmaps, the canvas, the language texts, the status row and the
 * tool tips. Only after these does it create the editing helper and fill the plan tree. The canvas
 * asks the document for the pattern at each redraw. DrawPattern, UpdatePatternHeader and the
 * settings dialog refresh the header fields, the status line and the undo state from the document.
 */
#include "kerfpilot/editor/ui/editorscreen.h"

#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/patternheaderfields.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/resourcebitmap.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/editor/names.h"
#include "kerfpilot/editor/planscan.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/patterncanvas.h"
#include "kerfpilot/editor/ui/plantree.h"
#include "kerfpilot/editor/ui/screenediting.h"
#include "kerfpilot/pattern/ui/setpatterninfo.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/win/controltemplate.h"
#include "platform/win/questionbox.h"
#include "platform/win/utf8text.h"

using win::ControlKind;
using win::ControlTemplate;
using win::Utf8;

namespace {

// The titles of the tree and of the canvas's status line; both screens alike.
constexpr std::array<ControlTemplate, 2> kTitleControls{{
    {1051, ControlKind::Static, 7, 48, 113, 13, "计划列表"},
    {CEditorScreen::kStatusLineId, ControlKind::Static, 145, 48, 503, 13, "图案"},
}};
// The pending list and its title are created only for variants with HasPendingList.
constexpr ControlTemplate kPendingTitle{1080, ControlKind::Static, 7, 222, 113, 13, "待排板列表"};
constexpr ControlTemplate kPendingList{
    CEditorScreen::kPendingListId, ControlKind::Custom, 7, 235, 113, 144, ""};
constexpr ControlTemplate kCanvas{CPatternCanvas::kId, ControlKind::Custom, 145, 62, 503, 281, ""};
constexpr ControlTemplate kConsole{
    CEditorScreen::kConsoleId, ControlKind::Custom, 145, 344, 503, 36, ""};
// Tool button i has its top at 64 + 23·i, so the thirteenth button (i = 12) starts at 340.
constexpr int kToolButtonLeft = 651;
constexpr int kToolButtonTop = 64;
constexpr int kToolButtonPitch = 23;
// Bitmap ids run on from these firsts, one per button in button order.
constexpr int kFirstToolBitmap = 133;
constexpr int kFirstPatternBitmap = 148;
constexpr int kPlanBitmap = 146;
constexpr int kPatternBitmap = 147;
// Number of lines the console keeps in its history.
constexpr int kHistorySize = 20;

// The header fields by control id, in the order of PatternHeader.
constexpr std::array<int, 9> kHeaderFieldIds{
    pattern_header::kPlanNameId,      pattern_header::kPatternNameId,
    pattern_header::kThicknessId,     pattern_header::kSheetLengthId,
    pattern_header::kRemnantLengthId, pattern_header::kSheetWidthId,
    pattern_header::kRemnantWidthId,  pattern_header::kKerfId,
    pattern_header::kMaterialId};

// The tool tips in message order: tool buttons, F-buttons, fault recovery, pattern buttons,
// LEDs, clocks.
constexpr std::array<const char*, 32> kBuiltInToolTips{
    "无命令",        "选择当前板",       "选取并合并多块板",
    "分割当前板",    "选取并删除裁切线", "垂直裁边",
    "水平裁边",      "添加垂直裁切线",   "添加水平裁切线",
    "图层设置",      "命名单块板",       "撤销",
    "重做",          "操作说明",         "自动排料",
    "锯切加工",      "锯切仿真",         "人工下料",
    "输入/输出信号", "机床调试",         "日志",
    "手动控制",      "机床参数设置",     "清除故障状态",
    "新建图案",      "清除图案内容",     "保存图案",
    "图案参数设置",  "通信状态",         "锯切状态",
    "当前时间",      "系统连续工作时间"};
// These are indices into kBuiltInToolTips. 0 to 12 are the tool buttons, 13 to 22 the F-buttons,
// 23 fault recovery, 24 to 27 the pattern buttons and 28 to 31 the LEDs and clocks.
constexpr int kFirstFKeyTip = 13;
constexpr int kRecoveryTip = 23;
constexpr int kFirstPatternButtonTip = 24;
constexpr int kFirstRowTip = 28;  // LEDs, then clocks

// A printf-style format for the status line. The language file's text replaces it, and the
// built-in one is also passed on as a fallback.
constexpr char kBuiltInStatusLine[] =
    "图案   当前子板___编码:%-16s 长度:%-7.1f 横向余料:%-7.1f 宽度:%-7.1f 纵向余料:%-7.1f";
constexpr char kBuiltInNoPatternLine[] = "图案      ";
constexpr char kBuiltInNoPattern[] = "当前未打开任何图案";
constexpr char kBuiltInSettingsCaption[] = "图案设置";
constexpr char kBuiltInSettingsQuestion[] =
    "改变图案长宽或锯片厚度或裁边宽度将清除当前图案锯切信息，是否继续？";

// A text the file could not give (empty) leaves the built-in one.
void TakeUsableText(const std::string& fileText, std::string& text) {
    // For example, an empty entry leaves the prompt or column title as built in, and a non-empty
    // one replaces it.
    if (!fileText.empty()) {
        text = fileText;
    }
}

}  // namespace

// armedToolIndex is held by reference and handed to the editing helper, so the caller's int must
// outlive this screen.
CEditorScreen::CEditorScreen(wxWindow* parent, CKerfpilotDoc& document,
                             const EditorScreenVariant& variant, int& armedToolIndex)
    : CStatusScreen(parent, document, variant.Id),
      variant_(variant),
      armedToolIndex_(armedToolIndex) {
    // Controls come first because the plan tree works on tree_, which CreateControls creates.
    CreateControls();
    planTree_ = std::make_unique<CPlanTree>(*this, *tree_);
    // Pattern button +1 clears the pattern and +2 saves it. Button +0 is hidden in SetUpButtons
    // and has no handler here.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { planTree_->OnClearPattern(); },
        kFirstPatternButtonId + 1);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { planTree_->OnSavePattern(); },
        kFirstPatternButtonId + 2);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnPatternSettings(); }, kPatternSettingsId);
    // The refresh message rereads the status row's word values and reports 0 back.
    win::BindMessage(*this, station::kRefreshAll, [this](win::WParam, win::LParam) {
        StatusRow().RefreshWordValues();
        return win::LResult{0};
    });
    // canvas_ is null before OnInitialUpdate and when the canvas could not be created. Skip lets
    // the default show handling go on.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (canvas_) {
            canvas_->OnScreenShown(event.IsShown());
        }
        event.Skip();
    });
}

CEditorScreen::~CEditorScreen() {
    // Frees the shared texts of the pattern settings dialog that this screen and the import open.
    CSetPatternInfo::FreeLanguageTexts();
}

void CEditorScreen::CreateControls() {
    // The header fields must exist before ShowHeader at the end, which looks them up by id.
    CreatePatternHeaderFields(*this, HeaderUnits::Numbered);
    win::CreateControls(*this, kTitleControls);
    const auto place = [](const ControlTemplate& control) { return win::ControlRect(control); };
    // Positions are given in dialog units and converted to pixels. Only the tree's id and height
    // come from the variant.
    const wxRect treeRect =
        place({variant_.TreeId, ControlKind::Custom, 7, 62, 113, variant_.TreeHeight, ""});
    tree_ = new CTreeCtrlEnter(this, variant_.TreeId, treeRect.GetPosition(), treeRect.GetSize());
    if (variant_.HasPendingList) {
        win::CreateControls(*this, std::span(&kPendingTitle, 1));
        const wxRect listRect = place(kPendingList);
        pendingList_ =
            new CComboListCtrl(this, kPendingListId, listRect.GetPosition(), listRect.GetSize());
    }
    // The four pattern buttons share x = 122, and each takes its own top from the variant.
    for (int i = 0; i < 4; ++i) {
        const wxRect rect = place({kFirstPatternButtonId + i, ControlKind::Custom, 122,
                                   variant_.PatternButtonTops[i], 21, 23, ""});
        patternButtons_[i] =
            new CPushButton(this, kFirstPatternButtonId + i, rect.GetPosition(), rect.GetSize());
    }
    for (int i = 0; i < 13; ++i) {
        const wxRect rect = place({kFirstToolButtonId + i, ControlKind::Custom, kToolButtonLeft,
                                   kToolButtonTop + kToolButtonPitch * i, 20, 22, ""});
        toolButtons_[i] =
            new CPushButton(this, kFirstToolButtonId + i, rect.GetPosition(), rect.GetSize());
    }
    const wxRect consoleRect = place(kConsole);
    console_ = new CConsoleBox(this, kConsoleId, consoleRect.GetPosition(), consoleRect.GetSize());
    // header_ is still default here, so the fields start empty.
    ShowHeader();
}

void CEditorScreen::CreateCanvas() {
    const wxRect rect = win::ControlRect(kCanvas);
    const auto attributes = CPatternCanvas::ChooseAttributes();
    // Without drawing attributes, a plain panel takes the canvas's id and place. canvas_ stays
    // null, and each use of the canvas checks for that.
    if (!attributes) {
        // The screen works on without a drawing.
        new wxPanel(this, CPatternCanvas::kId, rect.GetPosition(), rect.GetSize(), wxBORDER_SIMPLE);
        wxMessageDialog(this, wxASCII_STR("ChoosePixelFormat failed"),
                        wxTheApp->GetAppDisplayName(), wxOK)
            .ShowModal();
        return;
    }
    // The first callback builds the drawing from the document at each redraw, and the pattern
    // pointer is null while none is open. The second callback tells the canvas whether a pattern
    // is open.
    canvas_ = new CPatternCanvas(
        this, *attributes, rect.GetPosition(), rect.GetSize(),
        [this] {
            const CKerfpilotDoc& document = Document();
            PatternDrawing drawing;
            drawing.Pattern = document.PatternOpen ? &document.Pattern : nullptr;
            drawing.Fit = {document.PatternLength, document.PatternWidth, document.FitScale,
                           document.RelativeScale};
            drawing.View = &canvas_->View();
            drawing.Marks = Marks();
            drawing.WithTexts = canvas_->HasFont();
            drawing.TextAdvance = [this](std::string_view text) {
                return canvas_->TextAdvance(text);
            };
            // Only the F5 variant puts width texts at the sheet edge.
            drawing.WidthTextsAtSheetEdge = variant_.Id == station::ScreenId::F5;
            return ::DrawPattern(drawing);
        },
        [this] { return Document().PatternOpen != 0; });
    // The show event may have passed before the canvas existed, so the current shown state is
    // passed on here.
    canvas_->OnScreenShown(IsShown());
    // The document learns the canvas's aspect so that it can fit patterns to the view.
    Document().SetCanvasAspect(canvas_->View().Aspect());
}

// The editing helper is created after the canvas, the texts and the status row. Until then Marks
// gives an empty set and Editor gives null.
void CEditorScreen::OnInitialUpdate() {
    SetUpButtons();
    CreateCanvas();
    LoadLanguageTexts();
    SetUpTree();
    StatusRow().Initialise(RowTexts());
    AttachToolTips();
    editing_ = std::make_unique<CScreenEditing>(*this, variant_.Editing, armedToolIndex_);
    RefreshPlanTree();
}

const ToolMarks& CEditorScreen::Marks() const {
    // A static empty set, returned for any draw before the editing helper exists.
    static const ToolMarks kNoMarks;
    return editing_ ? editing_->Editor().Marks() : kNoMarks;
}

PatternEditor* CEditorScreen::Editor() const {
    return editing_ ? &editing_->Editor() : nullptr;
}

void CEditorScreen::SetUpButtons() {
    for (int i = 0; i < 13; ++i) {
        toolButtons_[i]->SetBitmap(kFirstToolBitmap + i);
    }
    // No mouse tool armed.
    toolButtons_[0]->SetPushed(true);
    for (int i = 0; i < 4; ++i) {
        patternButtons_[i]->SetBitmap(kFirstPatternBitmap + i);
        patternButtons_[i]->SetLatchMode(0);
    }
    // The first pattern button is hidden, and its click is never bound.
    patternButtons_[0]->Hide();
}

void CEditorScreen::SetUpTree() {
    tree_->AssignImageList(LoadTreeImages({kPlanBitmap, kPatternBitmap}));
}

std::string CEditorScreen::Message(int index, std::string_view builtIn) const {
    return texts_.Message(static_cast<std::size_t>(index), builtIn);
}

void CEditorScreen::LoadLanguageTexts() {
    // Whether the file was read decides in SetUpConsoleAndList whether its prompt and column
    // titles may be used.
    const bool read = texts_.Read(Document().AppFolder, variant_.LanguageFile);
    const WindowTexts windowTexts = texts_.TextsToApply();
    win::ApplyControlTexts(*this, windowTexts.ControlTexts);
    SetUpConsoleAndList(read, windowTexts.StopIndex);
}

void CEditorScreen::SetUpConsoleAndList(bool fileRead, std::size_t stopIndex) {
    const auto& entries = texts_.ControlEntries();
    const std::size_t n = entries.size();
    console_->SetTarget(this, station::kConsoleCommand);
    console_->SetHistorySize(kHistorySize);
    std::string prompt = kBuiltInPrompt;
    std::vector<std::string> columns{"长度", "宽度", "数量", "名称"};
    bool builtInColumns = true;
    if (variant_.HasPendingList) {
        // Needs five entries from stopIndex on: the prompt, then the four column titles. With n =
        // 10, a stopIndex of 5 uses entries 5 to 9, while a stopIndex of 6 keeps everything built
        // in.
        if (fileRead && n > 0 && stopIndex + 4 < n) {
            TakeUsableText(entries[stopIndex].Text, prompt);
            for (std::size_t column = 0; column < columns.size(); ++column) {
                TakeUsableText(entries[stopIndex + 1 + column].Text, columns[column]);
            }
            // Once the file supplies the titles, the fourth column is not made read-only, even
            // where a title fell back to the built-in one.
            builtInColumns = false;
        }
    } else if (stopIndex < n) {
        TakeUsableText(entries[stopIndex].Text, prompt);
    }
    console_->SetPrompt(prompt);
    if (!pendingList_) {
        return;
    }
    // The columns get 1.5, 1.5, 1 and 1 fifths of the list's width. A list 200 pixels wide gives w
    // = 40 and widths 60, 60, 40 and 40.
    const int w = pendingList_->GetSize().x / 5;
    const std::array<int, 4> widths{3 * w / 2, 3 * w / 2, w, w};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        pendingList_->AppendColumn(Utf8(columns[i]), wxLIST_FORMAT_LEFT, widths[i]);
    }
    // The built-in set names its boards in a fourth column that nobody edits in place.
    if (builtInColumns) {
        pendingList_->SetReadOnlyColumn(3, true);
    }
}

StatusRowTexts CEditorScreen::RowTexts() const {
    StatusRowTexts texts;
    const int fault = variant_.FaultMessage;
    // The fault format, the no-fault format and the work-state format are three messages in a row,
    // starting at the variant's FaultMessage.
    texts.Formats.Fault = Message(fault, kBuiltInStatusFormats.Fault);
    texts.Formats.NoFault = Message(fault + 1, kBuiltInStatusFormats.NoFault);
    texts.Formats.WorkState = Message(fault + 2, kBuiltInStatusFormats.WorkState);
    // A negative index keeps the StatusRowTexts default for this text.
    if (variant_.NormalState1994Message >= 0) {
        texts.NormalState1994 = Message(variant_.NormalState1994Message, "正常");
    }
    // The defaults of StatusRowTexts serve as the fallbacks for the two recovery texts.
    texts.RecoveryStarted = Message(variant_.RecoveryMessage, texts.RecoveryStarted);
    texts.RecoveryStopped = Message(variant_.RecoveryMessage + 1, texts.RecoveryStopped);
    const auto tip = [this](int order) {
        return Message(variant_.FirstToolTipMessage + order, kBuiltInToolTips[order]);
    };
    // Status row slots 0 to 9 take the F-button tips, slot 10 the recovery tip and slots 11 to 14
    // the LED and clock tips.
    for (int i = 0; i < 10; ++i) {
        texts.ToolTips[i] = tip(kFirstFKeyTip + i);
    }
    texts.ToolTips[10] = tip(kRecoveryTip);
    for (int i = 0; i < 4; ++i) {
        texts.ToolTips[11 + i] = tip(kFirstRowTip + i);
    }
    texts.FailedUpdateLed = variant_.FailedUpdateLed;
    return texts;
}

void CEditorScreen::AttachToolTips() {
    // The tool buttons' tip orders are their own indices 0 to 12. The pattern buttons' orders
    // start at 24.
    for (int i = 0; i < 13; ++i) {
        toolButtons_[i]->SetToolTip(
            Utf8(Message(variant_.FirstToolTipMessage + i, kBuiltInToolTips[i])));
    }
    for (int i = 0; i < 4; ++i) {
        const int order = kFirstPatternButtonTip + i;
        patternButtons_[i]->SetToolTip(
            Utf8(Message(variant_.FirstToolTipMessage + order, kBuiltInToolTips[order])));
    }
}

void CEditorScreen::RefreshPlanTree() {
    planTree_->RefreshPlanTree();
    ShowUndoAvailability();
}

void CEditorScreen::SetFocus() {
    console_->SetFocus();
}

void CEditorScreen::ShowHeader() {
    // The same order as kHeaderFieldIds, so entry i is written to field i.
    const std::array<const std::string*, 9> values{
        &header_.PlanName,     &header_.PatternName,   &header_.Thickness,
        &header_.SheetLength,  &header_.RemnantLength, &header_.SheetWidth,
        &header_.RemnantWidth, &header_.Kerf,          &header_.Material};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Only what changed, so that a redraw does not flicker the fields.
        const auto* field = static_cast<wxTextCtrl*>(win::FindControl(*this, kHeaderFieldIds[i]));
        if (field->GetValue() != Utf8(*values[i])) {
            win::SetControlText(*this, kHeaderFieldIds[i], *values[i]);
        }
    }
}

void CEditorScreen::UpdatePatternHeader() {
    // When the document gives no header, the fields are cleared only if no pattern is open.
    // Otherwise the shown header stays.
    if (!FillPatternHeader(Document(), header_)) {
        // The pattern may have been let go on the other editor screen.
        if (!Document().PatternOpen) {
            ClearPatternHeader();
        }
        return;
    }
    ShowHeader();
    OnHeaderFilled();
    // Rewrites the status line for index -1 and updates the undo state after the header changed.
    PatternStatusLine(-1);
    ShowUndoAvailability();
}

void CEditorScreen::ClearPatternHeader() {
    // Clearing resets the header to its defaults, then updates the fields, the status line and the
    // undo state the same way an update does.
    header_ = PatternHeader();
    ShowHeader();
    PatternStatusLine(-1);
    ShowUndoAvailability();
}

void CEditorScreen::ShowUndoAvailability() {
    if (PatternEditor* editor = Editor()) {
        editor->ShowUndoAvailability();
    }
}

int CEditorScreen::PatternStatusLine(int index) {
    const int line = variant_.StatusLineMessage;
    // The file's format, the built-in format for ::PatternStatusLine to fall back on, and the text
    // for when no pattern is open.
    const StatusLineTexts texts{Message(line, kBuiltInStatusLine), kBuiltInStatusLine,
                                Message(line + 1, kBuiltInNoPatternLine)};
    // When ::PatternStatusLine gives no text, the status line is left as it was.
    if (const auto text = ::PatternStatusLine(Document(), index, texts)) {
        win::SetControlText(*this, kStatusLineId, *text);
    }
    // Always returns 0, whatever was shown.
    return 0;
}

std::string CEditorScreen::StatusLineText() const {
    // Reads back the label as shown, after the file's format was applied.
    return win::FindControl(*this, kStatusLineId)->GetLabel().ToUTF8().data();
}

void CEditorScreen::DrawPattern() {
    // The header fields are updated only when the document can fill a header.
    if (FillPatternHeader(Document(), header_)) {
        ShowHeader();
    }
    // Every change of the pattern ends here, whatever made it: a command, a button, a menu entry.
    ShowUndoAvailability();
    if (canvas_) {
        canvas_->Redraw();
    }
}

void CEditorScreen::OnPatternSettings() {
    CKerfpilotDoc& document = Document();
    // With no pattern open, only a message box is shown. Its text and caption are the variant's
    // NoPatternMessage and the entry after it.
    if (!document.PatternOpen) {
        const int text = variant_.NoPatternMessage;
        wxMessageDialog(this, Utf8(Message(text, kBuiltInNoPattern)),
                        Utf8(Message(text + 1, kBuiltInSettingsCaption)), wxOK)
            .ShowModal();
        return;
    }
    const PatternModel& pattern = document.Pattern;
    // The dialog starts from the open pattern's current settings.
    CSetPatternInfo dialog(this, document.Defaults());
    dialog.SetBaseFolder(document.AppFolder);
    dialog.SetValues(pattern.SheetLength, pattern.SheetWidth, pattern.Kerf, pattern.Thickness,
                     pattern.KeepGrain, pattern.Material, pattern.Trim, pattern.Utilisation,
                     pattern.RemainingCount, pattern.PlannedCount);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // ApplyPatternSettings calls this only when it needs to ask. Yes lets it clear the cutting
    // data.
    const auto askToClear = [this] {
        const int question = variant_.SettingsQuestionMessage;
        return win::AskQuestion(this, Utf8(Message(question, kBuiltInSettingsQuestion)),
                                Utf8(Message(question + 1, kBuiltInSettingsCaption)),
                                wxYES_NO) == wxID_YES;
    };
    // When nothing was applied, nothing is saved, coloured or redrawn.
    if (ApplyPatternSettings(document, dialog.Values(), askToClear) == SettingsApplied::None) {
        return;
    }
    planTree_->SaveOpenPattern();  // says why, should the settings not have been written
    ColourOpenPatternItem();
    DrawPattern();
    UpdatePatternHeader();
}

void CEditorScreen::ColourOpenPatternItem() {
    // The item is coloured only when the selection is the open pattern. It must sit under a plan
    // item that is not the root, and both names must match the document's.
    const wxTreeItemId item = tree_->GetSelection();
    if (!item.IsOk()) {
        return;
    }
    const wxTreeItemId plan = tree_->GetItemParent(item);
    if (!plan.IsOk() || plan == tree_->GetRootItem()) {
        return;
    }
    CKerfpilotDoc& document = Document();
    std::string planText = tree_->GetItemText(plan).ToUTF8().data();
    std::string itemText = tree_->GetItemText(item).ToUTF8().data();
    std::string planName = document.PlanName;
    std::string patternName = document.PatternName;
    if (!SameName(planText, planName) || !SameName(itemText, patternName)) {
        return;
    }
    const PatternModel& pattern = document.Pattern;
    // The colour follows the open pattern's planned and remaining counts.
    tree_->SetItemColor(
        item, ColourFromRef(PatternItemColour({pattern.PlannedCount, pattern.RemainingCount})));
    // Refresh and Update together repaint the tree now, not at the next idle event.
    tree_->Refresh();
    tree_->Update();
}

/*
 * Builds the main window around the view: a menu bar from constant entry tables, two tool bars
 * docked by a wxAuiManager, a four-pane status bar and extra accelerators. Menu, tool and
 * accelerator events carry wx ids, which CommandOf turns back into command ids; the view is
 * offered each command first, and only what it declines is handled here (recent files, pane
 * toggles, about, print setup, exit). The view reports path, sample-data and off-label changes
 * through the listeners the constructor sets, and these keep the title, the recent-file list and
 * the status text current. The recent-file history comes from wxConfig, is filtered, is saved
 * back, and is mirrored into the File menu by RefreshRecentMenu.
 */
#include "labelsmith/ui/mainframe.h"

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>

#include "kerfpilot/base/appfolder.h"
#include "labelsmith/leftoversaves.h"
#include "labelsmith/recentfiles.h"
#include "labelsmith/ui/labelprinting.h"
#include "labelsmith/ui/labelsmithview.h"
#include "labelsmith/ui/propertydialogs.h"
#include "labelsmith/ui/toolimages.h"
#include "labelsmith/userfolders.h"
#include "platform/text/numbers.h"
#include "platform/win/dialogfit.h"

namespace labelsmith {
namespace {

using namespace command_id;

// Names by which the dock finds the two tool bars to show, hide or query them; CreateBars gives
// the panes these same names.
constexpr const char* kToolBarPane = "toolbar128";
constexpr const char* kDrawingToolsPane = "toolbar131";
// The recent-file commands run from kRecentFile to this one, so with kRecentFiles of 4 they stand
// for history entries 0 to 3; OnCommand subtracts kRecentFile to get the index.
constexpr int kLastRecentFile = kRecentFile + CMainFrame::kRecentFiles - 1;

// Text of status pane 0: the idle text, or the off-label format whose %d ShowOffLabelItems fills
// with the item count.
constexpr const char* kIdleText = "就绪";
constexpr const char* kOffLabelText = "%d 个项目超出标签（红色显示），打印不全";

wxString Text(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// One row of a menu table; Id 0 marks a separator, and BuildMenu checks for it before it reads
// Label, which is null there.
struct MenuEntry {
    int Id;  // 0: a separator
    const char* Label;
};

// Shown in the menu as "text(&K)\tshortcut", which is how GTK reads a shortcut.
constexpr std::array<MenuEntry, 11> kFileMenu{{
    {kNew, "新建(&N)\tCtrl+N"},
    {kOpen, "打开(&O)...\tCtrl+O"},
    {kSave, "保存(&S)\tCtrl+S"},
    {kSaveAs, "另存为(&A)..."},
    {0, nullptr},
    {kPrint, "打印(&P)...\tCtrl+P"},
    {kPrintPreview, "打印预览(&V)"},
    {kPrintSetup, "打印设置(&R)..."},
    {0, nullptr},
    {kRecentFile, "最近的文件"},
    {0, nullptr},
}};
constexpr std::array<MenuEntry, 5> kEditMenu{{
    {kUndo, "撤消(&U)\tCtrl+Z"},
    {0, nullptr},
    {kCut, "剪切(&T)\tCtrl+X"},
    {kCopy, "复制(&C)\tCtrl+C"},
    {kPaste, "粘贴(&P)\tCtrl+V"},
}};
constexpr std::array<MenuEntry, 1> kOptionsMenu{{{kSetLabel, "设置标签(&S)"}}};
constexpr std::array<MenuEntry, 3> kViewMenu{{
    {kToolBar, "工具栏(&T)"},
    {kStatusBar, "状态栏(&S)"},
    {kDrawingTools, "绘图工具(&D)"},
}};
constexpr std::array<MenuEntry, 1> kHelpMenu{{{kAbout, "关于 Labelsmith(&A)..."}}};

// Each id passes through MenuId so it fits wx's range: kNew 57600 becomes 57600 - 32768 = 24832,
// and CommandOf(24832) gives back 57600, while kSetLabel 138 stays 138. With checks set, every
// item is a check item; the View menu uses this so OnUpdateUi can tick it.
wxMenu* BuildMenu(std::span<const MenuEntry> entries, bool checks = false) {
    auto* menu = new wxMenu;
    for (const MenuEntry& entry : entries) {
        if (entry.Id == 0) {
            menu->AppendSeparator();
        } else {
            menu->Append(MenuId(entry.Id), Text(entry.Label), wxEmptyString,
                         checks ? wxITEM_CHECK : wxITEM_NORMAL);
        }
    }
    return menu;
}

// Tool bar 128 and drawing-tools bar 131; 0 is a separator.
constexpr std::array<int, 10> kToolBarButtons{kNew,  kOpen,  kSave, 0,      kCut,
                                              kCopy, kPaste, 0,     kPrint, kAbout};
// These are check tools, so the pressed state that OnUpdateUi takes from the view's StateOf shows
// on the bar.
constexpr std::array<int, 10> kDrawingToolButtons{
    kSelect,      0, kHorizontalLine, kVerticalLine, kRectangle, 0, kStaticText,
    kDynamicText, 0, kBarcode};

// The same text serves as the tool's label and as its short help; an id not listed gives an empty
// string.
const char* ToolTip(int id) {
    switch (id) {
        case kNew:
            return "新建";
        case kOpen:
            return "打开";
        case kSave:
            return "保存";
        case kCut:
            return "剪切";
        case kCopy:
            return "复制";
        case kPaste:
            return "粘贴";
        case kPrint:
            return "打印";
        case kAbout:
            return "关于";
        case kSelect:
            return "选择";
        case kHorizontalLine:
            return "直线";
        case kVerticalLine:
            return "垂直线";
        case kRectangle:
            return "矩形";
        case kStaticText:
            return "静态";
        case kDynamicText:
            return "动态";
        case kBarcode:
            return "条码";
        default:
            return "";
    }
}

wxAuiToolBar* BuildToolBar(wxWindow* parent, std::span<const int> buttons, bool checks,
                           long style) {
    auto* bar = new wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 style | wxAUI_TB_GRIPPER);
    bar->SetToolBitmapSize(wxSize(16, 15));
    for (const int id : buttons) {
        if (id == 0) {
            bar->AddSeparator();
            continue;
        }
        bar->AddTool(MenuId(id), Text(ToolTip(id)), ToolImage(id), Text(ToolTip(id)),
                     checks ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    // Realize comes after the last AddTool so that the bar lays out its tools before the dock
    // measures it.
    bar->Realize();
    return bar;
}

// The shortcuts that the menu's texts do not carry.
std::array<wxAcceleratorEntry, 6> ExtraShortcuts() {
    // Each key sends the same menu id as the menu item for that command, so it reaches OnCommand
    // and goes through the view first like a click. The two F6 ids have no menu item and exist
    // only here.
    return {{{wxACCEL_ALT, WXK_BACK, MenuId(kUndo)},
             {wxACCEL_SHIFT, WXK_DELETE, MenuId(kCut)},
             {wxACCEL_CTRL, WXK_INSERT, MenuId(kCopy)},
             {wxACCEL_SHIFT, WXK_INSERT, MenuId(kPaste)},
             {wxACCEL_NORMAL, WXK_F6, MenuId(kNextPane)},
             {wxACCEL_SHIFT, WXK_F6, MenuId(kPreviousPane)}}};
}

}  // namespace

// The view has to exist before its listeners are set and before CreateBars docks it as the centre
// pane.
CMainFrame::CMainFrame(const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, size),
      recentFiles_(kRecentFiles, MenuId(kRecentFile)) {
    dialogsInScreen_.Register();
    wxIcon icon;
    icon.CopyFromBitmap(ApplicationIcon());
    SetIcon(icon);
    SetTitle(wxString::FromUTF8(document_.FrameTitle()));
    dock_.SetManagedWindow(this);
    view_ = new CLabelsmithView(this);
    // An untitled layout (empty path) still updates the title but never joins the recent files.
    view_->OnPathChanged([this](const std::filesystem::path& file) {
        ShowTitleOf(file);
        if (!file.empty()) {
            AddToRecentFiles(file);
        }
    });
    view_->OnSampleDataChanged([this](const std::filesystem::path& file) {
        document_.SetSampleData(file);
        SetTitle(wxString::FromUTF8(document_.FrameTitle()));
    });
    view_->OnOffLabelChanged([this](int items) { ShowOffLabelItems(items); });
    // Runs before RemoveLeftoverSaves, which takes the loaded paths, and before CreateMenu, whose
    // RefreshRecentMenu lists them.
    LoadRecentFiles();
    RemoveLeftoverSaves(RecentFilePaths(), XdgDataHome(), AppFolder());
    CreateMenu();
    CreateBars();
    const auto shortcuts = ExtraShortcuts();
    // The table copies the entries, so the local array can go out of scope.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(shortcuts.size()), shortcuts.data()));

    // The tool bars are children of this frame, so their tool events reach the wxEVT_MENU handler
    // just as menu events do.
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_ACTIVATE, &CMainFrame::OnActivate, this);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    DragAcceptFiles(true);
    view_->SetFocus();
    // Made before it is shown, so that a window manager's frame size does not leave the menu bar
    // laid out in a width of nothing.
    win::MakeBeforeShow(*this);
}

CMainFrame::~CMainFrame() {
    // The manager is detached from the frame before the frame's windows are destroyed.
    dock_.UnInit();
}

void CMainFrame::CreateMenu() {
    auto* bar = new wxMenuBar;
    fileMenu_ = BuildMenu(kFileMenu);
    // Exit is appended after the table, so it is the last item and the table's final separator is
    // second from last, which RefreshRecentMenu counts on.
    fileMenu_->Append(MenuId(kExit), Text("退出(&X)"));
    bar->Append(fileMenu_, Text("文件(&F)"));
    bar->Append(BuildMenu(kEditMenu), Text("编辑(&E)"));
    bar->Append(BuildMenu(kOptionsMenu), Text("选项(&O)"));
    bar->Append(BuildMenu(kViewMenu, true), Text("视图(&V)"));
    bar->Append(BuildMenu(kHelpMenu), Text("帮助(&H)"));
    SetMenuBar(bar);
    // Replaces the table's single recent-file entry with the loaded history, or a disabled
    // placeholder.
    RefreshRecentMenu();
}

void CMainFrame::CreateBars() {
    // Pane 0 stretches (-1) for messages; panes 1 to 3, each 40 wide, take the key indicators that
    // OnIdle writes.
    auto* status = CreateStatusBar(4);
    const std::array<int, 4> widths{-1, 40, 40, 40};
    status->SetStatusWidths(4, widths.data());
    SetStatusText(Text(kIdleText), 0);

    dock_.AddPane(view_, wxAuiPaneInfo().CenterPane().Name(wxASCII_STR("view")));
    dock_.AddPane(BuildToolBar(this, kToolBarButtons, false, wxAUI_TB_HORIZONTAL),
                  wxAuiPaneInfo().Name(wxASCII_STR(kToolBarPane)).ToolbarPane().Top());
    // The drawing-tools bar can only be docked on the left and cannot float.
    dock_.AddPane(BuildToolBar(this, kDrawingToolButtons, true, wxAUI_TB_VERTICAL),
                  wxAuiPaneInfo()
                      .Name(wxASCII_STR(kDrawingToolsPane))
                      .ToolbarPane()
                      .Left()
                      .Gripper()
                      .TopDockable(false)
                      .BottomDockable(false)
                      .RightDockable(false)
                      .Floatable(false));
    // Update applies all of the pane settings at once.
    dock_.Update();
}

bool CMainFrame::DrawingToolsShown() {
    return dock_.GetPane(wxASCII_STR(kDrawingToolsPane)).IsShown();
}

void CMainFrame::ToggleDrawingTools() {
    wxAuiPaneInfo& pane = dock_.GetPane(wxASCII_STR(kDrawingToolsPane));
    pane.Show(!pane.IsShown());
    dock_.Update();
}

void CMainFrame::RefreshRecentMenu() {
    // Removes every recent-file id present, whether the placeholder or earlier entries, so that a
    // refresh never leaves duplicates.
    for (int id = kRecentFile; id <= kLastRecentFile; ++id) {
        if (fileMenu_->FindItem(MenuId(id)) != nullptr) {
            fileMenu_->Delete(MenuId(id));
        }
    }
    // Just before the separator above Exit.
    size_t position = fileMenu_->GetMenuItemCount() - 2;
    const size_t count = recentFiles_.GetCount();
    if (count == 0) {
        fileMenu_->Insert(position, MenuId(kRecentFile), Text("最近的文件"))->Enable(false);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string path = recentFiles_.GetHistoryFile(i).utf8_string();
        // "&1 ", "&2 " and so on give each entry a digit mnemonic; the id offset i matches the
        // index that OnCommand computes.
        const wxString label = wxString::Format(wxASCII_STR("&%zu "), i + 1) +
                               wxString::FromUTF8(RecentFileLabel(path));
        fileMenu_->Insert(position++, MenuId(kRecentFile) + static_cast<int>(i), label);
    }
}

void CMainFrame::ShowTitleOf(const std::filesystem::path& file) {
    document_.SetPathName(file);
    SetTitle(wxString::FromUTF8(document_.FrameTitle()));
}

void CMainFrame::ShowOffLabelItems(int items) {
    // The message changes only in pane 0, so the indicators stay.
    SetStatusText(items == 0 ? Text(kIdleText) : Text(text::FormatC(kOffLabelText, items)), 0);
}

void CMainFrame::OpenDocumentFile(const std::filesystem::path& file) {
    // The view reports the opened label's path: the title and the recent files follow it.
    view_->Editor().OpenFile(file);
}

void CMainFrame::AddToRecentFiles(const std::filesystem::path& file) {
    // Files that fail the check are never recorded, and an accepted one is saved to the settings
    // at once, so the history does not depend on a clean exit.
    if (!IsUsableRecentFile(file.string())) {
        return;
    }
    recentFiles_.AddFileToHistory(wxString::FromUTF8(file.string()));
    SaveRecentFiles();
    RefreshRecentMenu();
}

void CMainFrame::LoadRecentFiles() {
    // Get(false) does not create a config object; with none, the history stays empty and nothing
    // is written.
    wxConfigBase* profile = wxConfigBase::Get(false);
    if (profile == nullptr) {
        return;
    }
    recentFiles_.Load(*profile);
    bool leftOut = false;
    // Walks backwards so that removing entry i does not shift the entries still to be checked.
    for (size_t i = recentFiles_.GetCount(); i-- > 0;) {
        if (!IsUsableRecentFile(recentFiles_.GetHistoryFile(i).utf8_string())) {
            recentFiles_.RemoveFileFromHistory(i);
            leftOut = true;
        }
    }
    // The settings are written only when something was dropped.
    if (leftOut) {
        SaveRecentFiles();
    }
}

void CMainFrame::SaveRecentFiles() {
    if (wxConfigBase* profile = wxConfigBase::Get(false)) {
        recentFiles_.Save(*profile);
    }
}

std::vector<std::filesystem::path> CMainFrame::RecentFilePaths() const {
    std::vector<std::filesystem::path> paths;
    for (size_t i = 0; i < recentFiles_.GetCount(); ++i) {
        // The history's wx strings become UTF-8 paths for RemoveLeftoverSaves.
        paths.emplace_back(std::string(recentFiles_.GetHistoryFile(i).ToUTF8().data()));
    }
    return paths;
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
    const int id = CommandOf(event.GetId());
    if (view_->HandleCommand(id)) {
        return;
    }
    // The range covers four ids while the history may hold fewer, so the index is checked against
    // the count before use.
    if (id >= kRecentFile && id <= kLastRecentFile) {
        const size_t index = static_cast<size_t>(id - kRecentFile);
        if (index < recentFiles_.GetCount()) {
            OpenDocumentFile(std::string(recentFiles_.GetHistoryFile(index).ToUTF8().data()));
        }
        return;
    }
    switch (id) {
        case kDrawingTools:
            ToggleDrawingTools();
            break;
        case kToolBar: {
            wxAuiPaneInfo& pane = dock_.GetPane(wxASCII_STR(kToolBarPane));
            pane.Show(!pane.IsShown());
            dock_.Update();
            break;
        }
        case kStatusBar:
            // SendSizeEvent makes the frame lay out its client area again, so the view takes or
            // gives up the bar's height.
            GetStatusBar()->Show(!GetStatusBar()->IsShown());
            SendSizeEvent();
            break;
        case kAbout: {
            CLabelsmithAboutDialog about(this);
            about.ShowModal();
            break;
        }
        case kPrintSetup:
            ChoosePrinter(this);
            break;
        case kExit:
            Close();
            break;
        default:
            // Skip lets wx go on processing ids that neither the view nor the frame handles.
            event.Skip();
            break;
    }
}

void CMainFrame::OnUpdateUi(wxUpdateUIEvent& event) {
    const int id = CommandOf(event.GetId());
    // The view's state wins; the check is applied only to checkable items, so a normal item the
    // view claims gets only its enabling.
    if (const auto state = view_->StateOf(id)) {
        event.Enable(state->Enabled);
        if (event.IsCheckable()) {
            event.Check(state->Checked);
        }
        return;
    }
    switch (id) {
        case kDrawingTools:
            event.Check(DrawingToolsShown());
            break;
        case kToolBar:
            event.Check(dock_.GetPane(wxASCII_STR(kToolBarPane)).IsShown());
            break;
        case kStatusBar:
            event.Check(GetStatusBar()->IsShown());
            break;
        case kUndo:
            // Undo stays disabled unless the view claims it.
            event.Enable(false);
            break;
        default:
            event.Skip();
            break;
    }
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    // Skip first, so that other idle processing goes on whatever happens below.
    event.Skip();
    struct Indicator {
        wxKeyCode Key;
        const char* Text;
    };
    constexpr std::array<Indicator, 3> kIndicators{
        {{WXK_CAPITAL, "CAP"}, {WXK_NUMLOCK, "NUM"}, {WXK_SCROLL, "SCRL"}}};
    wxStatusBar* status = GetStatusBar();
    for (int i = 0; i < 3; ++i) {
        const wxString shown =
            wxGetKeyState(kIndicators[i].Key) ? wxASCII_STR(kIndicators[i].Text) : wxString();
        // Each indicator sits in pane i + 1, and the text is set only when it differs, so idle
        // events do not redraw the status bar over and over.
        if (status->GetStatusText(i + 1) != shown) {
            status->SetStatusText(shown, i + 1);
        }
    }
}

void CMainFrame::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive()) {
        // On activation the view asks the clipboard again, because another program may have
        // changed it in the meantime.
        view_->QueryClipboard();
    }
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    // Only the first dropped file is opened.
    if (event.GetNumberOfFiles() > 0) {
        OpenDocumentFile(std::string(event.GetFiles()[0].ToUTF8().data()));
    }
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // No veto is possible: the editor writes the layout using the program folder and the current
    // time, and a layout still marked Modified afterwards is reported on stderr with errno's text.
    if (!event.CanVeto()) {
        // The session ends: nobody is there to answer, nor to read a box.
        LabelEditor& editor = view_->Editor();
        editor.SaveAtSessionEnd(AppFolder(), std::time(nullptr));
        if (editor.Layout().Modified) {
            std::fprintf(stderr,
                         "Labelsmith: 会话结束时标签未能写入 %s，也未能写入程序文件夹 %s：%s\n",
                         editor.Path().empty() ? "（未命名）" : editor.Path().c_str(),
                         AppFolder().c_str(), std::strerror(errno));
        }
    } else if (view_->Editor().PromptSave() != SaveResult::Saved) {
        // Cancelled, or the save failed or was given up: the layout stays.
        event.Veto();
        return;
    }
    // The handler does not Skip, so it ends the frame itself.
    Destroy();
}

}  // namespace labelsmith

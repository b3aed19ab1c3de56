#include "kerfpilot/shell/ui/mainframe.h"

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/base/plclinksetting.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/pattern/ui/dialogsetlayer.h"
#include "kerfpilot/plc/cuttingrun.h"
#include "kerfpilot/plc/plcaddress.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "kerfpilot/shell/ui/helpfile.h"
#include "kerfpilot/shell/ui/stationscreen.h"
#include "platform/win/questionbox.h"
#include "platform/win/utf8text.h"
#include "platform/win/whilerepainting.h"

using station::ScreenId;
using win::Utf8;

namespace {

constexpr char kBuiltInCaption[] = "Kerfpilot 开料锯操作站";
constexpr int kClockIntervalMs = 1000;
// Longer than X takes between a repeat's release and its press, shorter than a new press.
constexpr int kKeyRepeatGraceMs = 100;

// Every item of the menu's drop-downs that is not a separator takes the next text.
void RelabelDropDownItems(wxMenu& dropDown, MenuTextList::Cursor& texts) {
    for (wxMenuItem* item : dropDown.GetMenuItems()) {
        if (item->IsSeparator()) {
            continue;
        }
        if (const std::string* text = texts.Next()) {
            item->SetItemLabel(Utf8(*text));
        }
    }
}

constexpr char kPatternSaveQuestion[] = "当前图案已被修改，是否保存修改后的结果？";
constexpr char kPatternSaveCaption[] = "更改图案";

}  // namespace

CMainFrame::CMainFrame(CKerfpilotDoc& document, ScreenCreators creators)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(kBuiltInCaption), wxPoint(0, 0),
              wxSize(kWidth, kHeight), wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      document_(&document),
      creators_(std::move(creators)),
      clock_(this) {
    FillWorkArea();
    dialogsInScreen_.Register();
    SetSizer(new wxBoxSizer(wxVERTICAL));
    CreateMenuBar();
    BindMessages();
    Bind(wxEVT_TIMER, &CMainFrame::OnClockTimer, this);
    // Without an owner the timer hears its own events.
    f12Release_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        f12Held_ = false;
        WriteFaultRecovery(false);
    });
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) { OpenHelpFile(this, AppFolder() / "hlp" / "MachineDetail.pdf"); },
        menu_id::kHelpDocument);
    document.SetListener(this);
    document.Run().SetOperator(this);
    // The run's label jobs wait for the printer with the windows kept drawn.
    document.ForCutting().SetLabelJobRunner(
        [](const std::function<int()>& job) { return win::WhileRepainting(job); });
    clock_.Start(kClockIntervalMs);
    faultDialog_ = new CDialogErrorWarning(this);
    faultDialog_->LoadLanguageTexts();
    win::MakeBeforeShow(*this);
}

CMainFrame::~CMainFrame() {
    clock_.Stop();
    if (document_) {
        document_->SetListener(nullptr);
        document_->Run().SetOperator(nullptr);
    }
}

void CMainFrame::CreateMenuBar() {
    auto* file = new wxMenu;
    file->Append(menu_id::kExit, wxString::FromUTF8("退出(&X)"));
    auto* help = new wxMenu;
    help->Append(menu_id::kHelpTopics, wxString::FromUTF8("帮助主题(&H)"));
    help->Append(menu_id::kHelpDocument, wxString::FromUTF8("电子文档(&D)"));
    help->AppendSeparator();
    help->Append(menu_id::kAbout, wxString::FromUTF8("关于本系统(&A)..."));
    auto* bar = new wxMenuBar;
    bar->Append(file, wxString::FromUTF8("文件(&F)"));
    bar->Append(help, wxString::FromUTF8("帮助(&H)"));
    SetMenuBar(bar);
    // New, open and save have no keys: the document is created once and stores nothing.
    wxAcceleratorEntry helpKey{wxACCEL_NORMAL, WXK_F1, menu_id::kHelp};
    SetAcceleratorTable(wxAcceleratorTable(1, &helpKey));
}

void CMainFrame::BindMessages() {
    using namespace station;
    win::BindMessage(*this, kPlcUpdate, [this](win::WParam wParam, win::LParam lParam) {
        return RelayPlcUpdate(wParam, lParam);
    });
    win::BindMessage(*this, kPlcSpare, [this](win::WParam wParam, win::LParam lParam) {
        return RelayToActive(kPlcSpare, wParam, lParam);
    });
    win::BindMessage(*this, kPlcLinkLost, [this](win::WParam wParam, win::LParam lParam) {
        lastLinkLostParam_ = static_cast<std::int32_t>(wParam);
        if (document_) {
            document_->Status.SetLinkAnswering(false);
        }
        NotePlcReachability(true);
        return RelayToActive(kPlcLinkLost, wParam, lParam);
    });
    win::BindMessage(*this, kDownloadState, [this](win::WParam wParam, win::LParam lParam) {
        lastDownloadStateParam_ = static_cast<std::int32_t>(wParam);
        return RelayToActive(kDownloadState, wParam, lParam);
    });
    for (const auto message : {kGroupSent, kDownloadFinished, kGroupWrap}) {
        win::BindMessage(*this, message, [this, message](win::WParam wParam, win::LParam lParam) {
            return RelayToCuttingRun(message, wParam, lParam);
        });
    }
    win::BindMessage(*this, kNextPattern, [this](win::WParam, win::LParam) {
        if (document_) {
            document_->Run().OnNextPattern();
            RelayToActive(kNextPattern, 0, 0);
        }
        return win::LResult{0};
    });
    win::BindMessage(*this, kFaultText,
                     [this](win::WParam wParam, win::LParam lParam) -> win::LResult {
                         if (wParam != fault_window::kCleared) {
                             return ShowErrorText(wParam != fault_window::kHide, ParamText(lParam));
                         }
                         if (faultDialog_) {
                             faultDialog_->ShowFaultCleared(ParamText(lParam));
                         }
                         return 0;
                     });
    win::BindMessage(*this, kCommand, [this](win::WParam wParam, win::LParam lParam) {
        if (LowWord(static_cast<win::LParam>(wParam)) != kSwitchViewCommand) {
            return win::LResult{0};
        }
        SwitchView(lParam);
        return win::LResult{1};
    });
    // The F1 buttons post the F1 key: the help, as the F1 key gives it.
    win::BindMessage(*this, kSysKeyDown, [this](win::WParam wParam, win::LParam) {
        if (wParam == kKeyF1) {
            wxCommandEvent help(wxEVT_MENU, menu_id::kHelp);
            help.SetEventObject(this);
            ProcessWindowEvent(help);
        }
        return win::LResult{0};
    });
}

win::LResult CMainFrame::RelayToActive(win::MessageId message, win::WParam wParam,
                                       win::LParam lParam) {
    win::SendMessage(active_, message, wParam, lParam);
    return 0;
}

// The cutting run hears every update whatever screen is shown: the PLC asks for each load's
// labels through them, the last load's after the download has ended, and for the next pattern.
win::LResult CMainFrame::RelayPlcUpdate(win::WParam wParam, win::LParam lParam) {
    // The link answers while the PLC's memory reads; a write the PLC refused says nothing of it.
    if (document_) {
        document_->ShowPlcLinkState();
        document_->Run().Start();
        document_->Run().OnPlcUpdate();
    }
    NotePlcReachability(false);
    RelayToActive(station::kPlcUpdate, wParam, lParam);
    return 0;
}

// The handshake's notices drive the run; the cutting screen, when shown, then draws what they
// changed.
win::LResult CMainFrame::RelayToCuttingRun(win::MessageId message, win::WParam wParam,
                                           win::LParam lParam) {
    if (!document_ || wParam != station::kDownloadNotice) {
        return 0;
    }
    if (document_->Run().OnHandshakeNotice(message, lParam) && active_ &&
        active_ == Screen(ScreenId::F3)) {
        RelayToActive(message, wParam, lParam);
    }
    return 0;
}

CStationScreen* CMainFrame::Screen(ScreenId id) const {
    const auto found = screens_.find(id);
    return found == screens_.end() ? nullptr : found->second;
}

void CMainFrame::SwitchView(win::LParam param) {
    if (station::LowWord(param) == station::kF12Hold) {
        HoldFaultRecovery(station::HighWord(param) != 0);
        return;
    }
    const auto id = static_cast<ScreenId>(station::LowWord(param));
    CStationScreen* old = active_;
    CStationScreen* next = Screen(id);
    if (!next && !(next = CreateScreen(id))) {
        return;
    }
    active_ = next;
    // Only an exact request runs the screen's refresh, as the screens have always asked.
    if (param == static_cast<win::LParam>(ScreenId::F4)) {
        next->SyncFirstInFirstCut();
        next->LoadPatternForSimulation();
    } else if (param == static_cast<win::LParam>(ScreenId::F2) ||
               param == static_cast<win::LParam>(ScreenId::F5)) {
        next->RefreshPlanTree();
    }
    next->Show();
    if (old && old != next) {
        old->Hide();
    }
    Layout();
    // A hidden window that keeps the focus would swallow the next F-key.
    next->SetFocus();
    // The focus raises the frame.
    CDialogErrorWarning::KeepOver(*this);
}

void CMainFrame::HoldFaultRecovery(bool pressed) {
    if (!pressed) {
        f12Release_.StartOnce(kKeyRepeatGraceMs);
        return;
    }
    const bool repeat = f12Held_ || f12Release_.IsRunning();
    f12Release_.Stop();
    if (!repeat) {
        f12Held_ = true;
        WriteFaultRecovery(true);
    }
}

void CMainFrame::WriteFaultRecovery(bool held) {
    if (document_ && active_ &&
        document_->HoldFaultRecovery(held, "F12", active_->FaultRecoveryLogLine(held))) {
        ShowErrorText(false, {});
    }
}

CStationScreen* CMainFrame::CreateScreen(ScreenId id) {
    const auto creator = creators_.find(id);
    if (!document_ || creator == creators_.end()) {
        return nullptr;
    }
    CStationScreen* screen = creator->second(*this, *document_);
    if (!screen) {
        return nullptr;
    }
    screen->Hide();
    GetSizer()->Add(screen, 1, wxEXPAND);
    screens_[id] = screen;
    screen->OnInitialUpdate();
    return screen;
}

int CMainFrame::LoadMenuTexts() {
    if (!document_) {
        return 0;
    }
    menuTexts_.Load(document_->AppFolder);
    SetTitle(Utf8(menuTexts_.Caption(kBuiltInCaption)));
    wxMenuBar* bar = GetMenuBar();
    MenuTextList::Cursor texts(menuTexts_);
    for (std::size_t position = 0; position < bar->GetMenuCount(); ++position) {
        if (const std::string* text = texts.Next()) {
            bar->SetMenuLabel(position, Utf8(*text));
        }
    }
    for (std::size_t position = 0; position < bar->GetMenuCount(); ++position) {
        RelabelDropDownItems(*bar->GetMenu(position), texts);
    }
    menuTexts_.DropMainMenuTexts(texts.Position());
    return 1;
}

int CMainFrame::ApplyPopupMenuTexts(wxMenu& menu) {
    MenuTextList::Cursor texts(menuTexts_);
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (wxMenu* dropDown = item->GetSubMenu()) {
            RelabelDropDownItems(*dropDown, texts);
        }
    }
    return 0;
}

int CMainFrame::ShowErrorText(bool show, std::string_view text) {
    if (faultDialog_) {
        faultDialog_->SetMessageText(std::string(text));
        faultDialog_->ShowWarning(show);
    }
    return 0;
}

int CMainFrame::StartPlcLink() {
    if (!document_) {
        return 0;
    }
    CKerfpilotDoc& doc = *document_;
    return doc.Plc.Init(this, {&doc.Image, &doc.Job, &doc.DownloadActive, doc.AppFolder});
}

station::LParam CMainFrame::SendPlcMessage(station::MessageId message, station::WParam wParam,
                                           station::LParam lParam) {
    return win::SendMessage(this, message, wParam, lParam);
}

int CMainFrame::DownloadSystemParameters() {
    return document_ && document_->LoadSystemParameters() ? 1 : 0;
}

int CMainFrame::StartSitePlcLink() {
    if (!document_ || !PlcLinkWanted(document_->AppFolder)) {
        return 0;
    }
    const PlcAddressSetting setting = LoadPlcAddress(document_->AppFolder);
    if (!setting.Address) {
        document_->WriteLog(setting.Error, 0);
        ShowErrorText(true, setting.Error);
        return 0;
    }
    plcAddress_ = setting.Address->Text();
    if (!StartPlcLink()) {
        TellPlcLinkFailure();
        return 0;
    }
    DownloadSystemParameters();
    return 1;
}

// A PLC that has not yet answered the link's first connect is tried again at the clock's ticks
// without a word: a slow one is no failure. One out of reach is told once, and tried again too.
void CMainFrame::TellPlcLinkFailure() {
    retryingPlcLink_ = document_->Plc.ConnectPending();
    if (retryingPlcLink_) {
        return;
    }
    document_->WriteLog(document_->Plc.ConnectFailureLog(), 0);
    const std::string& failure = document_->Plc.ConnectFailure();
    if (!failure.empty()) {
        // The PLC is out of reach: the link keeps trying, and the station works meanwhile.
        const std::string text = failure + "，PLC连接将自动重试";
        document_->WriteLog(text, 0);
        ShowErrorText(true, text);
        retryingPlcLink_ = true;
        plcLinkFailureTold_ = true;
    }
}

// Each clock tick while the PLC was out of reach at the start; a PLC still out of reach fails
// at once, as its link is known down.
void CMainFrame::RetryPlcLink() {
    if (!StartPlcLink()) {
        if (!plcLinkFailureTold_) {
            TellPlcLinkFailure();
        }
        return;
    }
    retryingPlcLink_ = false;
    if (std::exchange(plcLinkFailureTold_, false)) {
        document_->WriteLog("与PLC " + plcAddress_ + " 的连接已建立", 0);
        if (faultDialog_ && faultDialog_->IsShown()) {
            ShowErrorText(false, {});
        }
    }
    DownloadSystemParameters();
}

// The link went down while the station was connected: the screens' LED turns red, and the log
// says so once, and once when the PLC answers again; then the PLC takes the parameter list again.
void CMainFrame::NotePlcReachability(bool lost) {
    if (!document_ || !document_->Plc.Connected) {
        return;
    }
    if (lost && !plcLinkLost_) {
        plcLinkLost_ = true;
        document_->OnPlcLinkLost();
        document_->WriteLog("与PLC " + plcAddress_ + " 的连接中断，正在重新连接", 0);
    } else if (!lost && plcLinkLost_ && document_->Plc.PlcReachable()) {
        plcLinkLost_ = false;
        document_->WriteLog("与PLC " + plcAddress_ + " 的连接已恢复", 0);
        DownloadSystemParameters();  // the PLC may be back from a power cut
    }
}

void CMainFrame::ShowLogLine(const std::string& line) {
    win::SendMessage(Screen(ScreenId::F8), station::kLogLine, 0, station::TextParam(line));
}

bool CMainFrame::RunLayerDialog(const PatternModel& pattern, const LabelTemplateHolder& labels,
                                const std::filesystem::path& languageFolder,
                                std::vector<LayerRecord>& layers) {
    CDialogSetLayer dialog(this);
    dialog.SetBaseFolder(languageFolder);
    dialog.InitLayers(pattern, labels);
    if (dialog.ShowModal() != wxID_OK || !dialog.Modified()) {
        return false;
    }
    layers = dialog.Layers();
    return true;
}

std::string CMainFrame::ScreenText(int index, std::string_view builtIn) const {
    if (!cuttingTextsRead_ && document_) {
        cuttingTextsRead_ = true;
        cuttingTexts_.Read(document_->AppFolder, "F3");
    }
    return cuttingTexts_.Message(index, builtIn);
}

// The run's message boxes have OK only, or Chinese answers.
void CMainFrame::ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
    const long iconStyle = icon == MessageIcon::Information ? wxICON_INFORMATION
                           : icon == MessageIcon::Question  ? wxICON_QUESTION
                                                            : 0;
    const wxString title = caption.empty() ? GetLabel() : Utf8(caption);
    wxMessageDialog box(this, Utf8(text), title, wxOK | iconStyle);
    box.SetOKLabel(wxString::FromUTF8("确定"));
    box.ShowModal();
}

bool CMainFrame::AskYesNo(const std::string& text, const std::string& caption) {
    return win::AskQuestion(this, Utf8(text), Utf8(caption), wxYES_NO | wxICON_QUESTION) ==
           wxID_YES;
}

Answer CMainFrame::AskYesNoCancel(const std::string& text, const std::string& caption) {
    return win::AnswerOf<Answer>(win::AskQuestion(this, Utf8(text), Utf8(caption),
                                                  wxYES_NO | wxCANCEL | wxICON_INFORMATION));
}

// The prepare dialog belongs to the cutting screen, from which every download starts.
bool CMainFrame::PrepareCutting(PrepareCuttingValues& values) {
    auto* prompt = dynamic_cast<PrepareCuttingPrompt*>(Screen(ScreenId::F3));
    return prompt && prompt->PrepareCutting(values);
}

void CMainFrame::PostNextPattern() {
    win::PostMessage(this, station::kNextPattern, 0, 0);
}

// Said while the download runs, the state ends with it; said after, it stays.
void CMainFrame::ShowWorkState(const std::string& text) {
    document_->Status.SetRunState(text, document_->DownloadActive != 0);
    StatusChanged();
}

bool CMainFrame::AskYesNo(const std::string& question) {
    return win::AskQuestion(this, Utf8(question), wxTheApp->GetAppDisplayName(),
                            wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

void CMainFrame::StatusChanged() {
    for (const auto& [id, screen] : screens_) {
        screen->ShowStatus();
    }
}

// The whole of the frame, its caption too, covers the work area at its one size: the screen
// less a window manager's panels, or the whole screen without one. A window manager may start or
// end while the station runs, so every clock tick looks again. One that starts after the frame
// is shown puts its caption and borders around the frame without wx learning of them: the frame
// is made smaller by what they add to it on the screen.
void CMainFrame::FillWorkArea() {
    const wxRect area = wxDisplay(this).GetClientArea();
    const wxSize unknownDecoration = win::ShownFrameRect(*this).GetSize() - GetSize();
    const wxRect wanted(area.GetPosition(), area.GetSize() - unknownDecoration);
    if (GetMinSize() != wanted.GetSize() || GetMaxSize() != wanted.GetSize()) {
        SetSizeHints(wanted.GetSize(), wanted.GetSize());
    }
    if (GetRect() != wanted) {
        SetSize(wanted);
    }
}

// A window manager started under the running station frames the window but leaves the keyboard
// where it was, with nobody: the F-keys would do nothing until the frame is clicked. The frame
// takes the keyboard back, as it has it without one.
void CMainFrame::TakeKeyboardFromANewWindowManager() {
    const bool framed = win::HasWindowManagerFrame(*this);
    if (framed && !framedByWindowManager_ && IsShown()) {
        win::TakeKeyboardFocus(*this);
    }
    framedByWindowManager_ = framed;
}

void CMainFrame::OnClockTimer(wxTimerEvent&) {
    if (win::TimersHeld()) {
        return;  // a screen waits on the printer; the PLC is served at the next tick
    }
    FillWorkArea();
    TakeKeyboardFromANewWindowManager();
    if (!document_) {
        clock_.Stop();
        return;
    }
    // A hold release the PLC missed must not wait for the PLC's next change.
    document_->Plc.RetryHoldReleases();
    document_->RetryParameterList();
    document_->Run().OnClockTick();
    if (retryingPlcLink_) {
        RetryPlcLink();
    }
    win::PostMessage(active_, station::kClockTick);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (event.CanVeto() && (!ConfirmExit() || !OfferToSavePattern())) {
        event.Veto();
        return;
    }
    if (!event.CanVeto()) {
        SavePatternAtSessionEnd();
    }
    if (document_) {
        FinishPlcWrites();
        document_->SaveSystemParameters();
        auto unsaved = document_->SaveLimits();
        const auto closing = CloseDocument();
        unsaved.insert(unsaved.end(), closing.begin(), closing.end());
        if (!unsaved.empty()) {
            ReportUnsavedFiles(unsaved, event.CanVeto());
        }
    }
    Destroy();
}

// An exit finishes what the station handed to the PLC before it says goodbye: a write whose
// answer hands over the next (a mode change, marker by marker) is carried to its end, for a
// bounded time. The link then carries the exit marker and every write handed to it as it ends.
// A PLC out of reach fails the writes at once.
void CMainFrame::FinishPlcWrites() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop || !document_->Plc.Connected) {
        return;
    }
    clock_.Stop();  // nothing new is started on the way out
    const auto until = std::chrono::steady_clock::now() + kExitWritesLongest;
    while (document_->Plc.WritesUnderway() && std::chrono::steady_clock::now() < until) {
        loop->YieldFor(wxEVT_CATEGORY_TIMER);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    document_->LogUnansweredPlcWrites();
}

void CMainFrame::ReportUnsavedFiles(const std::vector<std::filesystem::path>& files,
                                    bool operatorAsked) {
    std::string text = "以下文件未能保存，本次运行的修改已丢失：";
    for (const auto& file : files) {
        text += "\n" + file.string();
    }
    // A session that ends has nobody to answer a box.
    if (!operatorAsked) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    wxMessageDialog box(this, Utf8(text), Utf8(menuTexts_.ExitQuestionCaption()),
                        wxOK | wxICON_WARNING);
    box.SetOKLabel(wxString::FromUTF8("确定"));
    box.ShowModal();
}

// The plan tree's save question: 是 saves, 否 discards, 取消 keeps the station open, and so does a
// save that fails.
bool CMainFrame::OfferToSavePattern() {
    if (!document_ || !document_->PatternOpen || !document_->Pattern.Modified) {
        return true;
    }
    const int answer = win::AskQuestion(this, Utf8(kPatternSaveQuestion), Utf8(kPatternSaveCaption),
                                        wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer != wxID_YES) {
        return answer == wxID_NO;
    }
    std::error_code error;
    if (document_->WritePattern(&error)) {
        return true;
    }
    const std::string text = FileFailureText("图案保存失败！", document_->PatternPath, error);
    document_->WriteLog(text, 1);
    wxMessageDialog failed(this, Utf8(text), wxTheApp->GetAppDisplayName(), wxOK | wxICON_ERROR);
    failed.SetOKLabel(Utf8("确定"));
    failed.ShowModal();
    return false;
}

// Nobody is there to answer at a session's end: a modified pattern is written as 保存图案 does.
void CMainFrame::SavePatternAtSessionEnd() {
    if (!document_ || !document_->PatternOpen || !document_->Pattern.Modified) {
        return;
    }
    const std::string path = document_->PatternPath.string();
    std::error_code error;
    document_->WriteLog(document_->WritePattern(&error) ? "会话结束，已保存修改的图案：" + path
                                                        : "会话结束，修改的图案保存失败：" + path +
                                                              " 原因：" + FileErrorText(error),
                        1);
}

bool CMainFrame::ConfirmExit() {
    return win::AskQuestion(this, Utf8(menuTexts_.ExitQuestion()),
                            Utf8(menuTexts_.ExitQuestionCaption()),
                            wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

std::vector<std::filesystem::path> CMainFrame::CloseDocument() {
    auto unsaved = document_->OnCloseDocument();
    document_->SetListener(nullptr);
    document_ = nullptr;
    return unsaved;
}

#include "labelsmith/ui/labelsmithview.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/controls/ui/memorydc.h"
#include "labelsmith/postekprinting.h"
#include "labelsmith/ui/labeldrawing.h"
#include "labelsmith/ui/labelprinting.h"
#include "labelsmith/ui/propertydialogs.h"
#include "platform/win/questionbox.h"

namespace {

wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.data(), text.size());
}

// The chosen file; none when the dialog gives no name.
std::optional<std::filesystem::path> ChosenFile(const wxFileDialog& dialog) {
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty()) {
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    }
    if (path.empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(std::string(path.ToUTF8().data()));
}

const wxDataFormat& ItemFormat() {
    static const wxDataFormat format(wxString::FromUTF8(kClipboardFormatName));
    return format;
}

long IconStyle(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return wxICON_INFORMATION;
        case MessageIcon::Warning:
            return wxICON_EXCLAMATION;
        case MessageIcon::Error:
            return wxICON_ERROR;
    }
    return 0;
}

std::optional<EditorKey> KeyOf(int code) {
    switch (code) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            return EditorKey::Left;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            return EditorKey::Up;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            return EditorKey::Right;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            return EditorKey::Down;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            return EditorKey::Delete;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            return EditorKey::Enter;
        default:
            return std::nullopt;
    }
}

// The drawing tool of a command id.
std::optional<int> ToolOf(int id) {
    switch (id) {
        case command_id::kSelect:
            return tool::kSelect;
        case command_id::kHorizontalLine:
            return tool::kHorizontalLine;
        case command_id::kVerticalLine:
            return tool::kVerticalLine;
        case command_id::kRectangle:
            return tool::kRectangle;
        case command_id::kStaticText:
            return tool::kStaticText;
        case command_id::kDynamicText:
            return tool::kDynamicText;
        case command_id::kBarcode:
            return tool::kBarcode;
        default:
            return std::nullopt;
    }
}

}  // namespace

CLabelsmithView::CLabelsmithView(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS) {
    // Painting covers the whole client area; nothing is erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CLabelsmithView::OnPaint, this);
    Bind(wxEVT_SIZE, &CLabelsmithView::OnSize, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION}) {
        Bind(type, &CLabelsmithView::OnMouse, this);
    }
    Bind(wxEVT_KEY_DOWN, &CLabelsmithView::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CLabelsmithView::OnKeyUp, this);
    Bind(wxEVT_CLIPBOARD_CHANGED, &CLabelsmithView::OnClipboardChanged, this);
}

LabelPoint CLabelsmithView::ClientSize() const {
    const wxSize size = GetClientSize();
    return {size.x, size.y};
}

void CLabelsmithView::DrawScreen(wxDC& target) {
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) {
        return;
    }
    {
        CMemoryDC memory(target, wxRect(client));
        const int offLabel = DrawScene(memory, client, editor_, ChosenPrinterDotsPerInch());
        if (offLabel != offLabelItems_) {
            offLabelItems_ = offLabel;
            if (offLabelListener_) {
                offLabelListener_(offLabel);
            }
        }
    }
    if (const auto band = editor_.Band()) {
        DrawRubberBand(target, *band);
    }
}

void CLabelsmithView::RedrawNow() {
    wxClientDC dc(this);
    DrawScreen(dc);
}

void CLabelsmithView::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DrawScreen(dc);
}

void CLabelsmithView::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = GetClientSize();
    editor_.LayoutPage(size.x, size.y);
    Refresh(false);
}

void CLabelsmithView::OnMouse(wxMouseEvent& event) {
    const LabelPoint point{event.GetX(), event.GetY()};
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        SetFocus();
        editor_.LeftButtonDown(point, event.ControlDown());
    } else if (type == wxEVT_MOTION) {
        editor_.MouseMove(point, event.LeftIsDown());
    } else if (type == wxEVT_LEFT_UP) {
        editor_.LeftButtonUp(point);
    } else if (type == wxEVT_LEFT_DCLICK) {
        editor_.DoubleClick();
    }
    event.Skip();
}

void CLabelsmithView::OnKeyDown(wxKeyEvent& event) {
    const auto key = KeyOf(event.GetKeyCode());
    if (!key) {
        event.Skip();
        return;
    }
    // GTK repeats key-downs without a count: a key is pressed first when it was not down yet.
    const bool firstPress = keysDown_.insert(event.GetKeyCode()).second;
    editor_.KeyDown(*key, event.ControlDown(), firstPress);
}

void CLabelsmithView::OnKeyUp(wxKeyEvent& event) {
    keysDown_.erase(event.GetKeyCode());
    event.Skip();
}

bool CLabelsmithView::HandleCommand(int id) {
    if (const auto chosen = ToolOf(id)) {
        editor_.ChooseTool(*chosen);
        return true;
    }
    switch (id) {
        case command_id::kCopy:
            editor_.Copy();
            return true;
        case command_id::kCut:
            editor_.Cut();
            return true;
        case command_id::kPaste:
            editor_.Paste();
            return true;
        case command_id::kNew:
            editor_.New();
            return true;
        case command_id::kOpen:
            editor_.Open();
            return true;
        case command_id::kSave:
            editor_.Save();
            return true;
        case command_id::kSaveAs:
            editor_.SaveAs();
            return true;
        case command_id::kSetLabel:
            editor_.SetLabelSize();
            return true;
        case command_id::kPrint:
            Print(true);
            return true;
        case command_id::kPrintDirect:
            Print(false);
            return true;
        case command_id::kPrintPreview:
            Preview();
            return true;
        default:
            return false;
    }
}

std::optional<CLabelsmithView::CommandState> CLabelsmithView::StateOf(int id) const {
    if (const auto t = ToolOf(id)) {
        return CommandState{true, editor_.IsToolChecked(*t)};
    }
    switch (id) {
        case command_id::kCopy:
        case command_id::kCut:
            return CommandState{editor_.CanCopy()};
        case command_id::kPaste:
            return CommandState{editor_.CanPaste()};
        case command_id::kSave:
            return CommandState{editor_.CanSave()};
        default:
            return std::nullopt;
    }
}

void CLabelsmithView::ShowMessage(const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
    wxMessageBox(FromUtf8(text), FromUtf8(caption), wxOK | IconStyle(icon), this);
}

Answer CLabelsmithView::AskYesNoCancel(const std::string& text, const std::string& caption) {
    return win::AnswerOf<Answer>(win::AskQuestion(this, FromUtf8(text), FromUtf8(caption),
                                                  wxYES_NO | wxCANCEL | wxICON_INFORMATION));
}

void CLabelsmithView::PathChanged(const std::filesystem::path& path) {
    if (pathListener_) {
        pathListener_(path);
    }
}

void CLabelsmithView::SampleDataChanged(const std::filesystem::path& file) {
    if (sampleDataListener_) {
        sampleDataListener_(file);
    }
}

std::optional<std::filesystem::path> CLabelsmithView::ChooseFileToOpen() {
    wxFileDialog dialog(this, wxString::FromUTF8("打开"), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8("CSV 文件 (*.csv)|*.csv|标签格式文件 (*.ini)|*.ini|"
                                           "所有文件 (*.*)|*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    return ChosenFile(dialog);
}

std::optional<std::filesystem::path> CLabelsmithView::ChooseFileToSave() {
    // No overwrite prompt: an existing file is replaced.
    wxFileDialog dialog(this, wxString::FromUTF8("另存为"), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8("标签格式文件 (*.ini)|*.ini|所有文件 (*.*)|*"),
                        wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    auto file = ChosenFile(dialog);
    if (file && !file->has_extension()) {
        *file += ".ini";
    }
    return file;
}

template <class Dialog, class Model>
bool CLabelsmithView::ShowDialog(Model& model) {
    Dialog dialog(this, model);
    const bool confirmed = dialog.ShowModal() == wxID_OK;
    // The keys let go while the dialog was open went up there: none is held down here now, so
    // that the next Enter is a first press again.
    keysDown_.clear();
    return confirmed;
}

bool CLabelsmithView::EditLine(LineDialogModel& model) {
    return ShowDialog<CDialogSetLine>(model);
}

bool CLabelsmithView::EditText(TextDialogModel& model) {
    return ShowDialog<CDialogSetStatic>(model);
}

bool CLabelsmithView::EditBarcode(BarcodeDialogModel& model) {
    return ShowDialog<CDialogSetCode>(model);
}

bool CLabelsmithView::EditLabelSize(LabelSizeModel& model) {
    return ShowDialog<CDialogSetLabel>(model);
}

bool CLabelsmithView::PutOnClipboard(const std::string& record) {
    wxClipboardLocker lock;
    if (!lock) {
        return false;
    }
    auto* data = new wxCustomDataObject(ItemFormat());
    data->SetData(record.size(), record.data());
    const bool put = wxTheClipboard->SetData(data);
    if (put) {
        editor_.SetPasteEnabled(true);
    }
    return put;
}

std::optional<std::string> CLabelsmithView::TakeFromClipboard() {
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(ItemFormat())) {
        return std::nullopt;
    }
    wxCustomDataObject data(ItemFormat());
    if (!wxTheClipboard->GetData(data)) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(data.GetData()), data.GetSize());
}

void CLabelsmithView::QueryClipboard() {
    // One question at a time: GTK answers only the latest.
    if (!clipboardQueried_) {
        clipboardQueried_ = wxTheClipboard->IsSupportedAsync(this);
    }
}

void CLabelsmithView::OnClipboardChanged(wxClipboardEvent& event) {
    clipboardQueried_ = false;
    editor_.SetPasteEnabled(event.SupportsFormat(ItemFormat()));
}

bool CLabelsmithView::BarcodesPrintable() {
    const auto bad = UnprintableBarcodeValue(editor_.Layout(), editor_.Fields().Values);
    if (bad) {
        ShowMessage(editor_text::kUnprintableBarcode + *bad + "”", editor_text::kApplicationTitle,
                    MessageIcon::Warning);
    }
    return !bad;
}

void CLabelsmithView::Print(bool askFirst) {
    if (!BarcodesPrintable()) {
        return;
    }
    std::string name;
    const bool hasPrinter = GetDefaultPrinterName(name);
    // Print always asks, so that another printer or 打印到文件 stays in reach; a label printer
    // chosen in the dialog takes the label there. Direct print goes by the last choice.
    if (!askFirst && hasPrinter && IsPostekPrinter(name)) {
        PrintToLabelPrinter(name);
        return;
    }
    // Without a printer the system's dialog still offers printing into a file.
    if (!hasPrinter && !askFirst) {
        ShowMessage(editor_text::kNoPrinter, editor_text::kApplicationTitle, MessageIcon::Warning);
        return;
    }
    const CPrintTemplate& layout = editor_.Layout();
    if (layout.LabelRectangle.IsEmpty()) {
        ShowMessage(editor_text::kEmptyLabel, editor_text::kApplicationTitle, MessageIcon::Warning);
        return;
    }
    LabelPrintout printout(layout, editor_.Fields().Values, AppFolder() / kLabelPrinterLibraryName);
    const SystemPrintResult result = PrintThroughSystem(this, printout, askFirst);
    if (const auto& labelPrinter = printout.LabelPrinterResult()) {
        ReportLabelPrinter(*labelPrinter);
    } else if (!result.Failure.empty()) {
        ShowMessage(editor_text::kPrintFailed + result.Failure, editor_text::kApplicationTitle,
                    MessageIcon::Warning);
    }
}

void CLabelsmithView::PrintToLabelPrinter(const std::string& name) {
    ReportLabelPrinter(PrintOnLabelPrinter(AppFolder() / kLabelPrinterLibraryName, name,
                                           editor_.Layout(), editor_.Fields().Values));
}

void CLabelsmithView::ReportLabelPrinter(const LabelPrinterOutcome& outcome) {
    if (const auto failure = PrintFailureText(outcome.Result, outcome.Reason)) {
        ShowMessage(*failure, editor_text::kApplicationTitle, MessageIcon::Warning);
    }
}

void CLabelsmithView::Preview() {
    if (!BarcodesPrintable()) {
        return;
    }
    // A preview needs no printer; only a label printer prints at once instead.
    std::string name;
    if (GetDefaultPrinterName(name) && IsPostekPrinter(name)) {
        PrintToLabelPrinter(name);
        return;
    }
    const CPrintTemplate& layout = editor_.Layout();
    if (layout.LabelRectangle.IsEmpty()) {
        ShowMessage(editor_text::kEmptyLabel, editor_text::kApplicationTitle, MessageIcon::Warning);
        return;
    }
    const std::vector<std::string>& values = editor_.Fields().Values;
    auto* preview = new LabelPreview(new LabelPrintout(layout, values),
                                     new LabelPrintout(layout, values), [this] { Print(true); });
    if (!preview->IsOk()) {
        delete preview;
        ShowMessage(editor_text::kNoPrinter, editor_text::kApplicationTitle, MessageIcon::Warning);
        return;
    }
    auto* frame =
        new wxPreviewFrame(preview, wxGetTopLevelParent(this), wxString::FromUTF8("打印预览"));
    frame->Initialize();
    frame->Show();
}

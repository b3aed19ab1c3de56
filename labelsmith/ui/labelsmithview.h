#pragma once
// The editor's single view: shows the label and turns mouse, keys and commands into editor
// calls. It keeps the layout, its sample data and its file path (in its LabelEditor).

#include <wx/window.h>

#include <functional>
#include <set>

#include "labelsmith/labeleditor.h"

class wxClipboardEvent;
struct LabelPrinterOutcome;

// Command ids of the view (the menu's and tool bars').
namespace command_id {
constexpr int kSelect = 32771;
constexpr int kHorizontalLine = 32772;
constexpr int kVerticalLine = 134;
constexpr int kRectangle = 32773;
constexpr int kStaticText = 32774;
constexpr int kDynamicText = 32775;
constexpr int kBarcode = 32776;
constexpr int kSetLabel = 138;
constexpr int kDrawingTools = 133;
constexpr int kNew = 57600;
constexpr int kOpen = 57601;
constexpr int kSave = 57603;
constexpr int kSaveAs = 57604;
constexpr int kPrintSetup = 57606;
constexpr int kPrint = 57607;
constexpr int kPrintDirect = 57608;
constexpr int kPrintPreview = 57609;
constexpr int kRecentFile = 57616;
constexpr int kCopy = 57634;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;
constexpr int kUndo = 57643;
constexpr int kAbout = 57664;
constexpr int kExit = 57665;
constexpr int kNextPane = 57680;
constexpr int kPreviousPane = 57681;
constexpr int kToolBar = 59392;
constexpr int kStatusBar = 59393;

// wx takes window and menu ids below 0x7fff: the commands from 0x7fff on go 0x8000 lower.
constexpr int MenuId(int command) {
    return command >= 0x7fff ? command - 0x8000 : command;
}
// The command of a menu id: the commands kept as they are lie between 100 and 999.
constexpr int CommandOf(int menuId) {
    return menuId >= 100 && menuId < 1000 ? menuId : menuId + 0x8000;
}
}  // namespace command_id

class CLabelsmithView : public wxWindow, public EditorHost {
public:
    explicit CLabelsmithView(wxWindow* parent);

    LabelEditor& Editor() { return editor_; }
    // Commands reach the view first; false when it does not handle the id.
    bool HandleCommand(int id);
    // The enabling and check of a command of the view; none when it is not the view's.
    struct CommandState {
        bool Enabled = true;
        bool Checked = false;
    };
    std::optional<CommandState> StateOf(int id) const;
    // Asks the clipboard whether it holds an item; the paste flag follows the answer.
    void QueryClipboard();

    // EditorHost
    void RedrawNow() override;
    void Invalidate() override { Refresh(false); }
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;
    Answer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    void PathChanged(const std::filesystem::path& path) override;
    // Who is told when the layout's file changes (the frame, for its title).
    void OnPathChanged(std::function<void(const std::filesystem::path&)> listener) {
        pathListener_ = std::move(listener);
    }
    void SampleDataChanged(const std::filesystem::path& file) override;
    // Who is told the sample data file (the frame, for its title).
    void OnSampleDataChanged(std::function<void(const std::filesystem::path&)> listener) {
        sampleDataListener_ = std::move(listener);
    }
    // Who is told how many items run off the label, whenever that changes (the frame, for its
    // status bar).
    void OnOffLabelChanged(std::function<void(int)> listener) {
        offLabelListener_ = std::move(listener);
    }
    std::optional<std::filesystem::path> ChooseFileToOpen() override;
    std::optional<std::filesystem::path> ChooseFileToSave() override;
    bool EditLine(LineDialogModel& model) override;
    bool EditText(TextDialogModel& model) override;
    bool EditBarcode(BarcodeDialogModel& model) override;
    bool EditLabelSize(LabelSizeModel& model) override;
    bool PutOnClipboard(const std::string& record) override;
    std::optional<std::string> TakeFromClipboard() override;
    LabelPoint ClientSize() const override;

private:
    void DrawScreen(wxDC& target);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnClipboardChanged(wxClipboardEvent& event);
    // A property dialog on the model; true for OK.
    template <class Dialog, class Model>
    bool ShowDialog(Model& model);
    // False, and the user told, when a barcode's sample value would print another number.
    bool BarcodesPrintable();
    void Print(bool askFirst);
    void PrintToLabelPrinter(const std::string& name);
    void ReportLabelPrinter(const LabelPrinterOutcome& outcome);
    void Preview();

    LabelEditor editor_{*this};
    std::set<int> keysDown_;
    bool clipboardQueried_ = false;
    std::function<void(const std::filesystem::path&)> pathListener_;
    std::function<void(const std::filesystem::path&)> sampleDataListener_;
    std::function<void(int)> offLabelListener_;
    int offLabelItems_ = 0;
};

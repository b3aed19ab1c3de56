#pragma once
// The label editor's behaviour, without a window: tools, mouse and keys, the property dialogs,
// the clipboard and the file commands over one layout and its data fields. The window feeds it
// events and shows what it asks for through an EditorHost.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "labelsmith/fieldlist.h"
#include "labelsmith/pagelayout.h"
#include "labelsmith/printtemplate.h"
#include "labelsmith/propertymodels.h"

// The tool field: no tool, select, the drawing tools (the item kinds) and the editing states.
namespace tool {
constexpr int kNone = 0;
constexpr int kSelect = 1;
constexpr int kHorizontalLine = 2;
constexpr int kVerticalLine = 4;
constexpr int kRectangle = 8;
constexpr int kStaticText = 16;
constexpr int kDynamicText = 32;
constexpr int kBarcode = 64;
constexpr int kItemSelected = 128;
constexpr int kResizing = 256;
constexpr int kMoving = 512;

constexpr bool IsDrawing(int t) {
    return t == kHorizontalLine || t == kVerticalLine || t == kRectangle || t == kStaticText ||
           t == kDynamicText || t == kBarcode;
}
}  // namespace tool

enum class MessageIcon { Information, Warning, Error };

enum class SaveResult { Saved, Cancelled, Failed };

enum class Answer { Yes, No, Cancel };

enum class EditorKey { Left, Up, Right, Down, Delete, Enter };

// The editor's texts.
namespace editor_text {
constexpr const char* kSavePrompt = "\n文件已改变，是否保存？    \n\n";
constexpr const char* kPromptCaption = "提示";
constexpr const char* kUnknownFileType = "不能识别的文件类型！打开失败！";
constexpr const char* kLinesDiffer =
    "不能识别的文件类型！打开失败！\n两行的字段数不同：第 1 行（字段名）有 %zu 个字段，第 2 "
    "行（示例值）有 %zu 个。";
constexpr const char* kNamesLineTooLong = "第 1 行（字段名）超过 2047 个字符，打开失败！";
constexpr const char* kValuesLineTooLong = "第 2 行（示例值）超过 2047 个字符，打开失败！";
constexpr const char* kTooFewFields = "示例数据只有 %zu 个字段，少于标签所用的 %zu 个，打开失败！";
constexpr const char* kSaveFailed = "\n文件保存失败！             \n\n";
constexpr const char* kApplicationTitle = "Labelsmith";
constexpr const char* kUntitledFilePrefix = "未命名-";
constexpr const char* kNoPrinter = "没有可用的打印机，标签未打印。";
constexpr const char* kEmptyLabel = "标签区域为空，标签未打印。";
constexpr const char* kNothingToPrint =
    "标签上没有可打印的项目（绑定数据字段的项目要先打开示例数据），标签未打印。";
constexpr const char* kPrintFailed = "标签未打印：";
constexpr const char* kUnprintableBarcode = "条码的值不符合它的编码标准，标签未打印：“";
}  // namespace editor_text

enum class PostekJobResult;
// What the user is told when a label did not print, or waits in a stopped queue, with the reason
// the printer library gave (its queue and why) where it gave one; none when it printed.
std::optional<std::string> PrintFailureText(PostekJobResult result, const std::string& reason = {});

// What the editor needs of its window: drawing, questions, file choices, the property dialogs
// and the clipboard.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    // Draws the whole scene at once (during mouse handling).
    virtual void RedrawNow() = 0;
    // Asks for a repaint later (after commands).
    virtual void Invalidate() = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) = 0;
    // A question with Yes, No and Cancel.
    virtual Answer AskYesNoCancel(const std::string& text, const std::string& caption) = 0;
    // The layout's file became another (open, save as) or none (new).
    virtual void PathChanged(const std::filesystem::path& path) = 0;
    // The sample data came from another file, or from the label's own file (none).
    virtual void SampleDataChanged(const std::filesystem::path& /*file*/) {}
    virtual std::optional<std::filesystem::path> ChooseFileToOpen() = 0;
    virtual std::optional<std::filesystem::path> ChooseFileToSave() = 0;
    // Each shows its dialog on the model; true for OK.
    virtual bool EditLine(LineDialogModel& model) = 0;
    virtual bool EditText(TextDialogModel& model) = 0;
    virtual bool EditBarcode(BarcodeDialogModel& model) = 0;
    virtual bool EditLabelSize(LabelSizeModel& model) = 0;
    // One item record; false when the clipboard could not take it.
    virtual bool PutOnClipboard(const std::string& record) = 0;
    // The record of the editor's format, none when the clipboard holds none.
    virtual std::optional<std::string> TakeFromClipboard() = 0;
    virtual LabelPoint ClientSize() const = 0;
};

class LabelEditor {
public:
    explicit LabelEditor(EditorHost& host) : host_(host) {}

    CPrintTemplate& Layout() { return layout_; }
    const CPrintTemplate& Layout() const { return layout_; }
    FieldList& Fields() { return fields_; }
    const FieldList& Fields() const { return fields_; }
    const PageLayout& Page() const { return page_; }
    int Tool() const { return tool_; }
    const std::filesystem::path& Path() const { return path_; }
    // The sample data file the fields were last read from; empty when they came with the label.
    const std::filesystem::path& SampleDataPath() const { return sampleDataPath_; }
    // Indexes of the items added with Ctrl+click; emptied whenever the item list changes.
    const std::vector<int>& MultiSelection() const { return multiSelection_; }

    // Fits the label into a client area of that size and rescales the items with it.
    void LayoutPage(int cx, int cy);

    // Tool commands: a drawing tool or select, toggled off when already active.
    void ChooseTool(int chosen);
    bool IsToolChecked(int t) const { return tool_ == t; }

    void LeftButtonDown(LabelPoint point, bool ctrl);
    void MouseMove(LabelPoint point, bool held);
    void LeftButtonUp(LabelPoint point);
    void DoubleClick();
    // firstPress: the key went down now rather than repeating.
    void KeyDown(EditorKey key, bool ctrl, bool firstPress);

    // The band a drawing drag shows from the press point to the pointer; none outside one.
    struct RubberBand {
        int Tool;
        LabelPoint From;
        LabelPoint To;
    };
    std::optional<RubberBand> Band() const;

    bool CanCopy() const;
    bool CanPaste() const { return pasteEnabled_; }
    bool CanSave() const { return layout_.Modified; }
    void SetPasteEnabled(bool enabled) { pasteEnabled_ = enabled; }
    // True when the item went onto the clipboard.
    bool Copy();
    void Cut();
    void Paste();

    // Asks to save a modified layout; Yes saves. The result of that save, Saved when nothing
    // needed saving or No was answered, Cancelled for Cancel. The asking command goes on only
    // after Saved, so that no layout is lost.
    SaveResult PromptSave();
    // The end of the session, without asking: a modified layout is saved to its file, or, when
    // it has none or that write fails, as "未命名-<time>.ini" into the folder. The file written;
    // empty when nothing needed saving or no write succeeded (Modified then tells which).
    std::filesystem::path SaveAtSessionEnd(const std::filesystem::path& folder, std::time_t now);
    void New();
    void Open();
    // A file chosen elsewhere (the command line, a drop, the recent files), opened as Open opens
    // the chosen one: by its extension, sample data or a label.
    void OpenFile(const std::filesystem::path& file);
    SaveResult Save();
    SaveResult SaveAs();
    void SetLabelSize();

private:
    void ChangeItems();
    void AddNewItem(const CLabelItem& item);
    void EditProperties();
    bool EditLineProperties(CLabelItem& item);
    bool EditTextProperties(CLabelItem& item);
    bool EditBarcodeProperties(CLabelItem& item);
    void ResizeCurrent(int dx, int dy);
    // Every edit keeps its item on the label, so that every file the editor writes opens
    // again. A move pushes the item back onto the label whole and returns how far it went.
    LabelPoint MoveOnLabel(CLabelItem& item, int dx, int dy);
    // A drawn or resized item is cut at the label's edges.
    void CutToLabel(CLabelItem& item) const;
    void FinishDrawing(LabelPoint release);
    void OpenSampleData(const std::filesystem::path& file);
    // Every refusal of a file names it: a file from the command line, a drop or the recent list
    // was never seen in a file dialog.
    void RefuseToOpen(const std::filesystem::path& file, const std::error_code& error);
    // A warning on the file under the application's title.
    void Warn(const std::string& text, const std::filesystem::path& file);
    void OpenLabelFormat(const std::filesystem::path& file);
    SaveResult WriteTo(const std::filesystem::path& file);
    void LayoutForClient();
    void SetPath(const std::filesystem::path& path);
    void SetSampleDataPath(const std::filesystem::path& file);

    EditorHost& host_;
    CPrintTemplate layout_;
    FieldList fields_;
    PageLayout page_;
    int tool_ = tool::kNone;
    int grabbedGrip_ = -1;
    bool dragging_ = false;
    LabelPoint pressPoint_;
    LabelPoint currentPoint_;
    LabelPoint lastPoint_;
    std::vector<int> multiSelection_;
    bool pasteEnabled_ = false;
    std::filesystem::path path_;
    std::filesystem::path sampleDataPath_;
};

/*
 * Turns window events and menu commands into edits of one label layout and its data fields, and
 * reports back through the host for drawing, dialogs, messages and the clipboard. The tool_ value
 * works as a state machine: select, a drawing tool, item selected, then moving or resizing while
 * dragging_ is set. LeftButtonDown starts each drag, MouseMove applies it and LeftButtonUp ends
 * it. Every edit goes through MoveOnLabel or CutToLabel, so items stay on the label rectangle.
 * File commands call PromptSave before replacing a modified layout, and Modified is cleared by a
 * successful write, a new layout or an opened label.
 */
#include "labelsmith/labeleditor.h"

#include <algorithm>
#include <cctype>

#include "kerfpilot/base/fileerrortext.h"
#include "labelsmith/labelformatfile.h"
#include "labelsmith/postekprinting.h"
#include "labelsmith/sampledatafile.h"
#include "platform/text/numbers.h"

namespace {

// Arrow keys move the current item 5 units, or 1 unit with Ctrl held.
constexpr int kArrowStep = 5;
constexpr int kFineArrowStep = 1;
constexpr const char* kDynamicTextText = "示例";

// Gives the extension without its dot and upper-cased, so "a.ini" and "a.Ini" both give "INI"; a
// file with no extension gives an empty string.
std::string UpperExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// Text items are always single-line, and the centred bit is added only when asked for.
std::int32_t TextFormat(bool centred) {
    return kTextSingleLine | (centred ? kTextCentred : 0);
}

// What the text and barcode dialogs set on an item, new or edited.
void ApplyText(CLabelItem& item, const TextDialogModel& text) {
    item.FieldIndex = text.Selection;
    // A dynamic text stores the fixed sample string rather than the dialog's text, so only a
    // static text keeps what was typed.
    item.Text = item.Kind == ItemKind::StaticText ? text.Text : kDynamicTextText;
    item.Rotation = text.Rotation;
    item.TextFormat = TextFormat(text.Centred);
}

void ApplyBarcode(CLabelItem& item, const BarcodeDialogModel& barcode) {
    item.FieldIndex = barcode.FieldIndex;
    item.Text = barcode.Value;
    item.Rotation = barcode.Rotation;
    item.Symbology = barcode.Symbology;
    // The check box maps onto the two digits flags, and EditBarcodeProperties maps back by
    // comparing with the shown flag.
    item.DigitsFlag = barcode.PrintDigits ? kBarcodeDigitsShown : kBarcodeDigitsHidden;
}

// The grip drag as AdjustRect's (left, top, right, bottom) changes.
struct EdgeChange {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// Grips 0 to 3 are corners and 4 to 7 are the top, right, bottom and left edges; right and bottom
// changes carry the pointer movement negated. Example: grip 3 dragged by (4, -2) gives {0, 0, -4,
// 2}.
EdgeChange GripChange(ItemKind kind, int grip, int dx, int dy) {
    // A horizontal line has only end grips: 0 and 2 move its left end, any other grip moves its
    // right end, and vertical movement is ignored.
    if (kind == ItemKind::HorizontalLine) {
        return grip == 0 || grip == 2 ? EdgeChange{dx, 0, 0, 0} : EdgeChange{0, 0, -dx, 0};
    }
    // A vertical line works the same way: 0 and 1 move its top, any other grip moves its bottom,
    // and horizontal movement is ignored.
    if (kind == ItemKind::VerticalLine) {
        return grip == 0 || grip == 1 ? EdgeChange{0, dy, 0, 0} : EdgeChange{0, 0, 0, -dy};
    }
    switch (grip) {
        case 0:
            return {dx, dy, 0, 0};
        case 1:
            return {0, dy, -dx, 0};
        case 2:
            return {dx, 0, 0, -dy};
        case 3:
            return {0, 0, -dx, -dy};
        case 4:
            return {0, dy, 0, 0};
        case 5:
            return {0, 0, -dx, 0};
        case 6:
            return {0, 0, 0, -dy};
        case 7:
            return {dx, 0, 0, 0};
        // An unknown grip changes nothing.
        default:
            return {};
    }
}

std::optional<std::string> FailureOf(PostekJobResult result) {
    switch (result) {
        case PostekJobResult::Printed:
            return std::nullopt;
        case PostekJobResult::NoLibrary:
            return "找不到标签打印机的驱动库 libwinPSK.so，标签未打印。";
        case PostekJobResult::NoPort:
            return "打不开标签打印机的端口，标签未打印。";
        case PostekJobResult::SetupFailed:
            return "标签打印机设置失败，标签未打印。";
        case PostekJobResult::NotTaken:
            return "标签打印机没有接受标签，标签未打印。";
        case PostekJobResult::FateUnknown:
            return "打印队列回答太迟，不知道标签是否已打印。请先看打印机是否已打出这张标签，没有"
                   "时再打印，免得打出两张。";
        case PostekJobResult::QueueStopped:
            return "标签已交给打印队列，但打印机已停止，要等它恢复后才打出来。请排除原因后恢复打印"
                   "机，"
                   "不要再打印这张标签，免得打出两张。";
        case PostekJobResult::EmptyLabel:
            return editor_text::kEmptyLabel;
        case PostekJobResult::NothingToPrint:
            return editor_text::kNothingToPrint;
    }
    // Reached only for a value outside the listed results, which then gives no message.
    return std::nullopt;
}

// The usual text, then the file and, when known, why.
std::string NamingTheFile(std::string text, const std::filesystem::path& file,
                          const std::error_code& error = {}) {
    if (text.ends_with('\n')) {
        text.pop_back();  // FileFailureText puts the line end before the path
    }
    return FileFailureText(text, file, error, FileAccess::Read);
}

}  // namespace

std::optional<std::string> PrintFailureText(PostekJobResult result, const std::string& reason) {
    auto text = FailureOf(result);
    // The reason is appended only to a failure text, so a printed label gives no message whatever
    // reason is passed.
    if (text && !reason.empty()) {
        *text += "\n原因：" + reason;
    }
    return text;
}

void LabelEditor::LayoutPage(int cx, int cy) {
    // Calls the free LayoutPage, not this member, to fit the label's width and height into the
    // client size, then gives the resulting page rectangle to the layout.
    page_ = ::LayoutPage(cx, cy, layout_.Width, layout_.Height);
    layout_.SetLabelRect(page_.Page);
}

void LabelEditor::LayoutForClient() {
    const LabelPoint size = host_.ClientSize();
    LayoutPage(size.X, size.Y);
}

void LabelEditor::ChooseTool(int chosen) {
    // Choosing the active tool again turns it off, so rectangle then rectangle gives no tool;
    // either way any selected item is deselected.
    tool_ = tool_ == chosen ? tool::kNone : chosen;
    layout_.SelectItem(-1);
    // Only the select tool drops the Ctrl+click selection and asks for a repaint.
    if (chosen == tool::kSelect) {
        multiSelection_.clear();
        host_.Invalidate();
    }
}

void LabelEditor::ChangeItems() {
    multiSelection_.clear();
}

void LabelEditor::LeftButtonDown(LabelPoint point, bool ctrl) {
    if (tool_ == tool::kSelect) {
        const int hit = layout_.HitTest(point);
        // A click on empty space leaves select mode altogether.
        if (hit < 0) {
            tool_ = tool::kNone;
        } else {
            layout_.SelectItem(hit);
            // A plain click selects the item and switches to item editing; a Ctrl+click stays in
            // select mode and adds the index once, ignoring repeats.
            if (!ctrl) {
                tool_ = tool::kItemSelected;
            } else if (std::find(multiSelection_.begin(), multiSelection_.end(), hit) ==
                       multiSelection_.end()) {
                multiSelection_.push_back(hit);
            }
        }
        host_.RedrawNow();
    } else if (tool::IsDrawing(tool_)) {
        // A drawing drag records the press, and the band runs from it to currentPoint_ until
        // release.
        dragging_ = true;
        pressPoint_ = point;
        currentPoint_ = point;
    } else if (tool_ == tool::kItemSelected && !dragging_) {
        const CLabelItem* current = layout_.GetCurItem();
        if (current == nullptr) {
            return;
        }
        if (current->PtInItem(point)) {
            tool_ = tool::kMoving;
        } else if (const int grip = current->HitTestGrip(point); grip >= 0) {
            tool_ = tool::kResizing;
            grabbedGrip_ = grip;
        } else {
            return;
        }
        lastPoint_ = point;
        dragging_ = true;
    }
}

void LabelEditor::MouseMove(LabelPoint point, bool held) {
    // Hovering in select mode selects whatever is under the pointer, or nothing when HitTest gives
    // -1, and redraws only when that changed.
    if (tool_ == tool::kSelect && !dragging_) {
        const int before = layout_.Current;
        layout_.SelectItem(layout_.HitTest(point));
        if (layout_.Current != before) {
            host_.RedrawNow();
        }
        return;
    }
    // Moves without the button held, or outside a drag, are ignored.
    if (!dragging_ || !held) {
        return;
    }
    if (tool::IsDrawing(tool_)) {
        currentPoint_ = point;
        host_.RedrawNow();
        return;
    }
    CLabelItem* current = layout_.GetCurItem();
    if (current == nullptr || (tool_ != tool::kResizing && tool_ != tool::kMoving)) {
        return;
    }
    // Deltas are taken from lastPoint_, the last point the item followed, not from the press
    // point.
    const int dx = point.X - lastPoint_.X;
    const int dy = point.Y - lastPoint_.Y;
    if (tool_ == tool::kResizing) {
        ResizeCurrent(dx, dy);
        lastPoint_ = point;
    } else {
        // The pointer keeps its hold on the item where the label's edge stopped it.
        const LabelPoint moved = MoveOnLabel(*current, dx, dy);
        // Example: an item 3 units from the label's left edge dragged 10 left moves 3, so
        // lastPoint_ moves 3 and the item follows again only once the pointer comes back past that
        // point.
        lastPoint_.X += moved.X;
        lastPoint_.Y += moved.Y;
    }
    layout_.Modified = true;
    host_.RedrawNow();
}

void LabelEditor::ResizeCurrent(int dx, int dy) {
    // There is no null check here: MouseMove calls this only after confirming that a current item
    // exists.
    CLabelItem& current = *layout_.GetCurItem();
    const EdgeChange change = GripChange(current.Kind, grabbedGrip_, dx, dy);
    current.AdjustRect(change.Left, change.Top, change.Right, change.Bottom);
    // A resize is clipped rather than pushed back, so an edge dragged past the label's edge ends
    // on it.
    CutToLabel(current);
}

LabelPoint LabelEditor::MoveOnLabel(CLabelItem& item, int dx, int dy) {
    // The start is taken in ordered form, so the returned distance is measured from the left and
    // top edges. Example: left 3 on a label starting at 0 with dx -5 gives a move of -3.
    const LabelRect before = item.Rect.Ordered();
    item.Offset(dx, dy);
    // With no label rectangle yet, the move is not limited.
    if (!layout_.LabelRectangle.IsEmpty()) {
        item.SetRect(item.Rect.MovedInto(layout_.LabelRectangle));
    }
    return {item.Rect.Left - before.Left, item.Rect.Top - before.Top};
}

void LabelEditor::CutToLabel(CLabelItem& item) const {
    const LabelRect& label = layout_.LabelRectangle;
    // Nothing is cut while the label rectangle is empty.
    if (label.IsEmpty()) {
        return;
    }
    const LabelRect onLabel = item.Rect.ClippedTo(label);
    // An item wholly off the label is brought onto it whole.
    item.SetRect(onLabel.IsEmpty() ? item.Rect.MovedInto(label) : onLabel);
}

void LabelEditor::LeftButtonUp(LabelPoint point) {
    // A release without a drag started by LeftButtonDown does nothing.
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    // A finished move or resize returns to item editing, so the next press can grab the item
    // again.
    if (tool_ == tool::kResizing || tool_ == tool::kMoving) {
        tool_ = tool::kItemSelected;
        host_.Invalidate();
    } else if (tool::IsDrawing(tool_)) {
        FinishDrawing(point);
    }
}

std::optional<LabelEditor::RubberBand> LabelEditor::Band() const {
    // Only a drawing drag has a band; a move or resize drag gives none.
    if (!dragging_ || !tool::IsDrawing(tool_)) {
        return std::nullopt;
    }
    return RubberBand{tool_, pressPoint_, currentPoint_};
}

void LabelEditor::AddNewItem(const CLabelItem& item) {
    // Adding changes the item list, so the Ctrl+click indexes are dropped, and the editor switches
    // to item editing.
    layout_.AddItem(item);
    ChangeItems();
    tool_ = tool::kItemSelected;
    host_.Invalidate();
}

void LabelEditor::FinishDrawing(LabelPoint release) {
    currentPoint_ = release;
    const LabelPoint press = pressPoint_;
    CLabelItem item;
    // The tool constants double as item kinds, so the drawing tool's value is cast straight to the
    // item kind.
    item.Kind = static_cast<ItemKind>(tool_);
    item.Rect = {press.X, press.Y, release.X, release.Y};
    bool confirmed = false;
    // Each drawing tool opens its dialog on a fresh model, and the item built here is dropped if
    // that dialog is cancelled.
    if (tool_ == tool::kHorizontalLine || tool_ == tool::kVerticalLine ||
        tool_ == tool::kRectangle) {
        LineDialogModel line;
        confirmed = host_.EditLine(line);
        // A line takes its thickness from the dialog and its position across the line from the
        // press, ignoring the release there. Example: press (50, 10), release (20, 30) and width 3
        // give {20, 10, 50, 13} after ordering.
        if (tool_ == tool::kHorizontalLine) {
            // Kept with its edges in order, so that a line drawn right to left can be picked.
            item.Rect = LabelRect{press.X, press.Y, release.X, press.Y + line.Width}.Ordered();
        } else if (tool_ == tool::kVerticalLine) {
            item.Rect = LabelRect{press.X, press.Y, press.X + line.Width, release.Y}.Ordered();
        } else {
            // A rectangle keeps the dragged area and uses the dialog's width as its border.
            item.Normalize();
            item.BorderWidth = line.Width;
        }
    } else if (tool_ == tool::kStaticText || tool_ == tool::kDynamicText) {
        TextDialogModel text;
        // The text and barcode dialogs get the names line so that a field can be chosen.
        text.NamesLine = fields_.NamesLine;
        confirmed = host_.EditText(text);
        item.Normalize();
        ApplyText(item, text);
    } else {
        BarcodeDialogModel barcode;
        barcode.NamesLine = fields_.NamesLine;
        confirmed = host_.EditBarcode(barcode);
        item.Normalize();
        ApplyBarcode(item, barcode);
    }
    if (!confirmed) {
        // Cancelling leaves no tool active and adds nothing.
        tool_ = tool::kNone;
        host_.Invalidate();
        return;
    }
    // The item is cut to the label before it is added.
    CutToLabel(item);
    AddNewItem(item);
}

void LabelEditor::DoubleClick() {
    EditProperties();
}

void LabelEditor::EditProperties() {
    CLabelItem* current = layout_.GetCurItem();
    // No current item, or one of unset kind, opens no dialog.
    if (current == nullptr || current->Kind == ItemKind::Unset) {
        return;
    }
    bool confirmed = false;
    if (current->IsLine() || current->Kind == ItemKind::Rectangle) {
        confirmed = EditLineProperties(*current);
        host_.Invalidate();  // lines and rectangles repaint whatever the answer
    } else if (current->Kind == ItemKind::Barcode) {
        confirmed = EditBarcodeProperties(*current);
    } else {
        confirmed = EditTextProperties(*current);
    }
    // Modified is set only on OK, so a cancelled dialog leaves the layout marked as it was.
    if (confirmed) {
        layout_.Modified = true;
        host_.Invalidate();
    }
}

bool LabelEditor::EditLineProperties(CLabelItem& item) {
    const bool horizontal = item.Kind == ItemKind::HorizontalLine;
    LineDialogModel line;
    // The dialog starts from the current thickness: the border width for a rectangle, the height
    // for a horizontal line and the width for a vertical one.
    line.Width = item.Kind == ItemKind::Rectangle ? item.BorderWidth
                 : horizontal                     ? item.Rect.Height()
                                                  : item.Rect.Width();
    const bool confirmed = host_.EditLine(line);
    if (item.Kind == ItemKind::Rectangle) {
        // Editing a rectangle also ends any drag still marked as in progress.
        dragging_ = false;
        if (confirmed) {
            item.BorderWidth = line.Width;
        }
    } else if (confirmed && horizontal) {
        // The bottom argument is the old thickness minus the new one. Example: a height of 5 set
        // to 2 passes 3, as a bottom-grip drag of 3 upward would.
        item.AdjustRect(0, 0, 0, item.Rect.Height() - line.Width);
    } else if (confirmed) {
        item.AdjustRect(0, 0, item.Rect.Width() - line.Width, 0);
    }
    return confirmed;
}

bool LabelEditor::EditTextProperties(CLabelItem& item) {
    TextDialogModel text;
    text.NamesLine = fields_.NamesLine;
    text.Selection = item.FieldIndex;
    if (item.Kind == ItemKind::StaticText) {
        text.Text = item.Text;  // a dynamic text shows its field
    }
    text.Rotation = item.Rotation;
    // Only the centred bit is read back; ApplyText always sets single-line again.
    text.Centred = (item.TextFormat & kTextCentred) != 0;
    const bool confirmed = host_.EditText(text);
    if (confirmed) {
        ApplyText(item, text);
    }
    return confirmed;
}

bool LabelEditor::EditBarcodeProperties(CLabelItem& item) {
    BarcodeDialogModel barcode;
    barcode.NamesLine = fields_.NamesLine;
    barcode.Symbology = item.Symbology;
    barcode.FieldIndex = item.FieldIndex;
    barcode.Value = item.Text;
    barcode.Rotation = item.Rotation;
    barcode.PrintDigits = item.DigitsFlag == kBarcodeDigitsShown;
    const bool confirmed = host_.EditBarcode(barcode);
    if (confirmed) {
        ApplyBarcode(item, barcode);
    }
    return confirmed;
}

void LabelEditor::KeyDown(EditorKey key, bool ctrl, bool firstPress) {
    CLabelItem* current = layout_.GetCurItem();
    if (current == nullptr) {
        return;
    }
    // Ctrl picks the fine step.
    const int step = ctrl ? kFineArrowStep : kArrowStep;
    switch (key) {
        case EditorKey::Left:
            MoveOnLabel(*current, -step, 0);
            break;
        case EditorKey::Up:
            MoveOnLabel(*current, 0, -step);
            break;
        case EditorKey::Right:
            MoveOnLabel(*current, step, 0);
            break;
        case EditorKey::Down:
            MoveOnLabel(*current, 0, step);
            break;
        case EditorKey::Delete:
            // Delete and Enter act only on the first press, so holding either key removes or opens
            // once; both return before Modified is set.
            if (firstPress) {
                layout_.RemoveCurItem();
                ChangeItems();
                host_.Invalidate();
            }
            return;
        case EditorKey::Enter:
            if (firstPress) {
                EditProperties();
            }
            return;
    }
    // Any arrow key marks the layout modified, even when the label's edge stopped the item.
    layout_.Modified = true;
    host_.Invalidate();
}

bool LabelEditor::CanCopy() const {
    // True when Current indexes an existing item; -1 or an index past the end disables copy.
    return layout_.Current >= 0 && layout_.Current < static_cast<int>(layout_.Items.size());
}

bool LabelEditor::Copy() {
    const CLabelItem* current = layout_.GetCurItem();
    // False both when there is no current item and when the clipboard refuses the record.
    return current != nullptr && host_.PutOnClipboard(current->EncodeRecord());
}

void LabelEditor::Cut() {
    // The item is removed only after it reached the clipboard, so a failed copy loses nothing.
    if (!Copy()) {
        return;
    }
    layout_.RemoveCurItem();
    ChangeItems();
    host_.Invalidate();
}

void LabelEditor::Paste() {
    const auto record = host_.TakeFromClipboard();
    if (!record) {
        return;
    }
    auto item = CLabelItem::DecodeRecord(*record);
    // An undecodable record, or one of unset kind, is ignored.
    if (!item || item->Kind == ItemKind::Unset) {
        return;
    }
    // From a label of more fields: the item keeps its own value.
    if (label_format::FieldsUsed({*item}) > SplitFields(fields_.NamesLine).size()) {
        item->FieldIndex = -1;
    }
    // The pasted item is shifted by half its size and then pushed onto the label, so a 40 by 20
    // item moves 20 right and 10 down.
    MoveOnLabel(*item, item->Rect.Width() / 2, item->Rect.Height() / 2);
    AddNewItem(*item);
}

SaveResult LabelEditor::PromptSave() {
    // An unchanged layout counts as saved without asking.
    if (!layout_.Modified) {
        return SaveResult::Saved;
    }
    switch (host_.AskYesNoCancel(editor_text::kSavePrompt, editor_text::kPromptCaption)) {
        case Answer::Yes:
            // Yes returns whatever the save gives, so cancelling its file dialog or a failed write
            // stops the asking command.
            return Save();
        case Answer::No:
            return SaveResult::Saved;
        case Answer::Cancel:
            break;
    }
    return SaveResult::Cancelled;
}

std::filesystem::path LabelEditor::SaveAtSessionEnd(const std::filesystem::path& folder,
                                                    std::time_t now) {
    if (!layout_.Modified) {
        return {};
    }
    // A label whose own file cannot take it (a full disk) is kept as a new one would be.
    if (!path_.empty() && label_format::Write(path_, layout_, fields_)) {
        layout_.Modified = false;
        return path_;
    }
    // The untitled name carries the local time from year down to second, separated by underscores,
    // and is placed in the given folder.
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M_%S", &local);
    const auto untitled = folder / (std::string(editor_text::kUntitledFilePrefix) + stamp + ".ini");
    // When this write fails too, Modified stays set, which lets the caller tell a failed save from
    // nothing to save.
    if (!label_format::Write(untitled, layout_, fields_)) {
        return {};
    }
    layout_.Modified = false;
    return untitled;
}

void LabelEditor::SetPath(const std::filesystem::path& path) {
    path_ = path;
    host_.PathChanged(path_);
}

void LabelEditor::SetSampleDataPath(const std::filesystem::path& file) {
    sampleDataPath_ = file;
    host_.SampleDataChanged(file);
}

void LabelEditor::New() {
    // Nothing is reset unless the old layout was saved or given up.
    if (PromptSave() != SaveResult::Saved) {
        return;
    }
    layout_.Reset();
    // An empty label nobody has touched yet holds nothing to save.
    layout_.Modified = false;
    ChangeItems();
    LayoutForClient();
    // The empty path tells the host that the layout has no file.
    SetPath({});
    host_.Invalidate();
}

void LabelEditor::Open() {
    if (const auto file = host_.ChooseFileToOpen()) {
        OpenFile(*file);
    }
}

void LabelEditor::OpenFile(const std::filesystem::path& file) {
    const std::string extension = UpperExtension(file);
    // The comparison ignores case through UpperExtension; any other extension, or none, is refused
    // with a warning that names the file.
    if (extension == "CSV") {
        OpenSampleData(file);
    } else if (extension == "INI") {
        OpenLabelFormat(file);
    } else {
        Warn(editor_text::kUnknownFileType, file);
    }
}

void LabelEditor::Warn(const std::string& text, const std::filesystem::path& file) {
    host_.ShowMessage(NamingTheFile(text, file), editor_text::kApplicationTitle,
                      MessageIcon::Warning);
}

void LabelEditor::RefuseToOpen(const std::filesystem::path& file, const std::error_code& error) {
    // A folder, a FIFO, a device or a huge file is refused before it is read.
    host_.ShowMessage(NamingTheFile(label_format::kCannotOpenMessage, file, error),
                      label_format::kErrorCaption, MessageIcon::Error);
}

void LabelEditor::OpenSampleData(const std::filesystem::path& file) {
    // Reads into a copy, so fields_ changes only when the result is accepted.
    FieldList read = fields_;
    std::error_code error;
    const SampleDataResult result = ReadSampleDataFile(file, read, &error);
    // The counts come from the raw lines, not from the split lists.
    const std::size_t names = SplitFields(read.NamesLine).size();
    const std::size_t values = SplitFields(read.ValuesLine).size();
    // FieldsUsed gives how many fields the layout's items need. Example: 3 used and 2 names make
    // tooFew, and the old fields stay.
    const std::size_t used = label_format::FieldsUsed(layout_.Items);
    // Fewer fields would leave bound items with nothing, in a file the editor could not reopen:
    // the fields in use stay, and so do they when the file was refused unread.
    const bool tooFew =
        (result == SampleDataResult::Loaded || result == SampleDataResult::CountMismatch) &&
        names < used;
    // The result is accepted unless it leaves too few fields or the file could not be opened; a
    // count mismatch or an over-long line still replaces the fields and the sample path, then
    // warns.
    if (!tooFew && result != SampleDataResult::CannotOpen) {
        fields_ = std::move(read);
        SetSampleDataPath(file);
    }
    switch (result) {
        case SampleDataResult::Loaded:
            if (tooFew) {
                Warn(text::FormatC(editor_text::kTooFewFields, names, used), file);
            } else {
                host_.Invalidate();
            }
            break;
        case SampleDataResult::CountMismatch:
            Warn(text::FormatC(editor_text::kLinesDiffer, names, values), file);
            break;
        case SampleDataResult::NamesTooLong:
            Warn(editor_text::kNamesLineTooLong, file);
            break;
        case SampleDataResult::ValuesTooLong:
            Warn(editor_text::kValuesLineTooLong, file);
            break;
        case SampleDataResult::CannotOpen:
            RefuseToOpen(file, error);
            break;
    }
}

void LabelEditor::OpenLabelFormat(const std::filesystem::path& file) {
    const label_format::ReadResult read = label_format::Read(file);
    // A file that cannot be opened is refused before anything on screen changes.
    if (read.Status == label_format::ReadStatus::CannotOpen) {
        RefuseToOpen(file, read.Error);
        return;
    }
    // Checked whole before the layout on screen is given up.
    if (read.Status != label_format::ReadStatus::Ok || !label_format::IsWhole(read.Layout)) {
        host_.ShowMessage(NamingTheFile(label_format::kBadFormatMessage, file),
                          label_format::kErrorCaption, MessageIcon::Error);
        host_.Invalidate();
        return;
    }
    // The save prompt comes only after the file proved readable and whole, and Cancel keeps the
    // current layout in place.
    if (PromptSave() != SaveResult::Saved) {
        return;
    }
    layout_.Reset();
    ChangeItems();
    // Apply fills both the layout and the fields, so the sample data path is cleared to show that
    // the fields came with the label.
    label_format::Apply(read.Layout, layout_, fields_);
    SetSampleDataPath({});
    // The new label's size may differ, so the page is laid out again before Modified is cleared.
    LayoutForClient();
    layout_.Modified = false;
    tool_ = tool::kItemSelected;
    SetPath(file);
    host_.Invalidate();
}

SaveResult LabelEditor::Save() {
    // A layout without a file goes straight to Save As.
    if (path_.empty()) {
        return SaveAs();
    }
    if (WriteTo(path_) == SaveResult::Saved) {
        return SaveResult::Saved;
    }
    // Another name may still take it.
    return SaveAs() == SaveResult::Saved ? SaveResult::Saved : SaveResult::Failed;
}

SaveResult LabelEditor::SaveAs() {
    const auto file = host_.ChooseFileToSave();
    // Cancelling the file dialog writes nothing, and the path changes only after a successful
    // write.
    if (!file) {
        return SaveResult::Cancelled;
    }
    const SaveResult result = WriteTo(*file);
    if (result == SaveResult::Saved) {
        SetPath(*file);
    }
    return result;
}

SaveResult LabelEditor::WriteTo(const std::filesystem::path& file) {
    // Each failed write shows the same error, while success clears Modified.
    if (!label_format::Write(file, layout_, fields_)) {
        host_.ShowMessage(editor_text::kSaveFailed, label_format::kErrorCaption,
                          MessageIcon::Error);
        return SaveResult::Failed;
    }
    layout_.Modified = false;
    return SaveResult::Saved;
}

void LabelEditor::SetLabelSize() {
    LabelSizeModel size{layout_.Width, layout_.Height};
    // Cancel keeps the size; OK resizes the layout and lays the page out again for the client
    // area.
    if (!host_.EditLabelSize(size)) {
        return;
    }
    layout_.SetSize(size.Width, size.Height);
    LayoutForClient();
    host_.Invalidate();
}

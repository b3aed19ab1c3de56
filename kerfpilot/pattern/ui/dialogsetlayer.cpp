/*
 * Runs the layer dialog over its own LayerLabels copy. InitLayers fills that copy. ShowModal then
 * loads the language texts, shows the board count, fills the tree and sets up the field list, and
 * the handlers edit the copy and mirror each change in the tree and fields. A tree item's layer
 * and part are worked out from its position among its siblings, so the tree's order must stay the
 * order of the layers and of the part codes. The board count edit and the up-down control feed
 * each other: typing moves the spinner, and spinning rewrites the edit.
 */
#include "kerfpilot/pattern/ui/dialogsetlayer.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>

#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/resourcebitmap.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/pattern/patternsettings.h"
#include "kerfpilot/pattern/ui/dialogfields.h"
#include "kerfpilot/shell/labeltemplateholder.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"
#include "platform/win/utf8text.h"

using win::ControlKind;
using win::ControlTemplate;
using win::Utf8;

namespace {

// Dialog units; OK and Cancel are the dialog's own buttons.
constexpr ControlTemplate kTree{CDialogSetLayer::kTreeId, ControlKind::Custom, 7, 18, 120, 170, ""};
constexpr ControlTemplate kFieldList{
    CDialogSetLayer::kFieldListId, ControlKind::Custom, 134, 18, 190, 150, ""};
// GTK draws the up-down control as a minus and a plus button side by side.
constexpr ControlTemplate kUpDown{
    CDialogSetLayer::kUpDownId, ControlKind::Custom, 219, 170, 48, 23, ""};
// Positions and sizes are in dialog units like the custom controls above; the board count edit is
// looked up by its id once these are created.
constexpr std::array<ControlTemplate, 8> kControls{{
    {1355, ControlKind::Static, 7, 6, 120, 10, "图层列表"},
    {1356, ControlKind::Static, 134, 176, 36, 10, "板数量"},
    {CDialogSetLayer::kBoardCountId, ControlKind::Edit, 172, 174, 44, 14, ""},
    {CDialogSetLayer::kNewLayerId, ControlKind::Button, 7, 198, 38, 15, "新建"},
    {CDialogSetLayer::kSaveId, ControlKind::Button, 48, 198, 38, 15, "保存"},
    {CDialogSetLayer::kDeleteId, ControlKind::Button, 89, 198, 38, 15, "删除"},
    {wxID_OK, ControlKind::Button, 218, 198, 50, 15, "确定"},
    {wxID_CANCEL, ControlKind::Button, 274, 198, 50, 15, "取消"},
}};
// The dialog's own size, in the same dialog units as the control layouts.
constexpr int kDialogWidth = 331;
constexpr int kDialogHeight = 220;

// The up-down control's range: 0x8001 read as a signed 16-bit number, up to 32767.
constexpr int kUpDownMin = -32767;
// OnBoardCountChange clamps a typed count into this range before handing it to the spinner.
constexpr int kUpDownMax = 32767;

// Each of these is passed as the built-in text beside a message index, and the same layer pattern
// is also handed to FormatMessage.
constexpr char kBuiltInCaption[] = "图层设置";
constexpr char kBuiltInLayerName[] = "图层%d";
constexpr char kBuiltInFieldHeading[] = "标签";
constexpr char kBuiltInValueHeading[] = "打印内容";
constexpr char kCommaRefused[] = "打印内容不能包含逗号！";

// Red marks a part item whose layer holds no label data for it; black is used for layer items and
// labelled parts.
const wxColour kUnlabelledColour(255, 0, 0);
const wxColour kLabelledColour(0, 0, 0);

}  // namespace

// One table is shared by every instance through a function-local static. The destructor frees it,
// so each showing loads it again in LoadLanguageTexts.
SharedLanguageTable& CDialogSetLayer::Texts() {
    static SharedLanguageTable texts;
    return texts;
}

// Handlers are bound by control id. The tree and field list stay empty until ShowModal fills them
// from labels_.
CDialogSetLayer::CDialogSetLayer(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Utf8(kBuiltInCaption)) {
    win::SizeTemplateDialogInUnits(*this, kDialogWidth, kDialogHeight);
    CreateControls();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewLayer(); }, kNewLayerId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveLayer(); }, kSaveId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteLayer(); }, kDeleteId);
    Bind(
        wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnTreeSelChanged(); }, kTreeId);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnBoardCountChange(); }, kBoardCountId);
    Bind(
        wxEVT_SPIN, [this](wxSpinEvent&) { OnUpDown(); }, kUpDownId);
}

// Frees the shared text table, so the next dialog built starts without loaded texts.
CDialogSetLayer::~CDialogSetLayer() {
    Texts().Free();
}

// The tree and field list are custom classes built directly, and the standard controls come from
// the template table. The up-down control is created last and moved after the board count edit in
// tab order, so tabbing goes from the edit to the spinner.
void CDialogSetLayer::CreateControls() {
    wxRect rect = win::ControlRect(kTree);
    tree_ = new CTreeCtrlEnter(this, kTreeId, rect.GetPosition(), rect.GetSize(),
                               wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
    // The root is hidden, so layers appear top-level; PlaceOf compares parents with this root to
    // tell layer items from part items.
    tree_->AddRoot(wxEmptyString);
    rect = win::ControlRect(kFieldList);
    fieldList_ = new CComboListCtrl(
        this, kFieldListId, rect.GetPosition(), rect.GetSize(),
        wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    win::CreateControls(*this, kControls);
    boardCountEdit_ = static_cast<wxTextCtrl*>(win::FindControl(*this, kBoardCountId));
    rect = win::ControlRect(kUpDown);
    upDown_ =
        new wxSpinButton(this, kUpDownId, rect.GetPosition(), rect.GetSize(), wxSP_HORIZONTAL);
    upDown_->SetRange(kUpDownMin, kUpDownMax);
    upDown_->MoveAfterInTabOrder(boardCountEdit_);
}

// Takes the boards, layers and the template's printed field names; call it before ShowModal, which
// builds the tree and list from labels_.
void CDialogSetLayer::InitLayers(const PatternModel& pattern, const LabelTemplateHolder& labels) {
    labels_ = LayerLabels(pattern.Boards, pattern.Layers, labels.PrintedFieldNames());
}

// OnInitDialog runs on every ShowModal, so a second showing rebuilds the tree and list from
// labels_ as they stand.
int CDialogSetLayer::ShowModal() {
    OnInitDialog();
    return wxDialog::ShowModal();
}

// The texts are loaded before FillTree so that layer names use the table's pattern. The image list
// is assigned before any item is added, so images 0 and 1 resolve to the layer and part bitmaps.
void CDialogSetLayer::OnInitDialog() {
    LoadLanguageTexts();
    ShowBoardCount(boardCount_);
    tree_->AssignImageList(LoadTreeImages({kLayerBitmap, kPartBitmap}));
    FillTree();
    SetUpFieldList();
}

// Looks the index up in the shared table that LoadLanguageTexts filled.
std::string CDialogSetLayer::Message(std::size_t index, std::string_view builtIn) const {
    return Texts().Table().Message(index, builtIn);
}

void CDialogSetLayer::LoadLanguageTexts() {
    Texts().Load(baseFolder_, "SetLayer");
    const WindowTexts texts = Texts().Table().TextsToApply();
    win::ApplyDialogTexts(*this, texts.ControlTexts, texts.Caption);
}

void CDialogSetLayer::FillTree() {
    tree_->DeleteChildren(tree_->GetRootItem());
    // Layer index 0 is shown as number 1, e.g. "图层1" with the built-in pattern.
    for (int layer = 0; layer < labels_.LayerCount(); ++layer) {
        AddLayerItem(layer + 1, layer);
    }
}

// The layer's item named with its number, its parts below it coloured by their label data.
void CDialogSetLayer::AddLayerItem(int number, int layer) {
    const std::string name = FormatMessage(Message(0, kBuiltInLayerName), kBuiltInLayerName,
                                           {static_cast<long long>(number)});
    // Image 0 is the layer bitmap, as ordered in OnInitDialog.
    const wxTreeItemId layerItem = tree_->AppendItem(tree_->GetRootItem(), Utf8(name), 0);
    tree_->SetItemColor(layerItem, kLabelledColour);
    const auto& codes = labels_.PartCodes();
    // Every layer gets one item per part code in the same order, so a part item's sibling index
    // equals its index in PartCodes.
    for (std::size_t part = 0; part < codes.size(); ++part) {
        const wxTreeItemId partItem = tree_->AppendItem(layerItem, Utf8(codes[part]), 1);
        const bool labelled = labels_.ShownLabelled(layer, static_cast<int>(part));
        tree_->SetItemColor(partItem, labelled ? kLabelledColour : kUnlabelledColour);
    }
}

void CDialogSetLayer::SetUpFieldList() {
    // The name column takes 3 tenths of the width and the value column 6 tenths; e.g. a list 380
    // px wide gives 114 and 228 px.
    const int unit = fieldList_->GetSize().x / 10;
    fieldList_->DeleteAllItems();
    fieldList_->DeleteAllColumns();
    fieldList_->AppendColumn(Utf8(Message(1, kBuiltInFieldHeading)), wxLIST_FORMAT_LEFT, 3 * unit);
    fieldList_->AppendColumn(Utf8(Message(2, kBuiltInValueHeading)), wxLIST_FORMAT_LEFT, 6 * unit);
    // Only the value column can be edited; field names stay as the template gives them.
    fieldList_->SetReadOnlyColumn(0, true);
    const auto& names = labels_.FieldNames();
    for (std::size_t row = 0; row < names.size(); ++row) {
        fieldList_->InsertItem(static_cast<long>(row), Utf8(names[row]));
    }
}

// Gives Layer -1 and Part -1 for no selection or the root, only Layer for a layer item, and both
// for a part item; e.g. the third part under the second layer gives Layer 1, Part 2. Each index is
// counted by walking back through the siblings.
CDialogSetLayer::TreePlace CDialogSetLayer::PlaceOf(const wxTreeItemId& item) const {
    // An item's index is the number of its siblings before it.
    const auto indexOf = [this](const wxTreeItemId& of) {
        int index = 0;
        for (wxTreeItemId before = tree_->GetPrevSibling(of); before.IsOk();
             before = tree_->GetPrevSibling(before)) {
            ++index;
        }
        return index;
    };
    TreePlace place;
    if (!item.IsOk() || item == tree_->GetRootItem()) {
        return place;
    }
    const wxTreeItemId parent = tree_->GetItemParent(item);
    if (parent == tree_->GetRootItem()) {
        place.Layer = indexOf(item);
    } else {
        place.Layer = indexOf(parent);
        place.Part = indexOf(item);
    }
    return place;
}

// SetValue raises a text event, so OnBoardCountChange also runs and moves the spinner.
void CDialogSetLayer::ShowBoardCount(int count) {
    boardCount_ = count;
    boardCountEdit_->SetValue(Utf8(text::FormatC("%d", count)));
}

// boardCount_ changes only when the text reads as an integer; otherwise the old count stays and
// the edit is focused.
bool CDialogSetLayer::ReadBoardCount() {
    const auto count = ReadIntegerField(boardCountEdit_->GetValue().ToUTF8().data());
    if (!count) {
        PromptField(*this, kBoardCountId, kEnterInteger);
        return false;
    }
    boardCount_ = *count;
    return true;
}

// Rows past the values given are blanked, so the empty vector passed for a layer item clears the
// whole value column.
void CDialogSetLayer::ShowValues(const std::vector<std::string>& values) {
    const long rows = fieldList_->GetItemCount();
    for (long row = 0; row < rows; ++row) {
        const std::size_t index = static_cast<std::size_t>(row);
        fieldList_->SetItem(row, 1, index < values.size() ? Utf8(values[index]) : wxString());
    }
}

// One string per row from column 1, in row order, which is the order of FieldNames.
std::vector<std::string> CDialogSetLayer::TypedValues() const {
    std::vector<std::string> values;
    for (long row = 0; row < fieldList_->GetItemCount(); ++row) {
        values.emplace_back(fieldList_->GetItemText(row, 1).ToUTF8().data());
    }
    return values;
}

// HasLayer turns away the -1 that PlaceOf gives for no selection. A layer item shows its sheet
// count and a blank value column.
void CDialogSetLayer::OnTreeSelChanged() {
    const TreePlace place = PlaceOf(tree_->GetSelection());
    if (!labels_.HasLayer(place.Layer)) {
        return;
    }
    ShowBoardCount(labels_.Layers()[place.Layer].SheetCount);
    ShowValues(place.Part < 0 ? std::vector<std::string>{}
                              : labels_.PartValues(place.Layer, place.Part));
}

void CDialogSetLayer::OnBoardCountChange() {
    // This tests the stored count, not the text; e.g. the 0 that OnInitDialog first shows raises
    // this event and becomes 1. ChangeValue raises no further text event.
    if (boardCount_ < 1) {
        boardCount_ = 1;
        boardCountEdit_->ChangeValue(wxASCII_STR("1"));
    }
    // The up-down control steps on from what was typed.
    if (const auto typed = ReadIntegerField(boardCountEdit_->GetValue().ToUTF8().data())) {
        // E.g. a typed 40000 sets the spinner to 32767, while the edit keeps 40000.
        upDown_->SetValue(std::clamp(*typed, kUpDownMin, kUpDownMax));
    }
}

void CDialogSetLayer::OnUpDown() {
    // Writing the edit raises its text event, which sets the spinner back to this same value.
    boardCountEdit_->SetValue(Utf8(text::FormatC("%d", upDown_->GetValue())));
}

// Needs a selected layer or part and a count that reads. A part's values are saved first, and a
// refused comma returns before the count is saved. Only Saved or Cleared recolour the item. The
// count is then shown again from the layer record rather than from what was typed.
void CDialogSetLayer::OnSaveLayer() {
    const wxTreeItemId item = tree_->GetSelection();
    const TreePlace place = PlaceOf(item);
    if (!labels_.HasLayer(place.Layer) || !ReadBoardCount()) {
        return;
    }
    if (place.Part >= 0) {
        const LabelSave saved = labels_.SavePartValues(place.Layer, place.Part, TypedValues());
        if (saved == LabelSave::CommaInValue) {
            wxMessageDialog(this, Utf8(kCommaRefused), wxTheApp->GetAppDisplayName(),
                            wxOK | wxICON_EXCLAMATION)
                .ShowModal();
            return;
        }
        if (saved == LabelSave::Saved || saved == LabelSave::Cleared) {
            tree_->SetItemColor(item,
                                saved == LabelSave::Saved ? kLabelledColour : kUnlabelledColour);
        }
    }
    labels_.SaveSheetCount(place.Layer, boardCount_);
    ShowBoardCount(labels_.Layers()[place.Layer].SheetCount);
}

void CDialogSetLayer::OnNewLayer() {
    // AddLayer gives the new layer's 1-based number; its item is appended last, so its sibling
    // index is number - 1, as PlaceOf expects.
    const int number = labels_.AddLayer();
    AddLayerItem(number, number - 1);
}

void CDialogSetLayer::OnDeleteLayer() {
    const wxTreeItemId item = tree_->GetSelection();
    const TreePlace place = PlaceOf(item);
    // Only a layer item is deleted; a part item or no selection does nothing.
    if (place.Part >= 0 || !labels_.HasLayer(place.Layer)) {
        return;
    }
    labels_.DeleteLayer(place.Layer);
    tree_->Delete(item);
    // Clears the selection, so no handler acts on an item that no longer exists.
    tree_->UnselectAll();
}

#pragma once
// The layer dialog "图层设置" (dialog 205): the pattern's label layers as a tree, each layer with
// the pattern's finished parts below it (red while the part has no label data in that layer),
// and, for the selected part, the label template's printed fields with the values to print.
// It edits its own copy of the layers; the caller takes them after OK when they were modified.

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/pattern/layerlabels.h"

class CComboListCtrl;
class CTreeCtrlEnter;
class LabelTemplateHolder;
class PatternModel;
class wxSpinButton;
class wxTextCtrl;

class CDialogSetLayer : public wxDialog {
public:
    static constexpr int kTreeId = 1357;
    static constexpr int kFieldListId = 1091;
    static constexpr int kNewLayerId = 1330;
    static constexpr int kSaveId = 1358;
    static constexpr int kDeleteId = 1359;
    static constexpr int kBoardCountId = 1334;
    static constexpr int kUpDownId = 1261;
    static constexpr int kLayerBitmap = 146;
    static constexpr int kPartBitmap = 147;

    explicit CDialogSetLayer(wxWindow* parent);
    ~CDialogSetLayer() override;

    // The program folder: the language file lies below it.
    void SetBaseFolder(const std::filesystem::path& folder) { baseFolder_ = folder; }
    // Before the dialog is shown.
    void InitLayers(const PatternModel& pattern, const LabelTemplateHolder& labels);

    int ShowModal() override;

    const std::vector<LayerRecord>& Layers() const { return labels_.Layers(); }
    bool Modified() const { return labels_.Modified(); }
    int BoardCount() const { return boardCount_; }
    CTreeCtrlEnter& Tree() const { return *tree_; }
    CComboListCtrl& FieldList() const { return *fieldList_; }

    void OnNewLayer();
    void OnSaveLayer();
    void OnDeleteLayer();
    void OnTreeSelChanged();
    void OnBoardCountChange();

private:
    // Where an item of the tree stands: its layer, and its part when it is a part's item.
    struct TreePlace {
        int Layer = -1;
        int Part = -1;
    };

    void CreateControls();
    void OnInitDialog();
    void LoadLanguageTexts();
    void FillTree();
    void AddLayerItem(int number, int layer);
    void SetUpFieldList();
    TreePlace PlaceOf(const wxTreeItemId& item) const;
    void ShowBoardCount(int count);
    // The board count typed into its edit; false after telling the operator it does not read.
    bool ReadBoardCount();
    void ShowValues(const std::vector<std::string>& values);
    std::vector<std::string> TypedValues() const;
    void OnUpDown();
    std::string Message(std::size_t index, std::string_view builtIn) const;

    static SharedLanguageTable& Texts();

    CTreeCtrlEnter* tree_ = nullptr;
    CComboListCtrl* fieldList_ = nullptr;
    LayerLabels labels_;
    int boardCount_ = 0;
    wxTextCtrl* boardCountEdit_ = nullptr;
    wxSpinButton* upDown_ = nullptr;
    std::filesystem::path baseFolder_;
};

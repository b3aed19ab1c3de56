#pragma once
// The column dialog of the cutting-list import "清单数据" (dialog 206): for length, width,
// quantity, material and thickness a column number and a drop-down of the list's column names,
// and whether the grain must be kept. The numbers are kept in ini/init_import_list.dat when OK
// accepts them; the grain choice starts unchecked every time.

#include <wx/dialog.h>

class wxComboBox;

#include <array>
#include <filesystem>
#include <string>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/editor/cuttinglistimport.h"
#include "kerfpilot/editor/importcolumnmap.h"

class CDialogSetQingdan : public wxDialog {
public:
    // Per row in the order of the map: its label, number edit and drop-down.
    static constexpr std::array<int, kListColumnCount> kLabelIds{1361, 1366, 1367, 1368, 1369};
    static constexpr std::array<int, kListColumnCount> kNumberIds{1282, 1283, 1336, 1337, 1338};
    static constexpr std::array<int, kListColumnCount> kNameListIds{1362, 1363, 1364, 1365, 1370};
    static constexpr int kKeepGrainId = 1371;

    explicit CDialogSetQingdan(wxWindow* parent);
    ~CDialogSetQingdan() override;

    // The list's header line, before the dialog is shown.
    void SetHeader(std::string header) { header_ = std::move(header); }
    // What OK asks of the columns besides: a refusal is shown, and the dialog stays open.
    void SetColumnCheck(ImportColumnCheck check) { check_ = std::move(check); }
    // The stored numbers of the program folder; all 0 without a sound map file.
    void LoadColumnMap(const std::filesystem::path& appFolder);
    // Nothing before LoadColumnMap; a file that cannot be written is ignored.
    void SaveColumnMap() const;

    int ShowModal() override;

    // The selection of a row's drop-down becomes its number.
    void OnSelChange(int row);
    // A number typed selects its name, or none when the header has no such column.
    void OnNumberChange(int row);
    // Takes the numbers and the grain box; a number that does not read is refused and the dialog
    // stays open.
    void OnOK();

    const ImportColumnMap& Columns() const { return columns_; }
    bool KeepGrain() const { return keepGrain_; }

    // The one text table of every such dialog, read at the first showing.
    static void FreeLanguageTexts();

private:
    void FillControls();
    void ShowNumber(int row);
    wxComboBox& NameList(int row) const;
    void LoadLanguageTexts();

    static SharedLanguageTable& Texts();

    ImportColumnMap columns_{};
    std::string header_;
    std::filesystem::path appFolder_;
    ImportColumnCheck check_;
    bool keepGrain_ = false;
};

#pragma once
// The cutting-list import on the nesting screen: the list chosen in a file dialog, the column
// dialog and the reduced pattern settings dialog asked for the import, its report in the console.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/editor/cuttinglistimport.h"

// The filter of the editor's file dialogs on CSV files (cutting lists, text patterns, exports).
inline constexpr char kCsvFileFilter[] = "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*";

class CEditorScreen;
class wxFileDialog;

// The file a file dialog's OK chose.
std::filesystem::path ChosenFilePath(const wxFileDialog& dialog);
class CSetPatternInfo;

class CCuttingListImportDialogs : public CuttingListImportPort {
public:
    explicit CCuttingListImportDialogs(CEditorScreen& screen);
    ~CCuttingListImportDialogs() override;

    std::optional<ImportColumnChoice> ChooseColumns(const std::string& header,
                                                    const ImportColumnCheck& check) override;
    // One dialog for the whole import, so that each group starts from the last group's sheet.
    std::optional<ImportSheetChoice> ChooseSheet(const std::string& groupKey,
                                                 double thickness) override;
    bool SessionEnding() const override;
    std::string Message(int index, std::string_view builtIn) const override;
    void PrintLines(const std::vector<std::string>& lines) override;
    std::unique_ptr<WorkProgress> StartWork(std::string_view title) override;

private:
    CEditorScreen& screen_;
    std::unique_ptr<CSetPatternInfo> sheetDialog_;
};

// Asks for the list and imports it into the plan folder; false when the file dialog was
// cancelled or the import stopped before nesting (the plan is then unchanged).
bool RunCuttingListImport(CEditorScreen& screen, const std::filesystem::path& planFolder);

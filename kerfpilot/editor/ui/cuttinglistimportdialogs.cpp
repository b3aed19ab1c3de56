/*
 * Puts the cutting-list import on the editor screen. ChooseColumns shows a new column dialog each
 * time, and ChooseSheet keeps one reduced pattern settings dialog for all groups. Messages,
 * console lines and progress dialogs go through the screen. RunCuttingListImport asks for a CSV
 * file, builds a dialogs object for the screen and passes the document, the plan folder and the
 * chosen path to ImportCuttingList. It returns that result's Ran flag.
 */
#include "kerfpilot/editor/ui/cuttinglistimportdialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "kerfpilot/controls/ui/workprogressdialog.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/dialogsetqingdan.h"
#include "kerfpilot/editor/ui/editorscreen.h"
#include "kerfpilot/pattern/ui/setpatterninfo.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/win/session.h"
#include "platform/win/utf8text.h"

using win::Utf8;

CCuttingListImportDialogs::CCuttingListImportDialogs(CEditorScreen& screen) : screen_(screen) {}

CCuttingListImportDialogs::~CCuttingListImportDialogs() = default;

std::optional<ImportColumnChoice> CCuttingListImportDialogs::ChooseColumns(
    const std::string& header, const ImportColumnCheck& check) {
    // A new dialog for each call. The stored map is loaded before ShowModal so that the dialog's
    // filling step can show the saved numbers.
    CDialogSetQingdan dialog(&screen_);
    dialog.SetHeader(header);
    dialog.SetColumnCheck(check);
    dialog.LoadColumnMap(screen_.Document().AppFolder);
    // On cancel nothing is saved, because only the dialog's OK handler writes the map.
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    return ImportColumnChoice{dialog.Columns(), dialog.KeepGrain()};
}

std::optional<ImportSheetChoice> CCuttingListImportDialogs::ChooseSheet(const std::string& groupKey,
                                                                        double thickness) {
    // The dialog is created at the first group. Later calls reuse it, so its fields still hold
    // what the previous group accepted.
    if (!sheetDialog_) {
        sheetDialog_ = std::make_unique<CSetPatternInfo>(&screen_, screen_.Document().Defaults());
        sheetDialog_->SetBaseFolder(screen_.Document().AppFolder);
        sheetDialog_->SetReduced(true);
    }
    // Only the thickness and the group key are replaced. The group key goes in the slot that
    // OnPatternSettings fills with the material, and every other value is the one last shown or
    // accepted.
    const PatternSettings shown = sheetDialog_->Values();
    sheetDialog_->SetValues(shown.Length, shown.Width, shown.Kerf, thickness, shown.KeepGrain,
                            groupKey, shown.Trim, shown.Utilisation, shown.Quantity,
                            shown.PlannedCount);
    if (sheetDialog_->ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    const PatternSettings& chosen = sheetDialog_->Values();
    // Only length, width, kerf and trim go back to the import. The other fields stay in the dialog
    // for the next group.
    return ImportSheetChoice{chosen.Length, chosen.Width, chosen.Kerf, chosen.Trim};
}

bool CCuttingListImportDialogs::SessionEnding() const {
    return win::SessionEnd::Ending();
}

std::string CCuttingListImportDialogs::Message(int index, std::string_view builtIn) const {
    return screen_.Texts().Message(static_cast<std::size_t>(index), builtIn);
}

// Joins the lines with newlines and no trailing one. For example {"a", "b"} prints "a\nb" as one
// console line, and an empty vector prints an empty line.
void CCuttingListImportDialogs::PrintLines(const std::vector<std::string>& lines) {
    std::string answer;
    for (const std::string& line : lines) {
        answer += (answer.empty() ? "" : "\n") + line;
    }
    screen_.Console().PrintLine(answer);
}

std::unique_ptr<WorkProgress> CCuttingListImportDialogs::StartWork(std::string_view title) {
    return std::make_unique<CWorkProgressDialog>(&screen_, title);
}

// Builds the path from the folder and the file name when GetPath gives nothing. It then converts
// the result through UTF-8 so that non-ASCII names survive.
std::filesystem::path ChosenFilePath(const wxFileDialog& dialog) {
    // GTK can leave the path empty while naming the file and its folder.
    wxString path = dialog.GetPath();
    if (path.empty()) {
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    }
    return std::filesystem::path(path.ToUTF8().data());
}

bool RunCuttingListImport(CEditorScreen& screen, const std::filesystem::path& planFolder) {
    // The default name pattern is *.csv, and the filter is shared with the editor's other CSV
    // dialogs.
    wxFileDialog chooser(&screen, Utf8("导入工件清单"), wxString(), wxASCII_STR("*.csv"),
                         Utf8(kCsvFileFilter), wxFD_OPEN);
    if (chooser.ShowModal() != wxID_OK) {
        return false;
    }
    // The dialogs object lives only for this import, and the reused sheet dialog is destroyed with
    // it.
    CCuttingListImportDialogs dialogs(screen);
    return ImportCuttingList(screen.Document(), planFolder, ChosenFilePath(chooser), dialogs).Ran;
}

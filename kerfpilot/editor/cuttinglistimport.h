#pragma once
// The cutting-list import of the nesting screen: a CSV list of boards nested, group by group of
// equal material and thickness, into pattern files of one plan. Rows that cannot be cut go to a
// "_LEFT.csv" file beside the list, in the list's encoding and line ends (beside the patterns when
// the list's folder takes no file, to the event log when neither does); the console gets the rows
// left out with their line numbers, the file that holds them, and the sheets needed with their
// mean utilisation. The screen's nesting job and pending list are not touched.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/workprogress.h"
#include "kerfpilot/editor/importcolumnmap.h"

class CKerfpilotDoc;

// What the column dialog gives: 1-based column numbers (0 or beyond a row's fields: none) and
// whether the boards keep their grain (never turned).
struct ImportColumnChoice {
    ImportColumnMap Columns{};
    bool KeepGrain = false;
};

// What the pattern settings dialog gives for a group.
struct ImportSheetChoice {
    double Length = 0.0;
    double Width = 0.0;
    double Kerf = 0.0;
    double Trim = 0.0;
};

// Why columns cannot be taken for the list (no row of it reads with them); empty when they can.
using ImportColumnCheck = std::function<std::string(const ImportColumnChoice&)>;

// The dialogs and the console of the screen that runs the import.
class CuttingListImportPort {
public:
    virtual ~CuttingListImportPort() = default;
    // The column dialog on the list's header; none when cancelled. Columns the check refuses
    // are not taken: the dialog says why and stays open.
    virtual std::optional<ImportColumnChoice> ChooseColumns(const std::string& header,
                                                            const ImportColumnCheck& check) = 0;
    // The pattern settings of a group, its key shown as the material and the thickness its
    // files get as the sheet's; none when cancelled.
    virtual std::optional<ImportSheetChoice> ChooseSheet(const std::string& groupKey,
                                                         double thickness) = 0;
    // The session ends: a dialog that closed meanwhile was confirmed by nobody, and the import
    // stops.
    virtual bool SessionEnding() const { return false; }
    // A message of the nesting screen's language texts, else the built-in text.
    virtual std::string Message(int index, std::string_view builtIn) const = 0;
    // The report for the console, one answer of these lines shown as they stand.
    virtual void PrintLines(const std::vector<std::string>& lines) = 0;
    // The nesting shows how far it has come and stops when asked to.
    virtual std::unique_ptr<WorkProgress> StartWork(std::string_view title) {
        static_cast<void>(title);
        return std::make_unique<UnwatchedWork>();
    }
};

struct CuttingListImportResult {
    bool Ran = false;  // false when the list did not read, was empty or a dialog was cancelled
    std::vector<std::filesystem::path> PatternFiles;  // in the order written
    std::filesystem::path LeftFile;  // empty when no row was left or no left file could be written
    int Sheets = 0;                  // the repeat counts of the files added up
};

// Where the rows left over go: the list's file name up to its last '.' (all of a name without
// one) with "_LEFT.csv", in the list's folder. An earlier left file is never replaced: number 1
// on names the files beside it ("_LEFT_001.csv").
std::filesystem::path LeftListPath(const std::filesystem::path& listPath, int number = 0);

// Imports the list into the plan folder. Each accepted sheet setting becomes the station's
// default board size. Stopped on the way (by the operator, or by the session's end, which also
// stops it at a pattern settings dialog it closed), it ends after the sheet in hand: the boards
// not nested and the rows not yet taken go to the left file.
CuttingListImportResult ImportCuttingList(CKerfpilotDoc& document,
                                          const std::filesystem::path& planFolder,
                                          const std::filesystem::path& listPath,
                                          CuttingListImportPort& port);

#pragma once
// The rules of the prepare-cutting dialog without its window: which groups a run covers and
// where it begins, the sheets of this load, and how the labels go out. The three group lists
// are kept consistent while the operator edits them; OK closes only after a confirming second
// press and a validity check. The caller copies the job's values in before and out after.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/base/printsettings.h"

// The three group lists of the dialog.
enum class GroupList { Start, Current, Continuous };

// A drop-down list that takes typing: its items, its text and the item it shows (-1 none).
struct GroupListState {
    std::vector<std::string> Items;
    std::string Text;
    int Selection = -1;
};

// What the controls hold when OK is pressed.
struct PrepareCuttingEntries {
    std::string SheetsText;  // sheets in this load
    std::int32_t PrintMode = PrintSettings::kNoLabels;
    std::int32_t Collate = 0;
    std::int32_t TruncateText = 0;
    std::int32_t DigitsOnly = 0;
    std::int32_t ContinueWithFollowing = 0;
};

enum class OkOutcome {
    AskConfirmation,   // the first press: the button now asks for the final confirmation
    Invalid,           // the group entries do not form a run; the dialog stays open
    SheetsNotInteger,  // the sheets field holds no integer; the dialog stays open
    Accepted,          // the dialog closes with OK
};

class PrepareCuttingModel {
public:
    static constexpr int kLargestSheetsPerLoad = 20;  // the up-down control's range is 1..20

    // Before opening. Sheets in this load are lowered to the remaining sheets, then raised to 1.
    void SetCounters(int groupCount, int currentGroup, int startGroup, int continuousCount,
                     int totalSheets, int remainingSheets, int sheetsInLoad);
    void SetMostSheetsPerLoad(int most) { mostSheetsPerLoad_ = most; }
    // Label width and height are kept in whole millimetres.
    void SetPrintSettings(const PrintSettings& settings);
    void SetContinueWithFollowing(int value) { continueWithFollowing_ = value; }
    // Message texts replacing the built-in ones by position.
    void SetLanguage(const LanguageTable& table) { texts_ = table; }

    // The dialog opens: the lists propose the stored run from the stored current group, or the
    // whole pattern from group 1 when the stored groups form no run; the sheets are cut to the
    // most per load, and the printer is the one given (where labels go at this moment).
    void Open(const std::string& shownPrinter);
    // The printer shown once the printing system has told where labels go.
    void ShowPrinter(const std::string& printer) { labels_.PrinterName = printer; }

    // The operator typed into or chose from a list.
    void TypeInto(GroupList list, std::string_view text);
    void Choose(GroupList list, int index);

    OkOutcome PressOk(const PrepareCuttingEntries& entries);

    const GroupListState& List(GroupList list) const;
    // Set once an event changed them; the dialog's own texts stand until then.
    const std::optional<std::string>& OkText() const { return okText_; }
    const std::optional<std::string>& HintText() const { return hintText_; }

    // Read by the caller after OK.
    int GroupCount() const { return groupCount_; }
    int CurrentGroup() const { return currentGroup_; }
    int StartGroup() const { return startGroup_; }
    int ContinuousCount() const { return continuousCount_; }
    int TotalSheets() const { return totalSheets_; }
    int RemainingSheets() const { return remainingSheets_; }
    int SheetsInLoad() const { return sheetsInLoad_; }
    int ContinueWithFollowing() const { return continueWithFollowing_; }
    // Mode, collate, printer, truncate, digits-only and the label size into the settings.
    void GetPrintSettings(PrintSettings& settings) const;
    // What the label controls show; the label size in whole millimetres.
    const PrintSettings& Labels() const { return labels_; }

private:
    GroupListState& ListOf(GroupList list);
    void ProposeStoredRun();
    void FillStartingAt(int startIndex);
    void Edited(std::size_t hintMessage);
    bool ReadGroupTexts();
    bool GroupsFormARun() const;

    int groupCount_ = 0;
    int currentGroup_ = 0;  // 0-based
    int startGroup_ = 0;    // 0-based
    int continuousCount_ = 0;
    int needsConfirmation_ = 1;
    int totalSheets_ = 0;
    int remainingSheets_ = 0;
    int sheetsInLoad_ = 0;
    int mostSheetsPerLoad_ = 1;
    PrintSettings labels_{PrintSettings::kNoLabels, 0.0f, 0.0f, 1, 0, 0, {}};
    int continueWithFollowing_ = 0;
    GroupListState start_;
    GroupListState current_;
    GroupListState continuous_;
    std::optional<std::string> okText_;
    std::optional<std::string> hintText_;
    LanguageTable texts_;
};

// The printer the dialog shows: the queue a load's labels go to with the system's default printer
// (the fallback's where there is none), or the default's own name where the printer library
// cannot tell.
std::string LabelPrinterToShow(const std::filesystem::path& library,
                               const std::string& defaultPrinter);

// The stack height over the sheet thickness, truncated; no limit for a thickness that is not
// positive.
int MostSheetsPerLoad(int stackHeight, double thickness);

#pragma once
// The prepare-cutting dialog "锯切设置": before a download or a simulation run the operator
// confirms the groups of the run, the sheets of this load, whether the plan's following patterns
// follow, and how the labels go out. Its rules live in PrepareCuttingModel.

#include <wx/dialog.h>
#include <wx/recguard.h>
#include <wx/timer.h>

#include <filesystem>
#include <optional>
#include <string>

#include "kerfpilot/cutting/lateanswer.h"
#include "kerfpilot/cutting/preparecutting.h"

class CPrepareCuttingDialog : public wxDialog {
public:
    static constexpr int kDialogId = 174;
    static constexpr int kGroupCountId = 1236;
    static constexpr int kStartGroupId = 1238;
    static constexpr int kCurrentGroupId = 1239;
    static constexpr int kContinuousId = 1237;
    static constexpr int kTotalSheetsId = 1334;
    static constexpr int kRemainingSheetsId = 1335;
    static constexpr int kSheetsInLoadId = 1336;
    static constexpr int kSheetsSpinId = 1337;
    static constexpr int kContinueId = 1350;
    static constexpr int kHintId = 1244;
    static constexpr int kNoLabelsId = 1347;
    static constexpr int kLabelPrinterId = 1348;
    static constexpr int kLabelFilesId = 1349;
    static constexpr int kPrinterId = 1286;
    static constexpr int kCollateId = 1268;
    static constexpr int kTruncateId = 1371;
    static constexpr int kDigitsOnlyId = 1374;
    static constexpr int kLabelWidthId = 1081;
    static constexpr int kLabelHeightId = 1352;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    explicit CPrepareCuttingDialog(wxWindow* parent);

    // Before showing it.
    void SetAppFolder(const std::filesystem::path& folder) { appFolder_ = folder; }
    void SetCounters(int groupCount, int currentGroup, int startGroup, int continuousCount,
                     int totalSheets, int remainingSheets, int sheetsInLoad);
    void SetMostSheetsPerLoad(int most) { model_.SetMostSheetsPerLoad(most); }
    void SetPrintSettings(const PrintSettings& settings) { model_.SetPrintSettings(settings); }
    // The queue of a run that goes on, shown in place of the system's printer.
    void SetRunPrinter(std::string queue) { runPrinter_ = std::move(queue); }
    void SetContinueWithFollowing(int value) { model_.SetContinueWithFollowing(value); }

    // Fills the controls; ShowModal runs it first. The printer is the run's queue; else the
    // default printer where the environment or lpoptions names it, else the site's printer of
    // the print settings, until the printing system, asked meanwhile, tells the queue labels go
    // to with CUPS's default destination.
    void OnInitDialog();
    // Whether the printing system's answer is still awaited.
    bool AskingForPrinter() const { return printerAnswer_.has_value(); }
    int ShowModal() override;

    // After OK.
    int CurrentGroup() const { return model_.CurrentGroup(); }
    int StartGroup() const { return model_.StartGroup(); }
    int ContinuousCount() const { return model_.ContinuousCount(); }
    int SheetsInLoad() const { return model_.SheetsInLoad(); }
    int ContinueWithFollowing() const { return model_.ContinueWithFollowing(); }
    void GetPrintSettings(PrintSettings& settings) const { model_.GetPrintSettings(settings); }

    // The texts of PrepareCutting.txt, shared by every instance until released.
    static void FreeLanguageTexts();

    void OnOK();
    void OnCancel();

private:
    void LoadLanguageTexts();
    std::string KnownPrinter() const;
    void AskForPrinter();
    void OnPrinterAnswer();
    void ShowModel();
    void ShowList(int id, GroupList list);
    void OnTyped(int id, GroupList list);
    void OnChosen(int id, GroupList list);
    void CloseWith(int code);

    std::filesystem::path appFolder_;
    std::string runPrinter_;
    PrepareCuttingModel model_;
    bool initialised_ = false;
    wxRecursionGuardFlag showingModel_ = 0;
    std::optional<LateAnswer<std::string>> printerAnswer_;
    wxTimer printerWatch_;
};

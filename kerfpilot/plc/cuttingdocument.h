#pragma once
// What the cutting run needs of the station's document, and what it asks of the operator. The PLC
// side cannot see the document's class (the document owns the link and the run), so the document
// answers through CuttingDocument and the frame, whatever screen is shown, through
// CuttingRunOperator.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/base/stationstatus.h"
#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/cutting/loadlabels.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/plc/opcclient.h"
#include "kerfpilot/plc/plcimage.h"
#include "kerfpilot/plc/runlabels.h"

// Beside what the run's labels need of it:
class CuttingDocument : public RunLabelStation {
public:
    virtual COPCClient& Plc() = 0;
    virtual PlcImage& Image() = 0;
    virtual std::int32_t& DownloadActive() = 0;
    // The sheets whose labels a label request of the PLC prints.
    virtual void SetLoadSheets(LoadSheets sheets) = 0;

    // The open pattern, its file and names.
    virtual bool PatternOpen() const = 0;
    virtual PatternModel& Pattern() = 0;
    virtual std::filesystem::path PatternPath() const = 0;
    virtual std::string PlanName() const = 0;
    virtual std::string PatternName() const = 0;
    virtual std::int32_t& FirstOutFirstCut() = 0;

    // The document's operations of the same names.
    virtual int BuildCuttingJob(int remnantFirst) = 0;
    virtual int ReadPattern(const std::filesystem::path& path) = 0;
    virtual int WritePattern(std::error_code* error) = 0;
    virtual int ListRemainingPatterns() = 0;
    virtual bool RemainingPatternsLeft() const = 0;
    virtual int ListPlanPatternsWithSheets(const std::vector<std::filesystem::path>& skipped) = 0;
    virtual int OpenNextRemainingPattern(std::filesystem::path* unreadable) = 0;
    // The patterns and plan folders whose cutting information was cleared since the last call:
    // no run's position of theirs may be proposed.
    virtual std::vector<std::filesystem::path> TakeForgottenRunPositions() = 0;

    // The most sheets the stack takes at this sheet thickness.
    virtual int MostSheetsPerLoad(double thickness) const = 0;
    // The print settings kept in the program folder at once, as a run chose them; a failure is
    // logged.
    virtual void SavePrintSettings() = 0;
};

// The values the prepare-cutting dialog shows and gives back after OK.
struct PrepareCuttingValues {
    int GroupCount = 0;
    int CurrentGroup = 0;
    int StartGroup = 0;
    int ContinuousCount = 0;
    int TotalSheets = 0;
    int RemainingSheets = 0;
    int SheetsPerLoad = 0;
    int MostSheetsPerLoad = 0;
    PrintSettings Print;
    int ContinueWithFollowing = 0;
    // The queue of the run an earlier start left, going on now: the dialog shows it in place of
    // the system's printer, and the run's labels go to it.
    std::string RunPrinter = {};
};

enum class MessageIcon { None, Information, Question };
enum class Answer { Yes, No, Cancel };

class CuttingRunOperator {
public:
    virtual ~CuttingRunOperator() = default;

    // Message index of the cutting screen's language file, or the built-in text.
    virtual std::string ScreenText(int index, std::string_view builtIn) const = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) = 0;
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    virtual Answer AskYesNoCancel(const std::string& text, const std::string& caption) = 0;
    // The prepare-cutting dialog on the values; true after OK with the dialog's values in them.
    virtual bool PrepareCutting(PrepareCuttingValues& values) = 0;
    // Queues the next-pattern handling for after the current message.
    virtual void PostNextPattern() = 0;
    // The work-state line of every screen's status row; said while a download runs, it ends
    // with the download.
    virtual void ShowWorkState(const std::string& text) = 0;
};

// The prepare-cutting dialog, which the cutting screen shows.
class PrepareCuttingPrompt {
public:
    virtual ~PrepareCuttingPrompt() = default;
    // The dialog on the values; true after OK with the dialog's values in them.
    virtual bool PrepareCutting(PrepareCuttingValues& values) = 0;
};

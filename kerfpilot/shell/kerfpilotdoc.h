#pragma once
// The station's one document: it lives from start-up to exit and owns what the screens share:
// the folders, the run's event log, the print settings, the open pattern's names, the cutting
// job, the PLC link with its image, the status texts and the list of remaining patterns.
// Label template and pattern come from their own files, read by their own classes.

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/base/stationstatus.h"
#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/plc/debugaccess.h"
#include "kerfpilot/plc/opcclient.h"
#include "kerfpilot/plc/plcimage.h"
#include "kerfpilot/shell/labeltemplateholder.h"

struct ParameterLoadOutcome;
struct ParameterSaveRules;
class CuttingRun;
class DocumentForCutting;

// What the document tells the windows; the main frame implements it.
class DocumentListener {
public:
    virtual ~DocumentListener() = default;
    // A new event-log line, for the log screen when that screen exists.
    virtual void ShowLogLine(const std::string& line) = 0;
    // The layer dialog on the open pattern, its language texts from the folder; true after OK
    // with changes, the dialog's layers in layers.
    virtual bool RunLayerDialog(const PatternModel& pattern, const LabelTemplateHolder& labels,
                                const std::filesystem::path& languageFolder,
                                std::vector<LayerRecord>& layers) = 0;
    // A question with the answers Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // A condition of the station's status was raised or cleared: every screen's row shows it.
    virtual void StatusChanged() {}
};

// Logged when printtmpl.ini is damaged: no labels print by it rather than labels without items.
inline constexpr const char* kDamagedTemplateText =
    "标签模板 printtmpl.ini 已损坏（标签项超出标签范围），不打印标签。";

// Each raise and clear of a station condition is logged once (code 1); the PLC's fault word
// logs its own lines, one per change.
class CKerfpilotDoc : private StationStatusListener {
public:
    // The settings are the process-wide ones unless a caller (a test) gives its own.
    explicit CKerfpilotDoc(DefaultSettings& defaults = StationDefaults());
    ~CKerfpilotDoc() override;
    CKerfpilotDoc(const CKerfpilotDoc&) = delete;
    CKerfpilotDoc& operator=(const CKerfpilotDoc&) = delete;

    // The station's start-up settings that this document changes (blade thickness, board size).
    DefaultSettings& Defaults() const { return defaults_; }

    // The listener may be none; it must outlive the document or be reset first.
    void SetListener(DocumentListener* listener) { listener_ = listener; }

    // Creation: starts the run's log and reads the text, settings and label template files.
    // Running it again refills what it read and keeps the run's log. Always true.
    bool OnNewDocument();
    // Closing: writes printinfo.ini and ini/cutdirect.dat, closes a live PLC link. Gives the
    // files that could not be written.
    std::vector<std::filesystem::path> OnCloseDocument();
    // printinfo.ini, written at once as a run chose the print settings, and again at closing.
    std::filesystem::path PrintSettingsPath() const;
    bool SavePrintSettings() const;

    // Appends one event line (code 0: start-up, fault recovery, download; 1: status texts and
    // plan and pattern file operations). Always 0. The first line that cannot reach the file
    // puts a notice on the fault line and a line on the log screen, once a run.
    int WriteLog(const std::string& text, int code);

    // The PLC words that every screen's status row shows.
    enum class StatusWord { Fault, WorkState };
    // The status line of a PLC word, logged (code 1) only when the word differs from the one
    // last logged: one line per change, however many screens show it and whichever saw it first.
    void LogStatusLine(StatusWord word, std::uint16_t value, const std::string& text);

    // The fault-recovery marker M9.7 held or released over a live link, as the fault-recovery
    // button and F12 do: a write the PLC did not take is logged with the source's name, then the
    // line (code 0). False without a link: nothing is written or logged.
    bool HoldFaultRecovery(bool held, std::string_view source, const std::string& line);

    // The layer dialog on the open pattern: 1 when its layers were replaced, else 0. When the
    // layers' sheets add up to another planned count, the operator may take their sum.
    int EditLayers();

    // A pattern's cutting information, or that of every pattern of a plan folder, was cleared:
    // the run's position kept for it goes from ini/runposition.txt now and from the cutting
    // screen when it next takes a pattern (TakeForgottenRunPositions).
    void ForgetRunPosition(const std::filesystem::path& patternOrPlan);
    std::vector<std::filesystem::path> TakeForgottenRunPositions();

    // The cutting run, which the link's notices and the operator's commands drive whatever screen
    // is shown, and the document as the run sees it.
    CuttingRun& Run() { return *run_; }
    DocumentForCutting& ForCutting() { return *forCutting_; }

    // The patterns of the plan after the open one that still have sheets to cut; their count.
    int ListRemainingPatterns();
    // Every pattern of the plan that still has sheets to cut, but the skipped ones; their count.
    int ListPlanPatternsWithSheets(const std::vector<std::filesystem::path>& skipped);
    // Opens the first of the remaining patterns that reads and has sheets left, taking the ones
    // before it off the list; its remaining count, 0 when none is left. A modified open pattern
    // is written first, and when that fails nothing is opened. With unreadable given, a pattern
    // that cannot be read ends the search: it is taken off the list and named there.
    int OpenNextRemainingPattern(std::filesystem::path* unreadable = nullptr);

    // The open pattern and its file. ReadPattern and CreatePattern give 1 when the pattern is
    // open afterwards; WritePattern gives 0 when no pattern is open or the file cannot be
    // written, else 1 (also when there was nothing to write). A failed read logs why and gives
    // it in error too; a failed write gives why in error.
    int ReadPattern(const std::filesystem::path& path, std::string* error = nullptr);
    int CreatePattern(const std::filesystem::path& path);
    int WritePattern(std::error_code* error = nullptr);

    // Text pattern files and the CSV table go between files; the open pattern is not touched.
    // ImportTextPattern gives 1 when the pattern file was written, else 0 with the reason in
    // error. WriteTextPattern heads the label lines with the label template's data fields.
    // ExportCuttingCsv orders the groups by FirstOutFirstCut and takes its headings from
    // UI_Language/csv_template.txt when there is one. Each gives 1 when it wrote its file.
    int ImportTextPattern(const std::filesystem::path& textPath,
                          const std::filesystem::path& patternPath, std::string* error = nullptr);
    int WriteTextPattern(const std::filesystem::path& patternPath,
                         const std::filesystem::path& textPath);
    int ExportCuttingCsv(const std::filesystem::path& patternPath,
                         const std::filesystem::path& csvPath);

    // The cutting groups of the open pattern into Job, depth-first when FirstOutFirstCut is set;
    // 1 when there is a group. Nothing changes without an open pattern with boards.
    int BuildCuttingJob(int remnantFirst);

    // The fit of the sheet into the canvas; a size that is not positive and finite keeps the
    // last fit.
    void SetViewScale(double length, double width);
    void SetCanvasAspect(double aspect);
    void SetDefaultBoardSize(float length, float width);

    // The machine parameter list goes between the PLC and ini/system.txt over a live link only;
    // both are false without one. Loading runs at every connection, saving at exit. A PLC that
    // may have lost its memory (the link was lost) and has not been sent the list since has no
    // values to save: the save is then false and changes no file. A parameter the PLC did not
    // take keeps the site's value in the file; it is logged once and on the fault line, and the
    // list goes to the PLC again at RetryParameterList until the PLC has taken it whole. A list
    // still under way is not sent again: LoadSystemParameters is then false.
    bool SaveSystemParameters();
    bool LoadSystemParameters();
    void RetryParameterList();
    // The list's values from the PLC image into ini/system.txt at once, as the exit writes them
    // but without telling the PLC: a value the operator confirmed outlives a power cut.
    bool WriteSystemParameters();
    // The link's state into Status, at each PLC update: whether the PLC answers, whether its data
    // is fresh, the writes that could not go out in their time, and the operator's writes the PLC
    // did not take and does not show.
    void ShowPlcLinkState();
    // At exit, once the station has waited for its writes: each write the PLC has not answered,
    // which may or may not reach it, goes to the log by its items.
    void LogUnansweredPlcWrites();
    static constexpr const char* kUnansweredAtExitText =
        "退出时PLC尚未应答的写入（未能确认PLC是否接受）：";
    // The link to the PLC was lost: the PLC may come back from a power cut with its memory lost.
    void OnPlcLinkLost() {
        plcLacksParameterList_ = true;
        ++plcLinkLosses_;
    }
    // The M-signal screen's access check against F7.pas; the check alone, holding the program
    // folder, for a thread of the screen's.
    PasswordCheck CheckDebugPassword(std::string_view entered) const;
    DebugAccess::Check DebugPasswordCheck() const;
    // At exit: the default board size into ini/limit.txt and its copy limit.bak. Gives the files
    // that could not be written.
    std::vector<std::filesystem::path> SaveLimits();

    std::filesystem::path NCDataRoot;  // the root of the plan folders
    std::filesystem::path AppFolder;
    std::filesystem::path LogPath;  // the run's log file
    std::vector<std::string> LogLines;
    std::time_t StartTime = 0;  // the screens show the running time from it
    LabelTemplateHolder LabelTemplate;
    double FitScale = 1.0;
    double RelativeScale = 1.0;
    double PatternLength = 0.0;  // sheet size last given to SetViewScale, mm
    double PatternWidth = 0.0;
    double CanvasAspect = 1.0;
    PatternModel Pattern;
    std::int32_t PatternOpen = 0;
    std::filesystem::path PatternPath;
    std::string PlanName = "无";
    std::string PatternName = "无";
    CuttingJob Job;
    std::int32_t DownloadActive = 0;   // set while cutting groups are downloaded to the PLC
    std::int32_t LabelFirstSheet = 0;  // the sheets of the load whose labels are printed
    std::int32_t LabelEndSheet = 0;
    std::vector<std::string> PrinterCodes;  // the label printer's barcode type codes
    std::int32_t FirstOutFirstCut = 0;      // "先出先裁"
    COPCClient Plc;
    PlcImage Image;
    std::vector<std::string> WorkStateTexts;  // infotext1992.txt, by work-state word VW6
    std::vector<std::string> StateTexts1994;  // infotext1994.txt
    std::vector<std::string> ErrorTexts;      // errortext.txt, by fault word VW0
    std::vector<std::filesystem::path> RemainingPatterns;
    std::int32_t PlcCommOk = 0;  // the last PLC update reported success
    ::PrintSettings PrintSettings;
    std::string PrintLogo;
    StationStatus Status;  // what every screen's status row shows

private:
    void ConditionRaised(const StatusKey& key, const std::string& text) override;
    void ConditionCleared(const StatusKey& key, const std::string& text) override;
    // The parameter screen's limits for the values saved, and the log for those outside them.
    ParameterSaveRules SaveRules();
    void StartRunLog();
    void CreateWorkFolders();
    void ReportLogFailure();
    void ReportClosedUndoStore();
    void ReadSettingsFiles();
    void OpenedPattern(const std::filesystem::path& path);

    DefaultSettings& defaults_;
    DocumentListener* listener_ = nullptr;
    std::array<std::optional<std::uint16_t>, 2> loggedStatusWords_;
    bool logFailureReported_ = false;
    bool undoStoreReported_ = false;
    std::vector<std::filesystem::path> forgottenRunPositions_;
    // Set by a lost link, cleared when the list has gone to the PLC.
    bool plcLacksParameterList_ = false;
    std::uint64_t plcLinkLosses_ = 0;
    // The list's parameters the PLC did not take when it was last sent.
    std::vector<std::string> parametersNotTaken_;
    // A list handed to the link and not yet answered.
    bool parameterListUnderway_ = false;
    // The connection (counted by its losses before it) on which the PLC last took the whole list.
    std::optional<std::uint64_t> listTakenOnConnection_;
    void ReportParametersNotTaken(const ParameterLoadOutcome& outcome, bool sameConnection);
    // Last, so that they go first: the run hears nothing of the link once it has gone.
    std::unique_ptr<DocumentForCutting> forCutting_;
    std::unique_ptr<CuttingRun> run_;
};

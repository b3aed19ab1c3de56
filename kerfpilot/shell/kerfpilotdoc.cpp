#include "kerfpilot/shell/kerfpilotdoc.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/eventlog.h"
#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/plc/systemparameters.h"
#include "platform/text/bytecodec.h"
#include "platform/text/strings.h"

namespace {

std::vector<std::string> ReadTextList(const std::filesystem::path& path) {
    return ReadNonEmptyLines(path).value_or(std::vector<std::string>{});
}

// The remaining quantity of a pattern file; nullopt when it is not a whole pattern file header.
std::optional<std::int32_t> RemainingQuantity(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string header(kRemainingCountOffset + 4, '\0');
    if (!file.read(header.data(), static_cast<std::streamsize>(header.size())) ||
        text::Uint32At(header, 0) != static_cast<std::uint32_t>(kPatternFileMagic)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(text::Uint32At(header, kRemainingCountOffset));
}

// Paths compare trimmed and without letter case, as the plan folders always have; the stored
// paths themselves keep their case.
std::string ComparablePath(const std::filesystem::path& path) {
    std::string s(text::Trim(path.lexically_normal().string()));
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return s;
}

bool IsPatternFileName(const std::filesystem::path& path) {
    return ComparablePath(path.filename()).find(".NCP") != std::string::npos;
}

}  // namespace

CKerfpilotDoc::CKerfpilotDoc(DefaultSettings& defaults)
    : Pattern(defaults), Job(defaults.BladeThickness), defaults_(defaults) {}

bool CKerfpilotDoc::OnNewDocument() {
    AppFolder = ::AppFolder();
    NCDataRoot = AppFolder / "NCData";
    if (LogPath.empty()) {
        StartRunLog();
    }
    ReadSettingsFiles();
    return true;
}

void CKerfpilotDoc::StartRunLog() {
    StartTime = std::time(nullptr);
    LogPath = AppFolder / "log" / LogFileName(StartTime);
    WriteLog(StartupLogText(), 0);
}

void CKerfpilotDoc::ReadSettingsFiles() {
    ErrorTexts = ReadTextList(AppFolder / "errortext.txt");
    WorkStateTexts = ReadTextList(AppFolder / "infotext1992.txt");
    StateTexts1994 = ReadTextList(AppFolder / "infotext1994.txt");
    PrintSettings.Load(AppFolder / "printinfo.ini");
    const auto logo = ReadTextList(AppFolder / "printlogo.txt");
    PrintLogo = logo.empty() ? std::string() : logo.front();
    LabelTemplate = LabelTemplateHolder();
    PrinterCodes.clear();
    LabelTemplate.Read(AppFolder / "printtmpl.ini", PrinterCodes);
    if (const auto value = ReadInt32File(AppFolder / "ini" / "cutdirect.dat")) {
        FirstOutFirstCut = *value;
    }
}

std::vector<std::filesystem::path> CKerfpilotDoc::OnCloseDocument() {
    std::vector<std::filesystem::path> unsaved;
    const auto printInfo = AppFolder / "printinfo.ini";
    if (!PrintSettings.Save(printInfo)) {
        unsaved.push_back(printInfo);
    }
    const auto cutDirect = AppFolder / "ini" / "cutdirect.dat";
    if (!WriteInt32File(cutDirect, FirstOutFirstCut)) {
        unsaved.push_back(cutDirect);
    }
    if (Plc.Connected) {
        Plc.Disconnect();
    }
    return unsaved;
}

int CKerfpilotDoc::WriteLog(const std::string& text, int code) {
    const auto line = FormatLogLine(std::time(nullptr), code, text);
    LogLines.push_back(line);
    if (listener_) {
        listener_->ShowLogLine(line);
    }
    if (!AppendLogLine(LogPath, line) && !logFailureReported_) {
        ReportLogFailure();
    }
    return 0;
}

void CKerfpilotDoc::ReportLogFailure() {
    logFailureReported_ = true;
    FaultNotice = "故障：日志文件无法写入";
    const auto notice =
        FormatLogLine(std::time(nullptr), 0,
                      "日志文件无法写入，本次运行的日志只在屏幕上保留：" + LogPath.string());
    LogLines.push_back(notice);
    if (listener_) {
        listener_->ShowLogLine(notice);
        listener_->ShowFaultNotice(FaultNotice);
    }
}

int CKerfpilotDoc::ListRemainingPatterns() {
    RemainingPatterns.clear();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(NCDataRoot / PlanName, error)) {
        const auto& path = entry.path();
        if (!entry.is_regular_file(error) || !IsPatternFileName(path)) {
            continue;
        }
        const auto remaining = RemainingQuantity(path);
        if (remaining && *remaining > 0) {
            RemainingPatterns.push_back(path);
        }
    }
    // In name order, as the plan folders have always been listed.
    std::sort(RemainingPatterns.begin(), RemainingPatterns.end(),
              [](const auto& a, const auto& b) { return ComparablePath(a) < ComparablePath(b); });
    const auto openPattern = ComparablePath(PatternPath);
    const auto open = std::find_if(
        RemainingPatterns.begin(), RemainingPatterns.end(),
        [&](const std::filesystem::path& path) { return ComparablePath(path) == openPattern; });
    RemainingPatterns.erase(RemainingPatterns.begin(),
                            open == RemainingPatterns.end() ? open : open + 1);
    return static_cast<int>(RemainingPatterns.size());
}

int CKerfpilotDoc::BuildCuttingJob(int remnantFirst) {
    if (!PatternOpen) {
        return 0;
    }
    return BuildCuttingGroups(SourceOf(Pattern), Job,
                              DocumentBuild(remnantFirst != 0, FirstOutFirstCut != 0));
}

int CKerfpilotDoc::ReadPattern(const std::filesystem::path& path) {
    std::string error;
    if (!ReadPatternFile(path, Pattern, &error)) {
        if (!error.empty()) {
            WriteLog(error, 1);
        }
        return 0;
    }
    LabelFirstSheet = 0;
    LabelEndSheet = 0;
    OpenedPattern(path);
    return 1;
}

int CKerfpilotDoc::CreatePattern(const std::filesystem::path& path) {
    if (!CreatePatternFile(path, Pattern, defaults_)) {
        return 0;
    }
    OpenedPattern(path);
    return 1;
}

int CKerfpilotDoc::WritePattern() {
    return PatternOpen ? WritePatternFile(PatternPath, Pattern) : 0;
}

void CKerfpilotDoc::OpenedPattern(const std::filesystem::path& path) {
    PatternPath = path;
    const PatternNames names = NamesFromPatternPath(path);
    PlanName = names.PlanName;
    PatternName = names.PatternName;
    PatternOpen = 1;
    SetViewScale(Pattern.SheetLength, Pattern.SheetWidth);
}

void CKerfpilotDoc::SetViewScale(double length, double width) {
    PatternLength = length;
    PatternWidth = width;
    const double sheetAspect = length / width;
    const double ratio = CanvasAspect / sheetAspect;
    if (ratio >= 1.0) {
        FitScale = sheetAspect;
        RelativeScale = 1.0;
    } else {
        FitScale = CanvasAspect;
        RelativeScale = ratio;
    }
}

void CKerfpilotDoc::SetCanvasAspect(double aspect) {
    CanvasAspect = aspect;
    if (PatternOpen) {
        SetViewScale(Pattern.SheetLength, Pattern.SheetWidth);
    }
}

void CKerfpilotDoc::SetDefaultBoardSize(float length, float width) {
    defaults_.DefaultBoardLength = length;
    defaults_.DefaultBoardWidth = width;
}

bool CKerfpilotDoc::SaveSystemParameters() {
    return SaveSystemParameterList(Plc, Image, AppFolder);
}

bool CKerfpilotDoc::LoadSystemParameters() {
    return LoadSystemParameterList(Plc, AppFolder);
}

bool CKerfpilotDoc::CheckDebugPassword(std::string_view entered) const {
    return CheckDebugPasswordFile(AppFolder, entered);
}

std::vector<std::filesystem::path> CKerfpilotDoc::SaveLimits() {
    return defaults_.SaveLimits(AppFolder);
}

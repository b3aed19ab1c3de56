#pragma once
// The log screen "日志" (F8): the run's event log live, the replay of a chosen log file, the
// deletion of all log files, and the status row.

#include <filesystem>
#include <string>
#include <string_view>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/controls/logrow.h"
#include "kerfpilot/controls/statustexts.h"
#include "kerfpilot/shell/ui/statusscreen.h"

class wxListCtrl;

class CFormViewF8 : public CStatusScreen {
public:
    static constexpr int kLiveListId = 1091;
    static constexpr int kReplayListId = 1255;
    static constexpr int kOpenLogId = 1078;
    static constexpr int kDeleteLogsId = 1093;
    static constexpr int kPrintLogId = 1094;

    CFormViewF8(wxWindow* parent, CKerfpilotDoc& document);

    void OnInitialUpdate() override;

    // Button 1078: clears a filled replay list, else replays a chosen log file.
    void OnOpenLogFile();
    // Fills the replay list from the file, read once as 8-bit text in the ANSI code page as the
    // run writes it; a file that does not open is reported.
    void ReplayLogFile(const std::filesystem::path& file);
    // Button 1093: after asking, empties the live list and deletes every log file.
    void OnDeleteAllLogs();

    wxListCtrl& LiveList() const { return *liveList_; }
    wxListCtrl& ReplayList() const { return *replayList_; }

protected:
    win::LResult OnLogLine(std::string_view line) override;

private:
    std::string Message(std::size_t index) const;
    void SetUpLists();
    StatusRowTexts StatusTexts() const;

    LanguageTable texts_;
    LogReplayRows replayRows_;
    wxListCtrl* liveList_;
    wxListCtrl* replayList_;
};

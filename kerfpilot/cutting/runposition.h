#pragma once
// Where a cutting run stands, kept in the program folder as the saw goes: a station killed or
// cut off from its power goes on at its next download with the first group the saw has not cut,
// and prints the labels of a group cut before it could print them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kerfpilot/cutting/cuttingjob.h"

struct RunPosition {
    std::filesystem::path Pattern;
    int RemainingSheets = 0;  // of the pattern, before the load under way is counted off
    int SheetsPerLoad = 0;
    int GroupCount = 0;
    int StartGroup = 0;
    int ContinuousCount = 0;
    int LastGroupCut = -1;  // the last group of the load cut to its end; StartGroup - 1 for none
    // The labels of LastGroupCut are not printed yet; the load is counted off after them.
    bool LabelsOwed = false;
    // The label text file's size before the owed labels: once it has grown, they were written.
    // -1 when they go to the label printer, or while the size cannot be known (the label folder
    // is no folder).
    std::int64_t LabelFileSize = -1;
    // The title of the owed labels' printer jobs: the queue's history shows which it took. Empty
    // when they go to a label text file.
    std::string LabelJobTitle = {};
    // The queue the run's labels were printed on: owed ones come out there and nowhere else. Empty
    // where the run named none (the default printer, else the fallback, as for any run), for label
    // text files, and in files of earlier versions.
    std::string LabelPrinter = {};
    // The group whose label request the run served last while the PLC may still show that
    // request: no group has gone to the PLC since (the PLC takes the next one only once it took
    // the request's clear). A request standing after a restart is then this one, already paid.
    // -1 for none, and in files of earlier versions.
    int ServedRequest = -1;
    bool operator==(const RunPosition&) const = default;
};

std::filesystem::path RunPositionPath(const std::filesystem::path& programFolder);

// The run's position as the job stands after the saw has cut that group.
RunPosition PositionAfterCut(const std::filesystem::path& pattern, const CuttingJob& job,
                             int groupCut);
// Written beside the file, then renamed over it: a kill leaves the old position or the new.
bool WriteRunPosition(const std::filesystem::path& file, const RunPosition& position);
// None when the file is missing or is no position.
std::optional<RunPosition> ReadRunPosition(const std::filesystem::path& file);
// The position an earlier start left, when this start could have kept it up to date: one in a
// folder the station cannot write may be stale.
std::optional<RunPosition> ReadKeptRunPosition(const std::filesystem::path& file);
// The file removed when it keeps the position of that pattern or of a pattern in that plan
// folder.
void ForgetRunPosition(const std::filesystem::path& file, const std::filesystem::path& pattern);
// A position file that could not be written no longer says where the run stands: removed, or
// emptied where the folder takes no change.
void RemoveStaleRunPosition(const std::filesystem::path& file);

// The group the saw goes on with; none when the position is not one of the job's loads (another
// sheet count, other groups, numbers out of the job's range, or the load counted off). With
// labels owed for the load's last group, the group after it (past the load).
std::optional<int> NextGroupToCut(const RunPosition& position, const CuttingJob& job);
// The job's run set to go on where the position says; false, the job unchanged, when it cannot.
bool ResumeRun(const RunPosition& position, CuttingJob& job);

// Where the last run stopped, for the operator and the event log.
std::string InterruptedRunText(const RunPosition& position, const CuttingJob& job,
                               const std::string& patternName);

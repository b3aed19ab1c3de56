#pragma once
// Checks nested sheets from their board records alone, without the nesting code: the tree, where
// every board lies, the cut entries that free each child and the kerf between parts.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kerfpilot/pattern/nestingjob.h"
#include "kerfpilot/pattern/patternboard.h"

// A pending board as the console or the list makes it.
PendingBoard MakePendingBoard(double length, double width, int quantity,
                              const std::string& name = "");

// One line per fault found; empty when the layout is sound.
std::vector<std::string> CheckNestedSheet(const std::vector<PatternBoard>& boards, double kerf);

// A part's size in whole tenths of a millimetre, cut down, length first.
using PartSize = std::pair<std::int64_t, std::int64_t>;
PartSize SizeInTenths(double length, double width);

// What nesting a whole pending list sheet after sheet gave.
struct NestingTally {
    int Layouts = 0;
    std::int64_t Sheets = 0;      // layouts times their repeat counts
    double UtilisationSum = 0.0;  // over the sheets
    double NestingSeconds = 0.0;  // spent in the runs alone, without the checks
    RunResult LastResult = RunResult::NothingPending;
    std::map<PartSize, std::int64_t> Parts;  // parts cut on all sheets, by size
    std::vector<std::string> Faults;         // of every layout, and a run that never ends
};

// Runs OPT or EOPT on the job until nothing is pending or nothing more can be placed, checking
// each layout with CheckNestedSheet.
NestingTally NestEverything(NestingJob& job, RunKind kind);

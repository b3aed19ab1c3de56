#pragma once
// The cutting job of one pattern: its cutting groups (one cutting program of the saw each), which
// groups a run covers, the kerf, the sheet counts and the label texts of every group.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/pattern/patternboard.h"

// Which cut lines a group cuts.
enum CutDirection : std::int32_t {
    kMainCutsAcrossWidth = 0,   // width cuts, spaced along the board's width
    kMainCutsAcrossLength = 1,  // length cuts, spaced along the board's length
};

// Whether a group carries cuts of the other direction, and from which kind of board.
enum GroupCombination : std::int32_t {
    kNoSideCuts = 0,
    kSideCutsWidthBoard = 1,   // a width-cut board's length cuts, or an ordinary board's 2nd group
    kSideCutsLengthBoard = 2,  // a combined board that takes length cuts only
};

// One cutting program: a board seen from the direction in which its cut lines are spaced.
struct CuttingGroup {
    std::int32_t boardIndex = 0;  // in the board order the job was built in
    std::int32_t direction = kMainCutsAcrossWidth;
    double feedLength = 0.0;  // the board across the main cut lines
    double cutLength = 0.0;   // the board along the main cut lines
    double thickness = 20.0;
    double remnant = 0.0;  // the trim instead when the job was built remnant-first
    double usableCutLength = 0.0;
    double trim = 0.0;  // the first cut; the remnant instead when built remnant-first
    double feedPosition = 0.0;
    double cutPosition = 0.0;
    std::array<CutItem, kMaxCutEntries> mainCuts{};
    std::array<CutItem, kMaxCutEntries> sideCuts{};  // drawn by the scene, never sent to the PLC
    std::int32_t mainCutCount = 0;
    std::int32_t sideCutCount = 0;
    std::int32_t combination = kNoSideCuts;
};

// One REAL of the group block in the PLC's V memory.
struct PlcRealValue {
    int Address;  // VD byte address
    float Value;
    bool operator==(const PlcRealValue&) const = default;
};

constexpr int kPlcMainCuts = 10;  // only the first ten main cuts reach the PLC
constexpr double kPlcMinDistance = 0.01;

// The group block in the order the download writes it: VD500, VD504, VD508, VD476, VD552, then
// VD512 + 4i and VD556 + 4i for each of the first ten main cuts.
std::vector<PlcRealValue> GroupPlcValues(const CuttingGroup& group, double kerf);

class CuttingJob {
public:
    explicit CuttingJob(double defaultKerf = StationDefaults().BladeThickness);

    // The group at the index; none when the index names no group.
    const CuttingGroup* GroupAt(int index) const;
    const CuttingGroup* GetCurrentGroup() const { return GroupAt(currentGroup); }
    // Whether the download has a current group to send.
    int IsValid() const { return GetCurrentGroup() != nullptr ? 1 : 0; }
    int SetArmed(int value);
    int IsArmed() const { return armed; }
    // "001", "002", ... per name: how often the name has been asked for.
    std::string NextSequenceSuffix(const std::string& name);

    std::int32_t ready = 0;  // 1 while the groups of a pattern are built
    double sheetLength = 0.0;
    double sheetWidth = 0.0;
    double thickness = 0.0;
    std::vector<CuttingGroup> groups;
    std::int32_t armed = 0;  // the download handshake's armed flag
    std::int32_t groupCount = 0;
    std::int32_t currentGroup = 0;
    std::int32_t startGroup = 0;
    std::int32_t continuousCount = 0;  // the run covers startGroup .. startGroup + continuousCount
    double kerf;                       // added to every push distance
    std::int32_t totalSheets = 1;
    std::int32_t remainingSheets = 1;
    std::int32_t sheetsPerLoad = 1;
    std::vector<std::string> codeTexts;  // per group: "CODE:" and the codes of its parts
    std::vector<std::string> sizeTexts;  // per group: "SIZE:" and the sizes of its parts
    std::vector<std::string> sequenceNames;
    std::vector<std::int32_t> sequenceCounts;
    std::vector<std::int32_t> sheetLayers;  // per sheet: the label layer of its parts
};

// Whether both jobs are built and send the PLC the same groups.
bool SameGroupsForPlc(const CuttingJob& a, const CuttingJob& b);
// Where a run stands: its groups, the group to send next and the sheets of a load.
void KeepRunPosition(const CuttingJob& from, CuttingJob& to);

// A pattern whose sheets are all cut has nothing to run: the cutting and simulation screens refuse
// it before anything goes to the PLC or into a label file.
inline constexpr const char* kNoSheetsLeftText = "该图案已无剩余板材，不能加工！";

// The sheets of the current load, first included, end excluded.
struct LoadSheets {
    int First = 0;
    int End = 0;
};

// first = total - remaining sheets, end = first + sheets per load, cut short at the total and at
// the sheets that have a label layer.
LoadSheets CurrentLoadSheets(const CuttingJob& job);

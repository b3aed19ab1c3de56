#pragma once
// Building the cutting groups of a pattern into a cutting job. One algorithm serves the cutting
// screen, the simulation screen, the document and the CSV export; they differ only in options.

#include <cstdint>
#include <span>

#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/pattern/layerrecord.h"
#include "kerfpilot/pattern/patternboard.h"

class PatternModel;

// What a build reads of a pattern, whether it lives in a model or was read from a file. The
// boards and layers must outlive the build.
struct CuttingSource {
    double SheetLength = 0.0;
    double SheetWidth = 0.0;
    double Thickness = 0.0;
    double Kerf = 0.0;
    std::int32_t PlannedCount = 0;
    std::int32_t RemainingCount = 0;
    std::span<const PatternBoard> Boards;
    std::span<const LayerRecord> Layers;
};

CuttingSource SourceOf(const PatternModel& pattern);

struct GroupBuildOptions {
    bool RemnantFirst = false;  // "余料在前": the remnant is cut off first, the trim last
    // totalSheets := planned quantity; remainingSheets and sheetsPerLoad := remaining quantity.
    bool TakeSheetCounts = true;
    // A pattern without boards returns 0 and leaves the job as it was.
    bool NeedsBoards = true;
    // "先出先裁": every board's children directly after it, the one stored last first.
    bool FirstOutFirstCut = false;
    // Neighbouring main cuts of one distance become one cut with the summed count.
    bool MergeEqualCuts = true;
};

GroupBuildOptions CuttingScreenBuild(bool remnantFirst);
GroupBuildOptions SimulationScreenBuild(bool remnantFirst);
GroupBuildOptions DocumentBuild(bool remnantFirst, bool firstOutFirstCut);
// The CSV table lists the cuts as the pattern holds them, without merging.
GroupBuildOptions CsvExportBuild(bool firstOutFirstCut);

// Fills the job's groups, label texts and sheet-to-layer list from the pattern; 1 when at least
// one group was built, else 0 (ready 0, texts and lists empty). The pattern is not changed.
int BuildCuttingGroups(const CuttingSource& pattern, CuttingJob& job,
                       const GroupBuildOptions& options);

// The boards depth-first from board 0: each board's children follow it directly, the one
// stored last first, with parent indexes renumbered to the new positions. Boards that cannot be
// reached from board 0 are left out.
std::vector<PatternBoard> FirstOutFirstCutOrder(std::span<const PatternBoard> boards);

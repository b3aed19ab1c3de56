/*
 * Copies the document's pattern field by field into the simulation's copy, reordering the boards
 * first when first-out-first-cut is asked.
 */
#include "kerfpilot/cutting/simulationpattern.h"

#include "kerfpilot/cutting/cuttinggroups.h"

void CopyPatternForSimulation(const PatternModel& from, PatternModel& to, bool firstOutFirstCut) {
    to.Kerf = from.Kerf;
    to.Boards = firstOutFirstCut ? FirstOutFirstCutOrder(from.Boards) : from.Boards;
    // The count is taken from the copied list, so it matches what the reordering returned.
    to.BoardCount = static_cast<std::int32_t>(to.Boards.size());
    to.SheetLength = from.SheetLength;
    to.SheetWidth = from.SheetWidth;
    to.Material = from.Material;
    to.KeepGrain = from.KeepGrain;
    to.Modified = from.Modified;
    to.Thickness = from.Thickness;
    to.PlannedCount = from.PlannedCount;
    to.RemainingCount = from.RemainingCount;
    to.LayerCount = from.LayerCount;
    to.Layers = from.Layers;
}

#pragma once
// The simulation screen's own copy of the open pattern, and the plan and pattern names of its
// file. The screen cuts and labels from the copy, so that a run never changes the document's
// pattern.

#include <filesystem>
#include <string>

#include "kerfpilot/pattern/patternmodel.h"

// Boards (in first-out-first-cut order when asked), sheet values, counts and layers of the
// document's pattern into the copy; the copy's undo history stays its own.
void CopyPatternForSimulation(const PatternModel& from, PatternModel& to, bool firstOutFirstCut);

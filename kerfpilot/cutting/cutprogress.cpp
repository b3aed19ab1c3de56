/*
 * These members reset CutProgress for a new run, a new load or a new group; every load clears the
 * four board counts, and a simulated load then sets the lift count.
 */
#include "kerfpilot/cutting/cutprogress.h"

#include "kerfpilot/cutting/cuttingjob.h"

void CutProgress::Reset() {
    groupBoard = -1;
    itemIndex = -1;
    currentGroup = 0;
    startGroup = 0;
    continuousCount = 0;
    groupCount = 0;
    repeatIndex = 0;
    cutDone = 0;
    motion = 0;
    firstLoad = 0;
    ClearBoardCounts();
}

void CutProgress::SetBoardSizes(double length, double width, double thickness) {
    boardLength = length;
    boardWidth = width;
    boardThickness = thickness;
}

void CutProgress::BeginLoad() {
    ClearBoardCounts();
}

void CutProgress::BeginSimulatedLoad(int liftBoardCount) {
    ClearBoardCounts();
    liftBoards = liftBoardCount;
}

void CutProgress::BeginGroup(const CuttingJob& job, int group) {
    const CuttingGroup* cut = job.GroupAt(group);
    currentGroup = group;
    // A group index that the job does not hold gives -1, the same as no group.
    groupBoard = cut ? cut->boardIndex : -1;
    itemIndex = -1;
    repeatIndex = -1;
    cutDone = 0;
    motion = 0;
}

void CutProgress::ClearBoardCounts() {
    liftBoards = 0;
    pushedBoards = 0;
    tableBoards = 0;
    workpieceBoards = 0;
}

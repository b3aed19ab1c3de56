#pragma once
// The PLC program's side of the group download, as the simulated S7-200 runs it: a set M30.0
// hands it a group block, which it takes (M30.0 cleared, VW10 := 1 busy, M30.4 while the boards
// lie on the table) and cuts one stroke at a time, counting the repeat counts at VD556 + 4i down
// (M8.2 during a stroke, M8.3 after it, M11.5 refusing skips from the last stroke on), moving the
// clamp VD460 by the cut distances and the saw carriage VD400 with each stroke. Then it asks for
// the group's labels (M14.1), shows VW10 = 0 for one update and asks for the next group with
// VW10 := 2, VW18 moved on to it (after VW16 + VW20 back to VW16). A block that arrives while a
// group is in hand replaces it: the operator skipped that group.

#include <map>
#include <vector>

namespace opc {

class SimulatedPlc;

// The REALs of the group block, by VD address, as the PLC took them.
using GroupBlock = std::map<int, float>;

// What the program keeps beside the PLC's memory.
class SimulatedCutting {
public:
    // Updates one stroke takes; 0 cuts a whole group in the update that takes it.
    void SetUpdatesPerStroke(int updates) { updatesPerStroke_ = updates < 0 ? 0 : updates; }
    int UpdatesPerStroke() const { return updatesPerStroke_; }
    // Once the program has taken that many groups in all, the group in hand gets no stroke until
    // ReleaseStrokes: a test holds the saw at the moment it needs. 0 holds nothing.
    void HoldStrokesOfGroup(int groupsTaken) { holdAtGroup_ = groupsTaken; }
    void ReleaseStrokes() { holdAtGroup_ = 0; }

    // One update of the program; every block it takes is added to taken.
    void Step(SimulatedPlc& plc, std::vector<GroupBlock>& taken);
    // The PLC restarted: a stroke under way is made again, and VW10 = 0 is shown for an update
    // before the program asks.
    void Restart();
    // The PLC's memory was lost: the program starts as new, its count of groups cut kept.
    void ColdRestart();
    // The groups cut to their last stroke, their labels asked for.
    int FinishedGroups() const { return finishedGroups_; }

private:
    void TakeGroup(SimulatedPlc& plc, std::vector<GroupBlock>& taken);
    void CutStroke(SimulatedPlc& plc);
    void CutWholeGroup(SimulatedPlc& plc);
    bool StrokesHeld() const { return holdAtGroup_ > 0 && groupsTaken_ >= holdAtGroup_; }
    void FinishGroup(SimulatedPlc& plc);
    void AskForNextGroup(SimulatedPlc& plc);

    int updatesPerStroke_ = 0;
    int strokeUpdate_ = 0;        // updates of the stroke in hand made so far
    bool finishedGroup_ = false;  // VW10 = 0 after a group: asking moves VW18 on
    bool readyShown_ = false;     // VW10 = 0 has gone out with an update
    int finishedGroups_ = 0;
    int groupsTaken_ = 0;
    int holdAtGroup_ = 0;
};

}  // namespace opc

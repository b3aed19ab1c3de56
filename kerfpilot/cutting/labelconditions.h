#pragma once
// What a run's label output leaves on the fault line, raised and cleared by the run that printed:
// labels that did not come out stand there until its next labels come out; labels a stopped queue
// holds stand there until the scheduler shows their jobs ended, or until later labels come out
// of the queue without waiting. The cutting run and the simulation say them alike, each under a
// key of its own, so that neither clears what the other raised.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kerfpilot/base/stationstatus.h"
#include "platform/printer/defaultprinter.h"

inline constexpr const char* kLabelsNotWrittenNotice = "标签打印失败，标签文件未能写入";
inline constexpr const char* kLabelsNotPrintedNotice = "标签打印失败，标签未能打印";
// The simulation's key for its label conditions; the cutting run's is the empty one.
inline constexpr const char* kSimulationLabelsKey = "simulation";

class LabelConditions {
public:
    explicit LabelConditions(StationStatus& status, std::string owner = {})
        : status_(status), owner_(std::move(owner)) {}

    // Labels of the print mode that did not come out.
    void ShowOwed(std::int32_t printMode);
    // Labels came out: the failure before them is over.
    void ClearOwed();
    // A stopped queue holds labels, or no longer does.
    void ShowHeld(bool held);

    // A load's labels as PrintLoadLabels gave them, printed in jobs of that title.
    void Printed(int printed, std::int32_t printMode, const std::string& jobTitle);
    // The titles of the loads whose jobs a stopped queue holds; none: nothing to watch.
    const std::vector<std::string>& HeldLoads() const { return held_; }
    // The jobs the scheduler keeps: a held load whose jobs have all ended is no longer held, and
    // with the last one the line goes. Gives how many of their labels ended without printing
    // (cancelled): they did not come out, which stands on the line until the next labels do.
    int Settle(const std::vector<printer::PrintJob>& jobs);

private:
    StationStatus& status_;
    std::string owner_;
    std::vector<std::string> held_;
};

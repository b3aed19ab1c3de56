#pragma once
// The site's choice whether the station starts its PLC link: ini/plclink.txt under the program
// folder holding 1 starts it once the main frame is shown. 0, anything else or no file leaves
// the link unstarted, as the station ships.

#include <filesystem>

bool PlcLinkWanted(const std::filesystem::path& appFolder);

// How many updates of the simulated S7-200 one stroke of the saw takes, from
// ini/plcstroke.txt: a whole number from 0 (each group cut at once) to 1200 (a minute a
// stroke). No file, or anything else in it, gives kDefaultStrokeUpdates.
inline constexpr int kDefaultStrokeUpdates = 4;
inline constexpr int kMaxStrokeUpdates = 1200;
int SimulatedStrokeUpdates(const std::filesystem::path& appFolder);

#pragma once
// The site's choice whether the station starts its PLC link: ini/plclink.txt under the program
// folder holding 1 starts it once the main frame is shown. 0, anything else or no file leaves
// the link unstarted, as the station ships.

#include <filesystem>

bool PlcLinkWanted(const std::filesystem::path& appFolder);

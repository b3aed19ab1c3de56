#include "kerfpilot/base/plclinksetting.h"

#include "kerfpilot/base/settingsfiles.h"

bool PlcLinkWanted(const std::filesystem::path& appFolder) {
    const auto lines = ReadNonEmptyLines(appFolder / "ini" / "plclink.txt");
    return lines && !lines->empty() && lines->front() == "1";
}

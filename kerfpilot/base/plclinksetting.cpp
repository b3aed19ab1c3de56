/*
 * Reads two site choices from small text files under ini, each from its first non-empty trimmed
 * line; a missing or refused file gives the shipped default.
 */
#include "kerfpilot/base/plclinksetting.h"

#include <charconv>

#include "kerfpilot/base/settingsfiles.h"

bool PlcLinkWanted(const std::filesystem::path& appFolder) {
    const auto lines = ReadNonEmptyLines(appFolder / "ini" / "plclink.txt");
    return lines && !lines->empty() && lines->front() == "1";
}

int SimulatedStrokeUpdates(const std::filesystem::path& appFolder) {
    const auto lines = ReadNonEmptyLines(appFolder / "ini" / "plcstroke.txt");
    if (!lines || lines->empty()) {
        return kDefaultStrokeUpdates;
    }
    const std::string& line = lines->front();
    int updates = -1;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), updates);
    // The whole line must be the number, so "12x", "-3" and "1201" all give the default.
    const bool whole = error == std::errc() && end == line.data() + line.size();
    return whole && updates >= 0 && updates <= kMaxStrokeUpdates ? updates : kDefaultStrokeUpdates;
}

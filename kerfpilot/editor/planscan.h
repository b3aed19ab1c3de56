#pragma once
// The plans and their patterns as the plan tree shows them: every folder under the data root is a
// plan, every pattern file in it a pattern, coloured by how far its sheets have been cut.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kerfpilot/pattern/patternfile.h"

// Text colours of pattern items, as COLORREF values (0x00BBGGRR).
constexpr std::uint32_t kPatternNoSheets = 0x808080;   // grey: no planned sheets
constexpr std::uint32_t kPatternAllCut = 0x0000FF;     // red: every sheet cut
constexpr std::uint32_t kPatternNoneCut = 0x000000;    // black: no sheet cut yet
constexpr std::uint32_t kPatternPartlyCut = 0xFF0000;  // blue

std::uint32_t PatternItemColour(const PatternCounts& counts);

struct PlanEntry {
    std::string Name;  // the folder's name
    std::filesystem::path Folder;
    std::vector<PatternFileEntry> Patterns;
};

// The plans under the data root and their patterns, each in name order without case. A missing
// root gives none; nothing is created.
std::vector<PlanEntry> ScanPlans(const std::filesystem::path& dataRoot);

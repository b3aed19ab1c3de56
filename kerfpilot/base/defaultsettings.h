#pragma once
// The start-up settings of the station: the blade thickness from ini/init.dat and the nine limits
// and defaults from ini/limit.txt (or its copy ini/limit.bak). One process-wide set, read once at
// start-up; the pattern settings and the default board size change it at run time.

#include <cstdint>
#include <filesystem>
#include <vector>

struct DefaultSettings {
    std::int32_t MaxBoardSize = 3300;
    std::int32_t MinBoardSize = 200;
    std::int32_t StackHeight = 90;  // mm of one load
    std::int32_t ClampRetreatMin = -160;
    std::int32_t ClampRetreatMax = 3600;
    std::int32_t HomeOffsetMin = -500;
    std::int32_t HomeOffsetMax = 1000;
    float DefaultBoardLength = 2440.0f;  // mm
    float DefaultBoardWidth = 1420.0f;   // mm
    float BladeThickness = 4.8f;         // mm, the kerf of new patterns and nesting runs

    // BladeThickness from ini/init.dat under the folder; a missing or short file keeps it.
    void ReadBladeThickness(const std::filesystem::path& appFolder);
    // Writes BladeThickness to ini/init.dat under the folder; false when it cannot be saved.
    bool SaveBladeThickness(const std::filesystem::path& appFolder) const;
    // The nine limits from ini/limit.txt; when that file lacks its 18th line, from ini/limit.bak,
    // and a complete limit.bak is copied back over limit.txt. A value that is not a finite
    // number within its field keeps its default.
    void ReadLimits(const std::filesystem::path& appFolder);
    // At exit: rewrites the board length and width lines of a complete ini/limit.txt, every
    // other line byte for byte, and copies it over ini/limit.bak when all its values are good
    // numbers; a file without exactly 18 non-empty lines stays untouched. Gives the files that
    // could not be written.
    std::vector<std::filesystem::path> SaveLimits(const std::filesystem::path& appFolder) const;
};

// The process-wide settings.
DefaultSettings& StationDefaults();

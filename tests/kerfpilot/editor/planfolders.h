#pragma once
// A test's own data root with plan folders and pattern files made from small models.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kerfpilot/pattern/patternfile.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

class PlanFolders : public ::testing::Test {
protected:
    // The bytes of a pattern file: a sheet of the given length with one width cut, the counts.
    std::string PatternBytes(std::int32_t planned, std::int32_t remaining, double length = 2440.0) {
        PatternModel model(defaults_);
        model.Init(length, 1220.0, 4.8, 18.0, 0, "MDF", 1, 1);
        model.AddCutLines(600.0, WidthCut, 1);
        model.PlannedCount = planned;
        model.RemainingCount = remaining;
        return EncodePatternFile(model);
    }

    std::filesystem::path Write(const std::string& relative, const std::string& bytes) {
        return folder_.WriteFile(std::filesystem::path("NCData") / relative, bytes);
    }

    std::filesystem::path Root() const { return folder_.Path() / "NCData"; }

    TempAppFolder folder_;
    ScopedTemporaryFolder temporary_{folder_.Path() / "tmp"};
    DefaultSettings defaults_;
};

#pragma once
// A test's own program folder with its own temporary folder, so that the undo store of one test
// program never meets another's, and the shipped start-up settings.

#include <gtest/gtest.h>

#include "kerfpilot/pattern/patternmodel.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

class PatternTest : public ::testing::Test {
protected:
    // A new 2440 x 1420 pattern with kerf 4.8 in the given model.
    static void NewSheet(PatternModel& model) {
        model.Init(2440.0, 1420.0, 4.8, 18.0, 0, "MDF", 1, 1);
    }

    TempAppFolder folder_;
    ScopedTemporaryFolder temporary_{folder_.Path() / "tmp"};
    DefaultSettings defaults_;
};

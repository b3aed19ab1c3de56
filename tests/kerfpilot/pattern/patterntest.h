#pragma once
// A test's own program folder with its own temporary folder, so that the undo store of one test
// program never meets another's, and the shipped start-up settings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "kerfpilot/pattern/patternmodel.h"
#include "tests/support/tempappfolder.h"

class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::filesystem::path& folder) {
        if (const char* previous = std::getenv("TMPDIR"))
            previous_ = previous;
        std::filesystem::create_directories(folder);
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (previous_)
            setenv("TMPDIR", previous_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

private:
    std::optional<std::string> previous_;
};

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

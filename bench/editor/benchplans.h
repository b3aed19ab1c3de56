#pragma once
// Data roots for the plan benchmarks: one plan of 200 real pattern files of 100 boards each, and
// 20 such plans, made once in a temporary folder and removed at exit.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/bytecodec.h"

namespace bench_plans {

namespace fs = std::filesystem;

constexpr int kPatternsPerPlan = 200;

// A sheet cut into 98 strips and a remnant: 100 boards.
inline std::string HundredBoardPattern() {
    static DefaultSettings defaults;
    PatternModel model(defaults);
    model.Init(2440.0, 1420.0, 4.8, 18.0, 0, "MDF", 1, 1);
    model.AddCutLines(5.0, WidthCut, 98);
    model.SplitBoards();
    std::string bytes = EncodePatternFile(model);
    if (text::Uint32At(bytes, 48) != 100) {
        std::abort();
    }
    return bytes;
}

// Data roots with one and with twenty plans, removed at exit.
class BenchData {
public:
    BenchData() {
        std::string pattern = (fs::temp_directory_path() / "kp-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        setenv("TMPDIR", pattern.c_str(), 1);  // the model's undo store goes here too
        const std::string bytes = HundredBoardPattern();
        for (int plan = 0; plan < 20; ++plan) {
            const fs::path folder = TwentyPlans() / ("计划" + std::to_string(plan));
            fs::create_directories(folder);
            for (int i = 0; i < kPatternsPerPlan; ++i) {
                std::ofstream(folder / ("P" + std::to_string(i) + ".ncp"), std::ios::binary)
                    << bytes;
            }
        }
        fs::create_directories(OnePlan());
        fs::create_directory_symlink(TwentyPlans() / "计划0", OnePlan() / "计划0");
    }
    ~BenchData() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    fs::path OnePlan() const { return path_ / "one"; }
    fs::path TwentyPlans() const { return path_ / "twenty"; }

private:
    fs::path path_;
};

inline const BenchData& Data() {
    static const BenchData data;
    return data;
}

}  // namespace bench_plans

// The pattern file, then the cutting groups and the label rows of what it holds. Rules: a file
// that opens encodes to bytes that open again and encode to the same bytes; every PLC value of
// every group is finite; a refused file is left as it was.

#include <cmath>

#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/loadlabels.h"
#include "kerfpilot/pattern/patternfile.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

void CheckGroups(const PatternFileContent& content, const GroupBuildOptions& options) {
    const CuttingSource source{content.SheetLength, content.SheetWidth,   content.Thickness,
                               content.Kerf,        content.PlannedCount, content.RemainingCount,
                               content.Boards,      content.Layers};
    CuttingJob job(content.Kerf);
    if (BuildCuttingGroups(source, job, options) == 0) {
        return;
    }
    for (const CuttingGroup& group : job.groups) {
        for (const PlcRealValue& value : GroupPlcValues(group, job.kerf)) {
            Require(std::isfinite(value.Value), "every PLC value of a group is finite");
        }
    }
    // The label rows of the first group's load, written as the label text file.
    PrintSettings settings;
    settings.PrintMode = PrintSettings::kLabelTextFiles;
    const CPrintTemplate layout;
    const std::vector<std::string> codes;
    const LabelOutputContext context{settings, layout, codes, 0, {}, FuzzFolder(), {}, {}};
    std::filesystem::create_directories(FuzzFolder() / "QLprint");
    PrintLoadLabels(context,
                    LoadLabelSource{LabelScreen::Simulation, job, 0, content.Layers, "PLAN", "P",
                                    content.PlannedCount, content.RemainingCount});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [input, path] = TakeInput(data, size, "PLAN/P.ncp");
    static PatternModel model;
    if (ReadPatternFile(path, model) == 0) {
        Require(ReadBytes(path) == input, "a refused pattern file is left as it was");
        return 0;
    }
    const std::string encoded = EncodePatternFile(model);
    PatternFileContent content;
    std::string error;
    Require(DecodePatternFile(encoded, content, error), "a pattern that opened encodes readably");
    Require(ReadPatternFile(WriteInput("PLAN/Q.ncp", encoded), model) == 1 &&
                EncodePatternFile(model) == encoded,
            "a pattern reads back to the same bytes");
    CheckGroups(content, DocumentBuild(false, false));
    CheckGroups(content, DocumentBuild(true, true));
    CheckGroups(content, CsvExportBuild(false));
    return 0;
}

#pragma once
// A screen's state as the machine scene reads it, set by each test. It keeps its undo store and
// program folder apart from every other test's.

#include <mutex>

#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

class SceneTestSource : public SceneSource {
public:
    bool HasDocument() const override { return hasDocument; }
    const CutProgress& Progress() const override { return progress; }
    const CuttingJob& Job() const override { return job; }
    const PatternModel* LoadedPattern() const override {
        return patternLoaded ? &pattern : nullptr;
    }
    const AxisSlots& Axes() const override { return axes; }
    bool DownloadActive() const override { return downloadActive; }
    bool FirstOutFirstCut() const override { return firstOutFirstCut; }
    std::recursive_mutex* FrameLock() const override { return &frameLock; }

    // One strip group of the given feed and cut length with these main cuts, current in a
    // ready job, and the codes of its parts.
    CuttingGroup& SetStrip(double feedLength, double cutLength, std::vector<CutItem> mainCuts,
                           std::string codeText = "CODE:") {
        CuttingGroup group;
        group.feedLength = feedLength;
        group.cutLength = cutLength;
        group.thickness = 18.0;
        for (const CutItem& cut : mainCuts) {
            group.mainCuts[group.mainCutCount++] = cut;
        }
        job.groups = {group};
        job.groupCount = 1;
        job.codeTexts = {std::move(codeText)};
        job.ready = 1;
        progress.currentGroup = 0;
        return job.groups[0];
    }

private:
    TempAppFolder folder_;
    ScopedTemporaryFolder temporary_{folder_.Path()};

public:
    bool hasDocument = true;
    CutProgress progress;
    CuttingJob job;
    PatternModel pattern;
    bool patternLoaded = true;
    AxisSlots axes;
    bool downloadActive = false;
    bool firstOutFirstCut = false;
    mutable std::recursive_mutex frameLock;
};

#pragma once
// What a screen with a machine scene lets the scene read of its state. The scene only reads.

#include <mutex>

#include "kerfpilot/cutting/cutprogress.h"
#include "kerfpilot/cutting/cuttingjob.h"

class PatternModel;

class SceneSource {
public:
    virtual ~SceneSource() = default;

    // Without a document the scene shows nothing; the other calls are made only with one.
    virtual bool HasDocument() const = 0;
    virtual const CutProgress& Progress() const = 0;
    virtual const CuttingJob& Job() const = 0;
    // The screen's own copy of the open pattern; none while it holds none.
    virtual const PatternModel* LoadedPattern() const = 0;
    virtual const AxisSlots& Axes() const = 0;
    // The document's download of cutting groups runs.
    virtual bool DownloadActive() const = 0;
    virtual bool FirstOutFirstCut() const = 0;
    // Held for a whole frame where another thread moves the run; none where only the
    // user-interface thread does.
    virtual std::recursive_mutex* FrameLock() const { return nullptr; }
};

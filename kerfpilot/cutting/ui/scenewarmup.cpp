/*
 * Draws one frame each of the automatic-cutting and simulation views into an unshown GL drawable
 * on a background thread. The frames come from a fixed sample run. The constructor picks a pixel
 * format, turns it into an attribute list and starts the thread; Wait, or the destructor, joins
 * it. Without a supported format no thread starts, and Wait does nothing.
 */
#include "kerfpilot/cutting/ui/scenewarmup.h"

#include <memory>
#include <optional>
#include <vector>

#include "kerfpilot/cutting/scenecamera.h"
#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/cutting/ui/machinescene.h"
#include "kerfpilot/cutting/ui/scenedrawing.h"
#include "platform/gl/unshowndrawing.h"

namespace {

// A strip in the saw with stacks beside it, as either screen draws one during a run.
class SampleRun : public SceneSource {
public:
    // One group with a single main cut, a 2440 by 1220 by 18 board, five boards on the lift and
    // two in the workpiece.
    SampleRun() {
        CuttingGroup group;
        group.feedLength = 600;
        group.cutLength = 2440;
        group.thickness = 18;
        group.mainCuts[group.mainCutCount++] = {0, 2, 800};
        job_.groups = {group};
        job_.groupCount = 1;
        job_.codeTexts = {"CODE:P1,P2"};
        job_.ready = 1;
        progress_.SetBoardSizes(2440, 1220, 18);
        progress_.liftBoards = 5;
        progress_.workpieceBoards = 2;
        // Axes at their initial scene positions.
        InitScenePositions(axes_);
    }
    bool HasDocument() const override { return true; }
    const CutProgress& Progress() const override { return progress_; }
    const CuttingJob& Job() const override { return job_; }
    // No pattern: a pattern model would try to take the undo store.
    const PatternModel* LoadedPattern() const override { return nullptr; }
    const AxisSlots& Axes() const override { return axes_; }
    bool DownloadActive() const override { return false; }
    bool FirstOutFirstCut() const override { return false; }

private:
    CutProgress progress_;
    CuttingJob job_;
    AxisSlots axes_;
};

// The format's GLX attribute pairs, ended by None.
std::vector<int> AttributeList(const wxGLAttributes& format) {
    std::vector<int> list;
    // GetGLAttrs gives pairs ending in 0; a null pointer gives only the final 0. Example:
    // {A,1,B,2,0} is copied as {A,1,B,2,0}.
    for (const int* pair = format.GetGLAttrs(); pair != nullptr && pair[0] != 0; pair += 2) {
        list.insert(list.end(), {pair[0], pair[1]});
    }
    list.push_back(0);
    return list;
}

struct SceneView {
    SceneScreen Kind;
    wxSize Size;
};

void DrawOnce(const std::vector<int>& format, const SceneView& view, const SceneSource& source) {
    // Each frame gets its own SceneDrawing inside the callback. It is set up, drawn and released
    // there, so every GL object it made is deleted while its context is current.
    gl::DrawUnshown(format, view.Size.x, view.Size.y, [&] {
        const SceneConstants& constants = ConstantsFor(view.Kind);
        SceneDrawing drawing(constants);
        drawing.Setup(view.Size.x, view.Size.y, true);
        drawing.ApplyShownState();
        drawing.Draw(source, SceneCamera(constants));
        drawing.Release();
    });
}

}  // namespace

SceneWarmUp::SceneWarmUp() {
    // No supported format returns before a thread is created.
    const std::optional<wxGLAttributes> format = ChooseSceneFormat(MachineSceneOptions().Supported);
    if (!format) {
        return;
    }
    // The shared pointer and the views are copied into the thread, so the sample outlives this
    // constructor.
    auto source = std::make_shared<SampleRun>();
    const std::vector<SceneView> views{
        {SceneScreen::AutomaticCutting, SceneViewRect(SceneScreen::AutomaticCutting).GetSize()},
        {SceneScreen::Simulation, SceneViewRect(SceneScreen::Simulation).GetSize()}};
    drawer_ = std::thread([format = AttributeList(*format), views, source] {
        for (const SceneView& view : views) {
            DrawOnce(format, view, *source);
        }
    });
}

SceneWarmUp::~SceneWarmUp() {
    // A joinable std::thread must not be destroyed, so the destructor waits for the drawing to
    // end.
    Wait();
}

void SceneWarmUp::Wait() {
    // Not joinable when no thread was started or it was already joined, so Wait can be called more
    // than once.
    if (drawer_.joinable()) {
        drawer_.join();
    }
}

#pragma once
// The machine scene drawn once where nothing shows it, on a thread of its own, after the
// station has started. The GL driver's first context of the scene's format and the compiling of
// the scene's shaders (a fifth of a second, more while the driver's shader cache on disk is
// still empty) are then done before the operator's first switch to a screen with the scene,
// which would otherwise hold the window for them.

#include <thread>
#include <vector>

class SceneWarmUp {
public:
    // Starts the drawing, on the toolkit's thread once the toolkit runs. Without a pixel format
    // for the scene nothing is drawn.
    SceneWarmUp();
    // Waits for the drawing.
    ~SceneWarmUp();
    SceneWarmUp(const SceneWarmUp&) = delete;
    SceneWarmUp& operator=(const SceneWarmUp&) = delete;

    void Wait();

private:
    std::thread drawer_;
};

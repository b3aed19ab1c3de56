#pragma once
// The machine scene drawn once where nothing shows it, on a thread of its own, after the
// station has started. The GL driver then compiles the scene's shaders and sets itself up for
// them (a tenth of a second or two, more while its shader cache on disk is still empty) before
// the operator's first switch to a screen with the scene, which would otherwise hold the window
// for it.

#include <thread>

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

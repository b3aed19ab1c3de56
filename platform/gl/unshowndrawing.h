#pragma once
// Drawing in GL where nothing is shown: a window of its own X connection that is never mapped,
// with a context of its own. The driver prepares and compiles for such a drawing what a shown
// window of the same pixel format needs for the same drawing, and keeps the compiled shaders in
// its caches, so that a program can have that done on a thread of its own before its first GL
// window draws.

#include <functional>
#include <vector>

namespace gl {

// Draws once on the calling thread into a window of the given size, whose pixel format is the
// first the display offers for the GLX attribute list, as a toolkit's GL window takes it. False,
// without drawing, when the display cannot be opened, offers no such format or the context
// cannot be made current. The process must have called XInitThreads when other threads use X.
bool DrawUnshown(const std::vector<int>& formatAttributes, int width, int height,
                 const std::function<void()>& draw);

}  // namespace gl

/*
 * Counts the waits in progress, nested ones included, while only user-interface events are
 * yielded, so TimersHeld is true throughout every wait.
 */
#include "platform/win/whilerepainting.h"

#include <wx/evtloop.h>

namespace win {

namespace {

int waits = 0;  // on the windows' thread only

void RepaintWindows() {
    if (wxEventLoopBase* running = wxEventLoopBase::GetActive()) {
        running->YieldFor(wxEVT_CATEGORY_UI);
    } else {
        wxEventLoop loop;
        loop.YieldFor(wxEVT_CATEGORY_UI);
    }
}

}  // namespace

void RepaintUntil(const std::function<bool()>& ended) {
    ++waits;
    while (!ended()) {
        RepaintWindows();
    }
    --waits;
}

bool TimersHeld() {
    return waits > 0;
}

}  // namespace win

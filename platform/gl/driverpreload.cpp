#include "platform/gl/driverpreload.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace gl {

DriverPreload::DriverPreload() {
    // The toolkit's connection is used on the main thread meanwhile.
    if (!XInitThreads()) {
        return;
    }
    loader_ = std::thread([this] {
        display_ = XOpenDisplay(nullptr);
        if (display_ != nullptr) {
            // Listing a screen's formats sets the screen up, which loads the driver.
            int count = 0;
            XFree(glXGetFBConfigs(display_, DefaultScreen(display_), &count));
        }
    });
}

DriverPreload::~DriverPreload() {
    Finish();
}

void DriverPreload::Finish() {
    if (loader_.joinable()) {
        loader_.join();
    }
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

}  // namespace gl

/*
 * Opens an X connection of its own and picks the first GLX frame-buffer config for the caller's
 * attribute list. It then builds a colormap, a window that is never mapped, a GLX window on it and
 * a direct context. DrawUnshown makes that context current, runs the caller's drawing once and
 * tears everything down on return; UnshownWindow is destroyed before the display handle closes the
 * connection. When a step fails, the members after it stay null and MakeCurrent reports false.
 */
#include "platform/gl/unshowndrawing.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <memory>

namespace gl {
namespace {

// Lets unique_ptr close the connection on each return path of DrawUnshown.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// The pieces a drawing needs, made one after another and taken down in reverse.
class UnshownWindow {
public:
    UnshownWindow(Display* display, const int* attributes, int width, int height)
        : display_(display) {
        int count = 0;
        GLXFBConfig* configs =
            glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
        // With no config list every member stays null, so MakeCurrent returns false.
        if (configs == nullptr) {
            return;
        }
        if (count > 0) {
            Create(configs[0], width, height);
        }
        XFree(configs);
    }
    ~UnshownWindow() {
        if (context_ != nullptr) {
            // Releases the context from this thread before destroying it. Teardown runs in the
            // reverse of Create's order and skips whatever was never made.
            glXMakeContextCurrent(display_, None, None, nullptr);
            glXDestroyContext(display_, context_);
        }
        if (glxWindow_ != 0) {
            glXDestroyWindow(display_, glxWindow_);
        }
        if (window_ != 0) {
            XDestroyWindow(display_, window_);
        }
        if (colormap_ != 0) {
            XFreeColormap(display_, colormap_);
        }
    }
    UnshownWindow(const UnshownWindow&) = delete;
    UnshownWindow& operator=(const UnshownWindow&) = delete;

    bool MakeCurrent() {
        return context_ != nullptr &&
               glXMakeContextCurrent(display_, glxWindow_, glxWindow_, context_) == True;
    }

private:
    void Create(GLXFBConfig config, int width, int height) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config);
        if (visual == nullptr) {
            return;
        }
        const Window root = RootWindow(display_, visual->screen);
        // A window whose visual may differ from the root's needs its own colormap and an explicit
        // border pixel, or X rejects it.
        colormap_ = XCreateColormap(display_, root, visual->visual, AllocNone);
        XSetWindowAttributes attributes{};
        attributes.colormap = colormap_;
        attributes.border_pixel = 0;
        window_ = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, visual->depth, InputOutput,
                                visual->visual, CWColormap | CWBorderPixel, &attributes);
        XFree(visual);
        glxWindow_ = glXCreateWindow(display_, config, window_, nullptr);
        // A direct context that shares no lists.
        context_ = glXCreateNewContext(display_, config, GLX_RGBA_TYPE, nullptr, True);
    }

    Display* display_;
    Colormap colormap_ = 0;
    Window window_ = 0;
    GLXWindow glxWindow_ = 0;
    GLXContext context_ = nullptr;
};

}  // namespace

bool DrawUnshown(const std::vector<int>& formatAttributes, int width, int height,
                 const std::function<void()>& draw) {
    // glXChooseFBConfig reads the attribute list up to its closing None.
    if (formatAttributes.empty() || formatAttributes.back() != None) {
        return false;
    }
    // A null name opens the display named by DISPLAY.
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) {
        return false;
    }
    // Declared after display, so it is destroyed first, while the connection is still open.
    UnshownWindow window(display.get(), formatAttributes.data(), width, height);
    if (!window.MakeCurrent()) {
        return false;
    }
    // Nothing is swapped or read back; true means draw ran, not that GL succeeded.
    draw();
    return true;
}

}  // namespace gl

// Time from starting the station's process until its 1024 x 768 frame is mapped on the display,
// and the same for an empty wxWidgets frame, its yardstick, in the same run.
// Run under a virtual display: xvfb-run -a -s "-screen 0 1024x768x24" bench/startup_bench

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

// The process environment, handed to posix_spawn so that each spawned program inherits HOME as
// ProgramFolder set it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program runs from a folder of its own, so that its logs and lock stay out of the build.
class ProgramFolder {
public:
    ProgramFolder() {
        // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so afterwards pattern
        // holds the name of the created folder.
        std::string pattern = (fs::temp_directory_path() / "kp-startup-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a program folder");
        }
        path_ = pattern;
        fs::copy_file(KP_STATION_PROGRAM, path_ / "Kerfpilot");
        fs::copy_file(KP_EMPTY_FRAME_PROGRAM, path_ / "EmptyFrame");
        // This changes HOME for the whole benchmark process and for every child spawned later;
        // removing the folder does not restore it.
        setenv("HOME", path_.c_str(), 1);
    }
    ~ProgramFolder() {
        std::error_code error;
        // The error_code overload reports failures instead of throwing them out of the destructor.
        fs::remove_all(path_, error);
    }
    fs::path Program(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// True when any top-level child of the root window is viewable and exactly 1024 x 768; a window of
// that size from any program counts.
bool FrameMapped(Display* display) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) {
        return false;
    }
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        found = XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width == 1024 &&
                attributes.height == 768;
    }
    XFree(children);
    return found;
}

// Polls every 500 microseconds, with no time limit.
void WaitUntil(Display* display, bool mapped) {
    while (FrameMapped(display) != mapped) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Times each launch of the named program copied into a fresh folder; one display connection serves
// the whole run.
void TimeToFrameShown(benchmark::State& state, const char* name) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    ProgramFolder folder;
    const std::string program = folder.Program(name).string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    for (auto _ : state) {
        // Waits for the previous iteration's frame to go away, else the next launch would be timed
        // as shown at once.
        WaitUntil(display, false);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("the program did not start");
            break;
        }
        WaitUntil(display, true);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // With UseManualTime only this span is reported, not the killing, reaping or waiting for
        // the unmap.
        state.SetIterationTime(elapsed.count());
        kill(pid, SIGTERM);
        // Reaps the child so that no zombie is left before the next launch.
        waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(display);
}

void BM_StartupToFrameShown(benchmark::State& state) {
    TimeToFrameShown(state, "Kerfpilot");
}
BENCHMARK(BM_StartupToFrameShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EmptyFrameToShown(benchmark::State& state) {
    TimeToFrameShown(state, "EmptyFrame");
}
BENCHMARK(BM_EmptyFrameToShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

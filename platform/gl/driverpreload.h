#pragma once
// Mesa's drivers take about a tenth of a second to load (the software one brings LLVM). A
// program that opens a GL window during its start-up loads the driver on a thread and an X
// connection of its own while the toolkit starts, so that the window's format is chosen without
// that wait. The driver stays loaded for the process; the connection closes in `Finish`.

#include <thread>

struct _XDisplay;

namespace gl {

class DriverPreload {
public:
    // Must come before any other X call of the process.
    DriverPreload();
    ~DriverPreload();
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

    // Waits for the load and closes its connection; later calls do nothing.
    void Finish();

private:
    _XDisplay* display_ = nullptr;
    std::thread loader_;
};

}  // namespace gl

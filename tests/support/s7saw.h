#pragma once
// The simulated PLC of S7200Sim served over S7 on a free port of 127.0.0.1 in this process, the
// station's server of a real S7-200 registered to reach it, and the message loop that delivers
// its data changes: a station whose app folder names this PLC cuts over the S7 link.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/opc/comruntime.h"
#include "platform/opc/s7server.h"
#include "s7200sim/s7simulatorserver.h"
#include "tests/support/garblingproxy.h"
#include "tests/support/s7testplc.h"

namespace s7test {

// The station's server of a real S7-200 registered to reach the PLC on that port of 127.0.0.1,
// and the message loop that delivers its data changes.
class StationLinkOverS7 {
public:
    explicit StationLinkOverS7(std::uint16_t port);
    TestLoop& Loop() { return loop_; }
    // Requests the PLC answered the link.
    std::uint64_t Requests() const { return server_.LinkRequests(); }

private:
    TestLoop loop_;
    opc::S7200Server server_;
    opc::ServerRegistration registration_;
};

class SawOverS7 {
public:
    // Scanning at that period, a stroke of the saw taking that many scans; the station reaches it
    // through a line garbled that way when one is given (LateBy: a PLC slow to answer).
    SawOverS7(std::chrono::milliseconds scanPeriod, int scansPerStroke,
              std::optional<Garbling> line = std::nullopt);

    bool Serving() const { return serving_; }
    // Makes the app folder's ini/opcprefix.txt name this PLC.
    static void NameIn(const std::filesystem::path& appFolder);

    S7SimulatorServer& Plc() { return plc_; }
    TestLoop& Loop() { return link_.Loop(); }
    std::uint64_t LinkRequests() const { return link_.Requests(); }
    std::size_t TakenGroups();

private:
    const std::uint16_t port_ = FreePort();
    S7SimulatorServer plc_;
    std::unique_ptr<GarblingProxy> line_;
    StationLinkOverS7 link_;
    bool serving_ = false;
};

}  // namespace s7test

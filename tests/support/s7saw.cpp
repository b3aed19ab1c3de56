/*
 * Builds a simulated saw PLC on a free port, puts an optional garbling proxy in front of it, and
 * points the station's S7 link and its message loop at whichever of the two the station should
 * reach.
 */
#include "tests/support/s7saw.h"

#include <fstream>

namespace s7test {
namespace {

S7SimulatorServer::Options PlcOn(std::uint16_t port, std::chrono::milliseconds scanPeriod,
                                 int scansPerStroke) {
    S7SimulatorServer::Options options;
    options.Port = port;
    options.ScanPeriod = scanPeriod;
    options.UpdatesPerStroke = scansPerStroke;
    return options;
}

opc::S7LinkOptions LinkTo(std::uint16_t port) {
    opc::S7LinkOptions options;
    options.Port = port;
    return options;
}

}  // namespace

// Members are built in declaration order: the loop first, then the server, then its registration.
StationLinkOverS7::StationLinkOverS7(std::uint16_t port)
    : server_(LinkTo(port)), registration_(server_.Register()) {}

// port_ is declared first, so FreePort has run before plc_ is built on it; Serving holds when
// Start returns zero.
SawOverS7::SawOverS7(std::chrono::milliseconds scanPeriod, int scansPerStroke,
                     std::optional<Garbling> line)
    : plc_(PlcOn(port_, scanPeriod, scansPerStroke)),
      line_(line ? std::make_unique<GarblingProxy>(port_, 1, *line) : nullptr),
      link_(line_ ? line_->Port() : port_) {
    serving_ = !plc_.Start();
}

void SawOverS7::NameIn(const std::filesystem::path& appFolder) {
    std::filesystem::create_directories(appFolder / "ini");
    std::ofstream(appFolder / "ini" / "opcprefix.txt") << TestPlc::ItemPrefix() << "\r\n";
}

std::size_t SawOverS7::TakenGroups() {
    std::size_t taken = 0;
    plc_.WithPlc([&](opc::SimulatedPlc& plc) { taken = plc.TakenGroups().size(); });
    return taken;
}

}  // namespace s7test

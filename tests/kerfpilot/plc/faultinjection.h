#pragma once
// A fault brought into a download run once, at a chosen point of the third group: a refused
// write, a link lost for a few updates, or a PLC restart, during the group's block, on its M30.0,
// just after it was sent, while the PLC cuts it, or while the PLC asks for the next one.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/opc/simulateds7200.h"

enum class Fault { kRefusedWrite, kLinkDrop, kRestart };
enum class Point { kDuringBlock, kOnGroupReady, kAfterSend, kWhileCutting, kWhileAsking };

struct FaultCase {
    Fault fault;
    Point point;
};

inline std::string Name(const FaultCase& c) {
    const char* faults[] = {"RefusedWrite", "LinkDrop", "Restart"};
    const char* points[] = {"DuringBlock", "OnGroupReady", "AfterSend", "WhileCutting",
                            "WhileAsking"};
    return std::string(faults[static_cast<int>(c.fault)]) + points[static_cast<int>(c.point)];
}

inline void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << Name(c);
}

// Every fault at every point where it can happen.
inline std::vector<FaultCase> AllFaultCases() {
    std::vector<FaultCase> cases;
    for (const Fault fault : {Fault::kRefusedWrite, Fault::kLinkDrop, Fault::kRestart}) {
        for (const Point point : {Point::kDuringBlock, Point::kOnGroupReady, Point::kAfterSend,
                                  Point::kWhileCutting, Point::kWhileAsking}) {
            // A refused write lands on the next write, which a sent block does not wait for.
            if (fault != Fault::kRefusedWrite || point != Point::kAfterSend) {
                cases.push_back({fault, point});
            }
        }
    }
    return cases;
}

inline std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& info) {
    return Name(info.param);
}

// The PLC must cut in strokes of more than one update for the cutting point.
class FaultInjector {
public:
    static constexpr int kOutageUpdates = 3;

    FaultInjector(opc::SimulatedS7200& plc, FaultCase faultCase) : plc_(plc), case_(faultCase) {
        if (case_.point == Point::kDuringBlock || case_.point == Point::kOnGroupReady) {
            const std::string item = case_.point == Point::kDuringBlock ? "VD512" : "M30.0";
            plc_.OnWrite([this, item](const std::string& written) {
                if (written == item && AtThirdGroup()) {
                    Inject();
                }
            });
        }
    }
    ~FaultInjector() { plc_.OnWrite(nullptr); }
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // Call before each update of the PLC.
    void BeforeUpdate() {
        const int handshake = plc_.Word(10);
        switch (case_.point) {
            case Point::kAfterSend:  // the block waits in the PLC
                if (plc_.Marker(30, 0) && AtThirdGroup()) {
                    Inject();
                }
                break;
            case Point::kWhileCutting:  // a stroke under way
                if (handshake == 1 && plc_.Marker(8, 2) && Taken() == 3 && !injected_) {
                    Inject();
                }
                break;
            case Point::kWhileAsking:  // the labels served, the request comes next
                if (handshake == 0 && !plc_.Marker(14, 1) && Taken() == 3 && !injected_) {
                    Inject();
                }
                break;
            default:
                break;
        }
    }

    bool Injected() const { return injected_; }

private:
    std::size_t Taken() const { return plc_.TakenGroups().size(); }
    bool AtThirdGroup() const { return !injected_ && Taken() == 2; }

    void Inject() {
        injected_ = true;
        switch (case_.fault) {
            case Fault::kRefusedWrite:
                if (case_.point == Point::kDuringBlock) {
                    plc_.RefuseWrites("VD512", 1);
                } else if (case_.point == Point::kOnGroupReady) {
                    plc_.RefuseWrites("M30.0", 1);
                } else {
                    plc_.FailWrites(2, opc::SimulatedS7200::WriteFault::kItemRefused);
                }
                break;
            case Fault::kLinkDrop:
                plc_.DropLinkFor(kOutageUpdates);
                break;
            case Fault::kRestart:
                plc_.Restart(kOutageUpdates);
                break;
        }
    }

    opc::SimulatedS7200& plc_;
    FaultCase case_;
    bool injected_ = false;
};

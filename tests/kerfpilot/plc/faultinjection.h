#pragma once
// A fault brought into a download run once, at a chosen point of a group (the third unless told):
// a refused write, a write taken whose answer says refused, a link lost for a few updates, a PLC
// restart, or a missed poll, during the
// group's block, on its M30.0, just after it was sent, while the PLC cuts it, as it ends the cut
// (VW10 = 0 shown for that one update), or while the PLC asks for the next one.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/opc/simulateds7200.h"

enum class Fault { kRefusedWrite, kTakenButAnsweredRefused, kLinkDrop, kRestart, kMissedPoll };
enum class Point {
    kDuringBlock,
    kOnGroupReady,
    kAfterSend,
    kWhileCutting,
    kAtGroupEnd,
    kWhileAsking
};

struct FaultCase {
    Fault fault;
    Point point;
};

inline std::string Name(const FaultCase& c) {
    const char* faults[] = {"RefusedWrite", "TakenButAnsweredRefused", "LinkDrop", "Restart",
                            "MissedPoll"};
    const char* points[] = {"DuringBlock",  "OnGroupReady", "AfterSend",
                            "WhileCutting", "AtGroupEnd",   "WhileAsking"};
    return std::string(faults[static_cast<int>(c.fault)]) + points[static_cast<int>(c.point)];
}

inline void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << Name(c);
}

// Every fault at every point where it can happen. A refused write lands on the next write, which
// a sent block does not wait for and the end of a cut brings no sooner than the cut; a false
// refusal hits the group's own writes; a missed poll loses nothing but a value shown for one
// update only.
inline std::vector<FaultCase> AllFaultCases() {
    std::vector<FaultCase> cases;
    for (const Fault fault : {Fault::kRefusedWrite, Fault::kTakenButAnsweredRefused,
                              Fault::kLinkDrop, Fault::kRestart, Fault::kMissedPoll}) {
        for (const Point point : {Point::kDuringBlock, Point::kOnGroupReady, Point::kAfterSend,
                                  Point::kWhileCutting, Point::kAtGroupEnd, Point::kWhileAsking}) {
            const bool refusedIdle = fault == Fault::kRefusedWrite &&
                                     (point == Point::kAfterSend || point == Point::kAtGroupEnd);
            const bool missedIdle = fault == Fault::kMissedPoll && point != Point::kAtGroupEnd;
            const bool answerOfNoWrite = fault == Fault::kTakenButAnsweredRefused &&
                                         point != Point::kDuringBlock &&
                                         point != Point::kOnGroupReady;
            if (!refusedIdle && !missedIdle && !answerOfNoWrite) {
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

    // group: the index of the group in the run's blocks, counted from 0.
    FaultInjector(opc::SimulatedS7200& plc, FaultCase faultCase, std::size_t group = 2)
        : plc_(plc), case_(faultCase), group_(group) {
        if (case_.point == Point::kDuringBlock || case_.point == Point::kOnGroupReady) {
            const std::string item = case_.point == Point::kDuringBlock ? "VD512" : "M30.0";
            plc_.OnWrite([this, item](const std::string& written) {
                if (written == item && BeforeTheGroup()) {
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
                if (plc_.Marker(30, 0) && BeforeTheGroup()) {
                    Inject();
                }
                break;
            case Point::kWhileCutting:  // a stroke under way
                if (handshake == 1 && plc_.Marker(8, 2) && CuttingTheGroup()) {
                    Inject();
                }
                break;
            case Point::kAtGroupEnd:  // the group's last stroke under way
                if (handshake == 1 && plc_.Marker(8, 2) && StrokesLeft() == 1 &&
                    CuttingTheGroup()) {
                    Inject();
                }
                break;
            case Point::kWhileAsking:  // the labels served, the request comes next
                if (handshake == 0 && !plc_.Marker(14, 1) && CuttingTheGroup()) {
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
    bool BeforeTheGroup() const { return !injected_ && Taken() == group_; }
    bool CuttingTheGroup() const { return !injected_ && Taken() == group_ + 1; }
    int StrokesLeft() const {
        float left = 0.0f;
        for (int cut = 0; cut < 10; ++cut) {
            left += plc_.Real(556 + 4 * cut);
        }
        return static_cast<int>(left + 0.5f);
    }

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
            case Fault::kTakenButAnsweredRefused:
                plc_.FailWrites(1, opc::SimulatedS7200::WriteFault::kAnswerRefused);
                break;
            case Fault::kLinkDrop:
                plc_.DropLinkFor(kOutageUpdates);
                break;
            case Fault::kRestart:
                plc_.Restart(kOutageUpdates);
                break;
            case Fault::kMissedPoll:
                plc_.MissUpdates(1);
                break;
        }
    }

    opc::SimulatedS7200& plc_;
    FaultCase case_;
    std::size_t group_;
    bool injected_ = false;
};

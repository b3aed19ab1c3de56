// A download run against the simulated S7-200 cutting like the saw, with faults brought in at
// several points: every group still reaches the PLC once per load, in order, with its values,
// and its labels are served once.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kerfpilot/plc/opcclient.h"
#include "tests/kerfpilot/plc/plclink.h"

namespace {

using plc_message::kGroupSent;

constexpr int kGroups = 6;

CuttingGroup NumberedGroup(int n) {
    CuttingGroup group;
    group.feedLength = 100.0 + n;
    group.cutLength = 2440.0;
    group.trim = 12.0;
    group.mainCuts[0] = {0, 2, 300.0 + n};
    group.mainCuts[1] = {0, 1, 150.0};
    group.mainCutCount = 2;
    return group;
}

enum class Fault { kRefusedWrite, kLinkDrop, kRestart };
enum class Point { kDuringBlock, kOnGroupReady, kAfterSend, kWhileCutting, kWhileAsking };

struct Case {
    Fault fault;
    Point point;
};

std::string Name(const Case& c) {
    const char* faults[] = {"refused write", "link drop", "restart"};
    const char* points[] = {"during a block", "on M30.0", "after a send", "while the PLC cuts",
                            "while it asks"};
    return std::string(faults[static_cast<int>(c.fault)]) + " " + points[static_cast<int>(c.point)];
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << Name(c);
}

class DownloadFaults : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_EQ(link.Start(), 1);
        for (int n = 0; n < kGroups; ++n) {
            link.Job.groups.push_back(NumberedGroup(n));
        }
        link.Job.groupCount = kGroups;
        link.Job.kerf = 4.0;
        link.Job.continuousCount = kGroups - 1;
        link.Plc->SetPlaysDownload(true);
        link.Plc->SetUpdatesPerStroke(2);
        link.Update();
        link.DownloadActive = 1;
        ASSERT_EQ(link.Client.FirstDownload(), 1);
    }

    // The fault, brought in once.
    void Inject() {
        injected = true;
        switch (GetParam().fault) {
            case Fault::kRefusedWrite:
                if (GetParam().point == Point::kDuringBlock) {
                    link.Plc->RefuseWrites("VD512", 1);
                } else if (GetParam().point == Point::kOnGroupReady) {
                    link.Plc->RefuseWrites("M30.0", 1);
                } else {
                    link.Plc->FailWrites(2, opc::SimulatedS7200::WriteFault::kItemRefused);
                }
                break;
            case Fault::kLinkDrop:
                link.Plc->DropLinkFor(3);
                break;
            case Fault::kRestart:
                link.Plc->Restart(3);
                break;
        }
    }

    // The third group is where it happens.
    bool AtThirdGroup() const { return !injected && link.Plc->TakenGroups().size() == 2; }

    void ArmTheFault() {
        const Point point = GetParam().point;
        if (point == Point::kDuringBlock || point == Point::kOnGroupReady) {
            const std::string item = point == Point::kDuringBlock ? "VD512" : "M30.0";
            link.Plc->OnWrite([this, item](const std::string& written) {
                if (written == item && AtThirdGroup()) {
                    Inject();
                }
            });
        } else if (point == Point::kAfterSend) {
            link.Frame.OnMessage = [this](const SentMessage& sent) {
                if (sent.Message == kGroupSent && AtThirdGroup()) {
                    Inject();
                }
            };
        }
    }

    // Before an update: a stroke under way, or the PLC about to ask.
    void InjectBeforeUpdate() {
        const Point point = GetParam().point;
        const int handshake = link.Plc->Word(10);
        if (point == Point::kWhileCutting && handshake == 1 && link.Plc->Marker(8, 2) &&
            AtThirdGroup()) {
            Inject();
        }
        if (point == Point::kWhileAsking && handshake == 0 && !link.Plc->Marker(14, 1) &&
            link.Plc->TakenGroups().size() == 3 && !injected) {
            Inject();
        }
    }

    std::vector<int> GroupsTaken() const {
        std::vector<int> numbers;
        for (const auto& block : link.Plc->TakenGroups()) {
            numbers.push_back(static_cast<int>(block.at(504)) - 100);
        }
        return numbers;
    }

    PlcLink link;
    bool injected = false;
};

TEST_P(DownloadFaults, EveryGroupReachesThePlcOncePerLoad) {
    ArmTheFault();
    const std::vector<int> run = {0, 1, 2, 3, 4, 5, 0, 1};
    for (int update = 0; update < 400 && link.Plc->TakenGroups().size() < run.size(); ++update) {
        InjectBeforeUpdate();
        link.Update();
    }
    EXPECT_TRUE(injected);
    EXPECT_EQ(GroupsTaken(), run);
    for (std::size_t i = 0; i < link.Plc->TakenGroups().size(); ++i) {
        opc::GroupBlock expected;
        for (const PlcRealValue& value : GroupPlcValues(link.Job.groups[run[i] % kGroups], 4.0)) {
            expected[value.Address] = value.Value;
        }
        auto taken = link.Plc->TakenGroups()[i];
        for (int address = 476; address <= 592; address += 4) {
            if (!expected.contains(address)) {
                taken.erase(address);  // not part of the group's values
            }
        }
        EXPECT_EQ(taken, expected) << "block " << i;
    }
    // The labels of each group cut, once; the last one taken is still under the saw.
    EXPECT_EQ(link.Labels, std::vector<int>(run.begin(), run.end() - 1));
    EXPECT_EQ(link.DownloadActive, 1);
}

INSTANTIATE_TEST_SUITE_P(, DownloadFaults,
                         ::testing::Values(Case{Fault::kRefusedWrite, Point::kDuringBlock},
                                           Case{Fault::kRefusedWrite, Point::kOnGroupReady},
                                           Case{Fault::kRefusedWrite, Point::kWhileCutting},
                                           Case{Fault::kRefusedWrite, Point::kWhileAsking},
                                           Case{Fault::kLinkDrop, Point::kDuringBlock},
                                           Case{Fault::kLinkDrop, Point::kOnGroupReady},
                                           Case{Fault::kLinkDrop, Point::kAfterSend},
                                           Case{Fault::kLinkDrop, Point::kWhileCutting},
                                           Case{Fault::kLinkDrop, Point::kWhileAsking},
                                           Case{Fault::kRestart, Point::kDuringBlock},
                                           Case{Fault::kRestart, Point::kOnGroupReady},
                                           Case{Fault::kRestart, Point::kAfterSend},
                                           Case{Fault::kRestart, Point::kWhileCutting},
                                           Case{Fault::kRestart, Point::kWhileAsking}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = Name(info.param);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "kerfpilot/plc/opcclient.h"
#include "tests/kerfpilot/plc/plclink.h"

namespace {

using plc_message::kDownloadNotice;
using plc_message::kGroupSent;
using plc_message::kGroupWrap;

// Group n is told apart by its feed length, 100 + n.
CuttingGroup NumberedGroup(int n) {
    CuttingGroup group;
    group.feedLength = 100.0 + n;
    group.cutLength = 2440.0;
    group.mainCuts[0] = {0, 2, 300.0};
    group.mainCutCount = 1;
    return group;
}

// Eight numbered groups in the link's job.
void AddGroups(PlcLink& link) {
    for (int n = 0; n < 8; ++n) {
        link.Job.groups.push_back(NumberedGroup(n));
    }
    link.Job.groupCount = 8;
    link.Job.kerf = 4.0;
}

// The run as the cutting screen starts it.
void StartRun(PlcLink& link, int start, int continuous) {
    link.Job.startGroup = start;
    link.Job.currentGroup = start;
    link.Job.continuousCount = continuous;
    link.DownloadActive = 1;
}

std::vector<std::intptr_t> SentGroups(const PlcLink& link) {
    std::vector<std::intptr_t> numbers;
    for (const auto& sent : link.Frame.Of(kGroupSent)) {
        numbers.push_back(sent.LParam);
    }
    return numbers;
}

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(link.Start(), 1);
        AddGroups(link);
    }

    void StartRun(int start, int continuous) { ::StartRun(link, start, continuous); }
    std::vector<std::intptr_t> SentGroups() const { return ::SentGroups(link); }
    // Updates until done holds, at most that many; whether it held.
    bool UpdateUntil(const std::function<bool()>& done, int most = 50) {
        for (int update = 0; update < most && !done(); ++update) {
            link.Update();
        }
        return done();
    }

    std::vector<int> GroupsThePlcTook() const {
        std::vector<int> numbers;
        for (const auto& block : link.Plc->TakenGroups()) {
            numbers.push_back(static_cast<int>(block.at(504)) - 100);
        }
        return numbers;
    }

    PlcLink link;
};

TEST_F(Download, RunsThroughTheGroupsAndWraps) {
    link.ServeLabels();
    link.Plc->SetPlaysDownload(true);
    link.Plc->Pump();
    StartRun(3, 2);
    ASSERT_EQ(link.Client.FirstDownload(), 1);
    ASSERT_TRUE(UpdateUntil([&] { return SentGroups().size() == 4; }));
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{3, 4, 5, 3}));
    // Taken as handed over: the saw has the group once the station hears it took it.
    EXPECT_EQ(GroupsThePlcTook(), (std::vector<int>{3, 4, 5, 3}));
    EXPECT_EQ(link.Frame.Of(kGroupWrap),
              (std::vector<SentMessage>{{kGroupWrap, kDownloadNotice, 0}}));
    EXPECT_EQ(link.Job.currentGroup, 4);
    EXPECT_EQ(link.Labels, (std::vector<int>{3, 4, 5, 3}));
}

TEST_F(Download, FirstDownloadWrapsWithItsOwnParam) {
    StartRun(2, 0);
    ASSERT_EQ(link.Client.FirstDownload(), 1);
    EXPECT_TRUE(SentGroups().empty());  // until the PLC took it
    link.Update();
    EXPECT_EQ(link.Frame.Of(kGroupWrap),
              (std::vector<SentMessage>{{kGroupWrap, kDownloadNotice, 1}}));
    EXPECT_EQ(link.Job.currentGroup, 2);
}

TEST_F(Download, RequestWithoutReadyFirstSendsNothing) {
    StartRun(0, 7);
    link.Plc->SetWord(10, 2);
    link.Plc->Pump();
    EXPECT_TRUE(SentGroups().empty());

    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetWord(10, 2);
    link.Plc->Pump();
    link.Plc->SetInputByte(0, 1);  // another change while VW10 stays 2
    link.Plc->Pump();
    link.Plc->SetInputByte(0, 2);
    link.Plc->Pump();
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0}));
    EXPECT_TRUE(link.Plc->Marker(30, 0));
}

TEST_F(Download, IdleLinkOnlyArms) {
    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetWord(10, 2);
    link.Plc->Pump();
    EXPECT_TRUE(SentGroups().empty());
    EXPECT_EQ(link.Job.IsArmed(), 1);
    EXPECT_TRUE(link.Plc->Writes().empty());
}

// The PLC refuses the block or its marker: no group is sent, and the group is made inactive and
// active again so that the update that brings the refusal carries every item and answers the
// request that still stands.
TEST(DownloadFailures, FailedSendIsAnsweredAtTheNextUpdateWhileThePlcStillAsks) {
    for (const char* failing : {"VD504", "M30.0"}) {
        SCOPED_TRACE(failing);
        PlcLink link;
        ASSERT_EQ(link.Start(), 1);
        AddGroups(link);
        StartRun(link, 0, 7);
        link.Plc->SetWord(10, 0);
        link.Plc->Pump();
        link.Plc->SetWord(10, 2);
        link.Plc->RefuseWrites(failing, 1);
        link.Plc->Pump();  // the group handed over
        link.Plc->ClearJournal();
        link.Frame.Messages.clear();
        link.Plc->Pump();                       // refused, and handed over again
        EXPECT_TRUE(SentGroups(link).empty());  // sent only once block and M30.0 are taken
        EXPECT_TRUE(link.Client.GroupSendFailed());
        EXPECT_EQ(link.Frame.Messages.at(0),
                  (SentMessage{plc_message::kPlcUpdate, 255, plc_message::kUpdateFailed}));
        EXPECT_EQ(link.Job.currentGroup, 0);
        const auto& calls = link.Plc->Calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
                  (std::vector<std::string>{"SetState active=0", "SetState active=1"}));
        link.Plc->Pump();
        EXPECT_EQ(SentGroups(link), (std::vector<std::intptr_t>{0}));
        EXPECT_FALSE(link.Client.GroupSendFailed());
        EXPECT_TRUE(link.Plc->Marker(30, 0));
        EXPECT_EQ(link.Job.currentGroup, 1);
        link.Plc->Refresh();  // a later update of every item is no request
        link.Plc->Pump();
        EXPECT_EQ(SentGroups(link).size(), 1u);
    }
}

TEST_F(Download, AfterALostLinkABlockNotYetTakenIsNotSentAgain) {
    StartRun(0, 7);
    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetWord(10, 2);
    link.Update(2);
    ASSERT_EQ(SentGroups(), (std::vector<std::intptr_t>{0}));
    link.Plc->DropLinkFor(2);
    link.Plc->Pump();
    link.Plc->Pump();
    link.Plc->Pump();  // back: VW10 = 2, but M30.0 says the group waits in the PLC
    EXPECT_EQ(SentGroups().size(), 1u);

    link.Plc->DropLinkFor(1);
    link.Plc->SetMarker(30, 0, false);  // taken meanwhile, and the next one asked for
    link.Update(3);
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0, 1}));
}

TEST_F(Download, LabelRequestComingWithTheNextRequestIsServedForTheGroupCut) {
    link.ServeLabels();
    StartRun(0, 7);
    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetWord(10, 2);
    link.Update(2);
    ASSERT_EQ(SentGroups(), (std::vector<std::intptr_t>{0}));
    // Group 0 cut and the next one wanted while the link was away: both in one update.
    link.Plc->SetMarker(30, 0, false);
    link.Plc->SetWord(10, 0);
    link.Plc->DropLinkFor(1);
    link.Plc->Pump();
    link.Plc->SetMarker(14, 1, true);
    link.Plc->SetWord(10, 2);
    link.Update(3);  // served and cleared, then the group answered
    EXPECT_EQ(link.Labels, (std::vector<int>{0}));
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0, 1}));
    EXPECT_FALSE(link.Plc->Marker(14, 1));

    // A request whose clear the PLC has not taken keeps the next group back: a clear written
    // after it would wipe the PLC's request for that group's labels.
    link.Plc->RefuseWrites("M14.1", 2);
    link.Plc->SetMarker(30, 0, false);
    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetMarker(14, 1, true);
    link.Plc->SetWord(10, 2);
    link.Plc->Pump();
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0, 1}));
    EXPECT_TRUE(link.Plc->Marker(14, 1));
    link.Update(4);  // the PLC changes nothing meanwhile
    EXPECT_FALSE(link.Plc->Marker(14, 1));
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0, 1, 2}));
    EXPECT_EQ(link.Labels, (std::vector<int>{0, 1}));
}

// The PLC shows VW10 = 0 for one update; a poll that misses it still brings the label request
// for the group cut, which the PLC keeps until it is cleared and which answers the request as the
// 0 would. A request already set when a group goes out asks for an earlier group's labels: the
// block waits in the PLC meanwhile.
TEST_F(Download, TheLabelRequestForTheGroupSentArmsAsTheMissedReadyWould) {
    StartRun(0, 7);
    link.Plc->SetMarker(14, 1, true);
    link.Plc->SetWord(10, 2);
    link.Plc->Pump();
    ASSERT_EQ(link.Client.FirstDownload(), 1);
    link.ServeLabels();
    link.Plc->SetInputByte(0, 1);  // another change while the block of group 0 waits
    link.Plc->Pump();
    EXPECT_FALSE(link.Plc->Marker(14, 1));
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0}));

    for (const int group : {0, 1}) {
        SCOPED_TRACE(group);
        link.Plc->SetMarker(30, 0, false);  // taken
        link.Plc->Pump();
        link.Plc->SetMarker(14, 1, true);  // cut and the next one asked for, VW10 at 2 as seen
        link.Update(3);
        EXPECT_EQ(link.Labels.back(), group);
        EXPECT_FALSE(link.Plc->Marker(14, 1));
        EXPECT_EQ(SentGroups().back(), group + 1);
    }
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0, 1, 2}));
}

// The skip's read of the device may bring the request first, and the screen serves it from
// there: the PLC's next request is answered though no update showed its 0 or the request.
TEST_F(Download, ALabelRequestServedFromADeviceReadArmsToo) {
    StartRun(0, 7);
    link.Plc->SetWord(10, 2);
    link.Plc->Pump();
    ASSERT_EQ(link.Client.FirstDownload(), 1);
    link.Plc->SetMarker(30, 0, false);  // taken
    link.Plc->SetWord(10, 1);
    link.Plc->Pump();

    link.Plc->SetMarker(14, 1, true);  // cut, and the next one asked for
    link.Plc->SetWord(10, 2);
    ASSERT_EQ(link.Client.ReadAll(), 1);
    ASSERT_EQ(link.Client.ClearServedRequest(0x30, 14, 1), 1);
    link.Update(3);
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0, 1}));
}

// The block goes as one write with its marker last, so the PLC never takes half a block.
TEST_F(Download, GroupBlockIsOneWriteWithItsMarkerLast) {
    CuttingGroup& group = link.Job.groups[0];
    group.trim = 0.01;
    group.remnant = 55.5;
    for (int i = 0; i < 12; ++i) {
        group.mainCuts[i] = {0, 1, 200.0 + i};
    }
    group.mainCuts[1] = {0, 4, 0.005};
    group.mainCutCount = 12;
    StartRun(0, 7);
    link.Plc->ClearJournal();
    ASSERT_EQ(link.Client.FirstDownload(), 1);

    std::vector<std::string> expectedCalls = {"Write VD500", "Write VD504", "Write VD508",
                                              "Write VD476", "Write VD552"};
    for (int i = 0; i < 10; ++i) {
        expectedCalls.push_back("Write VD" + std::to_string(512 + 4 * i));
        expectedCalls.push_back("Write VD" + std::to_string(556 + 4 * i));
    }
    expectedCalls.push_back("Write M30.0");
    EXPECT_EQ(link.Plc->Calls(), expectedCalls);

    EXPECT_FLOAT_EQ(link.Plc->Real(476), 55.5f);
    EXPECT_FLOAT_EQ(link.Plc->Real(552), 0.0f);  // a trim of 0.01 is none
    EXPECT_FLOAT_EQ(link.Plc->Real(512), 204.0f);
    EXPECT_FLOAT_EQ(link.Plc->Real(516), 0.0f);  // a cut of 0.005 is none ...
    EXPECT_FLOAT_EQ(link.Plc->Real(560), 4.0f);  // ... but keeps its count
    EXPECT_FLOAT_EQ(link.Plc->Real(548), 213.0f);
    link.Update();
    EXPECT_EQ(link.Frame.Of(kGroupSent), (std::vector<SentMessage>{{kGroupSent, 4, 0}}));
}

TEST_F(Download, NoGroupLeftFinishesTheDownload) {
    for (const int start : {8, -1}) {
        SCOPED_TRACE(start);
        StartRun(start, 0);
        link.Frame.Messages.clear();
        EXPECT_EQ(link.Client.FirstDownload(), 0);
        EXPECT_EQ(link.DownloadActive, 0);
        EXPECT_EQ(link.Frame.Messages,
                  (std::vector<SentMessage>{{plc_message::kDownloadFinished, 4, 0}}));
    }
    link.Job.groups.clear();
    StartRun(0, 0);
    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetWord(10, 2);
    link.Plc->Pump();
    EXPECT_EQ(link.DownloadActive, 0);
    EXPECT_TRUE(link.Plc->Writes().empty());
}

TEST_F(Download, RunPastTheLastGroupFinishes) {
    link.ServeLabels();
    link.Plc->SetPlaysDownload(true);
    StartRun(6, 3);  // 6, 7, then 8 which the job does not have
    ASSERT_EQ(link.Client.FirstDownload(), 1);
    link.Update(9);
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{6, 7}));
    EXPECT_EQ(link.DownloadActive, 0);
    EXPECT_EQ(link.Frame.Of(plc_message::kDownloadFinished).size(), 1u);
}

// Updates that come while a group is under way send no second one, and a screen's write in the
// same update keeps its own outcome.
TEST_F(Download, UpdatesWhileAGroupIsUnderwaySendNoSecondOne) {
    StartRun(0, 7);
    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetWord(10, 2);
    link.Frame.Messages.clear();
    ASSERT_EQ(link.Client.WriteBit(0x30, 0, 4, 4, 1), 1);
    link.Plc->Pump();  // the write answered, the group handed over
    link.Plc->Refresh();
    link.Plc->Pump();
    link.Plc->Refresh();
    EXPECT_EQ(SentGroups(), (std::vector<std::intptr_t>{0}));
    EXPECT_EQ(link.Job.currentGroup, 1);
    const auto& writes = link.Plc->Writes();
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                            [](const auto& write) { return write.Item == "M30.0"; }),
              1);
    EXPECT_EQ(link.Frame.Messages.front(),
              (SentMessage{plc_message::kPlcUpdate, 0x30, plc_message::MarkerParam(4, 4)}));
}

TEST_F(Download, MessagesAreSentWithTheImageLockHeld) {
    bool heldDuringSend = false;
    link.Frame.OnMessage = [&](const SentMessage& sent) {
        if (sent.Message == kGroupSent) {
            // Re-entrant for this thread, as the cutting screen's handler needs.
            std::lock_guard lock(link.Client.ImageLock);
            std::thread other([&] {
                heldDuringSend = !link.Client.ImageLock.try_lock();
                if (!heldDuringSend) {
                    link.Client.ImageLock.unlock();
                }
            });
            other.join();
        }
    };
    StartRun(0, 7);
    link.Plc->SetWord(10, 0);
    link.Plc->Pump();
    link.Plc->SetWord(10, 2);
    link.Update(2);
    EXPECT_TRUE(heldDuringSend);
}

TEST_F(Download, LockedStepNeedsTheLink) {
    COPCClient idle;
    EXPECT_EQ(idle.DownloadStepLocked(), 0);
    EXPECT_EQ(idle.FirstDownload(), 0);
    link.Plc->Pump();
    EXPECT_EQ(link.Client.DownloadStepLocked(), 1);
    EXPECT_EQ(link.Job.IsArmed(), 1);
}

}  // namespace

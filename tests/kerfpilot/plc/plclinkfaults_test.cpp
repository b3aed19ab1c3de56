// The link's answers to a PLC out of reach: bad data changes store nothing, failed writes leave
// the image as the PLC has it, and hold releases and clears of served requests that the PLC
// missed are written again.

#include <gtest/gtest.h>

#include "kerfpilot/plc/opcclient.h"
#include "tests/kerfpilot/plc/plclink.h"

namespace {

constexpr SentMessage kUpdateFailed{plc_message::kPlcUpdate, 255, plc_message::kUpdateFailed};
constexpr SentMessage kUpdateDone{plc_message::kPlcUpdate, 255, plc_message::kUpdateDone};
constexpr SentMessage kLinkLost{plc_message::kPlcLinkLost, 0, 0};

class PlcLinkFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(link.Start(), 1);
        link.Plc->Pump();  // the first update: every item
        link.Frame.Messages.clear();
    }
    PlcLink link;
};

TEST_F(PlcLinkFaults, BadDataChangeStoresNothingAndRunsNoDownloadStep) {
    link.Plc->SetReal(400, 812.5f);
    link.Job.SetArmed(0);  // VW10 is 0: a download step would arm again
    link.Plc->DropLink();
    link.Plc->Pump();
    EXPECT_EQ(link.Image.VD[100], 0.0f);
    EXPECT_EQ(link.Job.IsArmed(), 0);
    // The frame hears that the PLC is out of reach once, while the link stays lost.
    EXPECT_EQ(link.Frame.Messages, (std::vector<SentMessage>{kUpdateFailed, kLinkLost}));
    EXPECT_FALSE(link.Client.PlcReachable());
    link.Plc->Pump();
    EXPECT_EQ(link.Frame.Messages.size(), 2u);

    link.Plc->RestoreLink();
    link.Plc->Pump();
    EXPECT_FLOAT_EQ(link.Image.VD[100], 812.5f);
    EXPECT_EQ(link.Job.IsArmed(), 1);
    EXPECT_EQ(link.Frame.Messages.back(), kUpdateDone);
    EXPECT_TRUE(link.Client.PlcReachable());
}

// Uncertain data (the PLC answers, but is read too seldom) is no lost link: the image keeps its
// values, marked stale, and no download step runs on it; the next good update makes it fresh.
TEST_F(PlcLinkFaults, UncertainDataIsStaleNotLost) {
    link.Plc->SetReal(400, 812.5f);
    link.Job.SetArmed(0);
    link.Plc->GoStale();
    link.Plc->Pump();
    EXPECT_EQ(link.Image.VD[100], 0.0f);
    EXPECT_EQ(link.Job.IsArmed(), 0);
    EXPECT_FALSE(link.Client.PlcDataFresh());
    EXPECT_TRUE(link.Client.PlcReachable());
    EXPECT_EQ(link.Frame.Messages, (std::vector<SentMessage>{kUpdateDone}));

    link.Plc->Pump();
    EXPECT_TRUE(link.Client.PlcDataFresh());
    EXPECT_FLOAT_EQ(link.Image.VD[100], 812.5f);
    EXPECT_EQ(link.Job.IsArmed(), 1);
    EXPECT_TRUE(link.Frame.Of(plc_message::kPlcLinkLost).empty());
}

TEST_F(PlcLinkFaults, FailedWritesLeaveTheImageAsThePlcHasIt) {
    link.Plc->SetReal(428, 0.1f);
    link.Plc->Pump();
    link.Plc->DropLink();
    EXPECT_EQ(link.Client.WriteValue(0xA0, 2, 428, 0.2), 1);
    EXPECT_EQ(link.Client.WriteBit(0x90, 0, 6, 2, 1), 1);
    link.Plc->Pump();
    EXPECT_FLOAT_EQ(link.Image.VD[107], 0.1f);
    EXPECT_EQ(link.Image.MB[6], 0);
    EXPECT_FLOAT_EQ(link.Plc->Real(428), 0.1f);
    EXPECT_EQ(link.Client.StatusText(), "同步写入失败，错误码： c004f001");
}

TEST_F(PlcLinkFaults, ReleaseLostInADropIsWrittenOnceTheLinkIsBack) {
    ASSERT_EQ(link.Client.WriteHold(0x90, 2, 1, true), 1);
    EXPECT_TRUE(link.Plc->Marker(2, 1));
    link.Plc->DropLink();
    EXPECT_EQ(link.Client.WriteHold(0x90, 2, 1, false), 1);
    link.Plc->Pump();  // not taken; bad: no retry
    EXPECT_TRUE(link.Client.PendingHoldReleases().Contains(2, 1));
    link.Plc->Pump();  // silence
    EXPECT_TRUE(link.Plc->Marker(2, 1));

    link.Plc->RestoreLink();
    link.Update(2);
    EXPECT_FALSE(link.Plc->Marker(2, 1));
    EXPECT_EQ(link.Image.MB[2], 0);
    EXPECT_TRUE(link.Client.PendingHoldReleases().Empty());
    EXPECT_EQ(link.Frame.Messages.back(), kUpdateDone);
}

TEST_F(PlcLinkFaults, ReleaseIsRetriedAtEachUpdateUntilTaken) {
    ASSERT_EQ(link.Client.WriteHold(255, 9, 7, true), 1);
    link.Plc->FailWrites(3);
    EXPECT_EQ(link.Client.WriteHold(255, 9, 7, false), 1);
    for (std::uint16_t change = 1; change <= 2; ++change) {
        link.Plc->SetWord(0, change);  // something to report
        link.Plc->Pump();
    }
    EXPECT_TRUE(link.Plc->Marker(9, 7));
    for (std::uint16_t change = 3; change <= 4; ++change) {
        link.Plc->SetWord(0, change);
        link.Plc->Pump();
    }
    EXPECT_FALSE(link.Plc->Marker(9, 7));
    EXPECT_TRUE(link.Client.PendingHoldReleases().Empty());
}

TEST_F(PlcLinkFaults, ReleaseIsRetriedWithoutADataChangeWhenAsked) {
    ASSERT_EQ(link.Client.WriteHold(0x90, 6, 5, true), 1);
    link.Plc->Pump();  // the press reported back
    link.Plc->FailWrites(1);
    EXPECT_EQ(link.Client.WriteHold(0x90, 6, 5, false), 1);
    link.Plc->Pump();  // not taken
    link.Frame.Messages.clear();
    link.Plc->Pump();  // the PLC rests: no data change
    EXPECT_TRUE(link.Frame.Messages.empty());

    link.Client.RetryHoldReleases();
    link.Plc->Pump();
    EXPECT_FALSE(link.Plc->Marker(6, 5));
    EXPECT_EQ(link.Image.MB[6], 0);
    EXPECT_EQ(link.Frame.Messages.front(), kUpdateDone);
    const std::size_t told = link.Frame.Messages.size();
    link.Client.RetryHoldReleases();  // nothing pending: nothing sent
    link.Plc->Pump();
    EXPECT_EQ(link.Frame.Messages.size(), told);
}

TEST_F(PlcLinkFaults, NewPressDropsThePendingRelease) {
    link.Plc->FailWrites(1);
    EXPECT_EQ(link.Client.WriteHold(0x80, 6, 5, false), 1);
    ASSERT_EQ(link.Client.WriteHold(0x80, 6, 5, true), 1);
    link.Plc->SetWord(0, 1);
    link.Plc->Pump();  // the release not taken, after the press was handed over
    EXPECT_TRUE(link.Client.PendingHoldReleases().Empty());
    link.Plc->SetWord(0, 2);
    link.Plc->Pump();
    EXPECT_TRUE(link.Plc->Marker(6, 5));  // still held
}

// A served label request whose clear the PLC refused, the PLC resting: the clear is written
// again, the next update carrying every item, until the PLC takes it.
TEST_F(PlcLinkFaults, AServedRequestsClearIsRetriedUntilThePlcShowsItClear) {
    link.Plc->SetMarker(14, 1, true);
    link.Plc->Pump();
    link.Plc->FailWrites(2);
    std::vector<bool> told;
    EXPECT_EQ(
        link.Client.ClearServedRequest(0x30, 14, 1, [&](bool taken) { told.push_back(taken); }), 1);
    link.Plc->Pump();
    EXPECT_TRUE(link.Plc->Marker(14, 1));
    EXPECT_EQ(told, std::vector<bool>{false});
    link.Update(2);
    EXPECT_FALSE(link.Plc->Marker(14, 1));
    EXPECT_EQ(link.Image.MB[14], 0);
    EXPECT_TRUE(link.Client.PendingRequestClears().Empty());
    EXPECT_EQ(told, std::vector<bool>{false});  // the first write's done, once
}

// The PLC cleared the request itself (a restart): the pending clear goes, and the PLC's next
// request stays until it is served.
TEST_F(PlcLinkFaults, APendingClearNeverWipesTheNextRequest) {
    link.Plc->SetMarker(14, 1, true);
    link.Plc->Pump();
    link.Plc->FailWrites(1);
    EXPECT_EQ(link.Client.ClearServedRequest(0x30, 14, 1), 1);
    link.Plc->SetMarker(14, 1, false);
    link.Plc->Pump();
    EXPECT_TRUE(link.Client.PendingRequestClears().Empty());
    link.Plc->SetMarker(14, 1, true);
    link.Plc->Pump();
    link.Client.RetryHoldReleases();
    EXPECT_TRUE(link.Plc->Marker(14, 1));
    EXPECT_EQ(link.Image.MB[14], 2);
}

}  // namespace

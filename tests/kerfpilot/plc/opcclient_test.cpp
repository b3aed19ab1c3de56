/*
 * Tests the OPC client that links the program to an S7-200 PLC by driving it against
 * opc::SimulatedS7200 through a PlcLink harness. The harness holds the client, the simulated
 * server, an image of the PLC's areas and a frame that records posted messages. Connect and
 * disconnect tests check the order of server calls and that each failed step gives back what it
 * took. Write tests check how addresses map to items, and that a write's outcome reaches the
 * image, the frame and the caller's callback only on a later update. Every test or fixture builds
 * a fresh PlcLink.
 */
#include "kerfpilot/plc/opcclient.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <thread>

#include "kerfpilot/plc/opcitemtable.h"
#include "platform/opc/comruntime.h"
#include "tests/kerfpilot/plc/plclink.h"

namespace {

using opc::SimulatedS7200;

// A write's answer is posted as kPlcUpdate with the caller's tag, 255 in most tests, and a
// parameter of kUpdateFailed or kUpdateDone. A taken bit write posts its marker as the parameter
// instead.
constexpr unsigned kPlcUpdate = plc_message::kPlcUpdate;
constexpr SentMessage kWriteFailed{kPlcUpdate, 255, plc_message::kUpdateFailed};
constexpr SentMessage kWriteDone{kPlcUpdate, 255, plc_message::kUpdateDone};

// Nothing the failed connect took is still held: no server, no group, COM uninitialised.
void ExpectNothingHeld(const PlcLink& link) {
    EXPECT_EQ(link.Client.Connected, 0);
    EXPECT_EQ(link.Plc->LiveServers(), 0);
    EXPECT_EQ(link.Plc->LiveGroups(), 0);
    EXPECT_EQ(link.Plc->AdvisedCallbacks(), 0);
    EXPECT_EQ(opc::InitializeCount(), 0);
}

// A successful Init registers all 358 items in one AddItems call, after CreateServer and AddGroup
// and before the single Advise.
TEST(OpcClientConnect, ConnectsWithTheWholeItemTable) {
    PlcLink link;
    ASSERT_EQ(link.Start(), 1);
    EXPECT_EQ(link.Client.StatusText(), "启动OPC服务器成功！");
    EXPECT_EQ(link.Client.ItemCount(), 358);
    EXPECT_EQ(link.Plc->Calls(),
              (std::vector<std::string>{"CreateServer", "AddGroup", "AddItems", "Advise"}));
    EXPECT_EQ(link.Plc->AdvisedCallbacks(), 1);
    // A second start while connected is refused.
    EXPECT_EQ(link.Client.Init(&link.Frame, link.Target()), 0);
}

TEST(OpcClientConnect, ItemIdsComeFromThePrefixSetting) {
    PlcLink link;
    // The prefix file's text, stripped of its surrounding CR LF, heads the item id. Item 3 is IB3,
    // padded to a fixed width before its type and access.
    link.Folder.WriteFile("ini/opcprefix.txt", "\r\nMicroWin:2:10.0.0.7:1000:0301\r\n");
    ASSERT_EQ(link.Start(), 1);
    EXPECT_EQ(link.Client.ItemDefinitions()[3].ItemId,
              "MicroWin:2:10.0.0.7:1000:0301,IB3    ,BYTE,RW");
}

TEST(OpcClientConnect, RevisedRateStillConnects) {
    PlcLink link;
    // A server that revises the requested update rate, here to 100, does not make the connect
    // fail.
    link.Plc->ReviseUpdateRate(100);
    ASSERT_EQ(link.Start(), 1);
    EXPECT_EQ(link.Client.StatusText(), "启动OPC服务器成功！");
}

// A fault in any step after CreateServer makes Init return 0 with that step's status and log text,
// and undoes every earlier step. Clearing all three faults afterwards shows that the same link can
// then connect.
TEST(OpcClientConnect, EachFailedStepReleasesWhatItTook) {
    struct Case {
        const char* name;
        std::function<void(SimulatedS7200&)> fault;
        const char* status;
        const char* log;  // the log speaks Chinese, as it does everywhere
    };
    const Case cases[] = {
        {"add group", [](SimulatedS7200& p) { p.FailAddGroup(true); }, "Can't add Group to Server!",
         "启动OPC服务器失败：无法向OPC服务器添加数据组"},
        {"add items", [](SimulatedS7200& p) { p.FailAddItems(true); }, "AddItems failed!",
         "PLC连接启动失败：无法读写PLC 192.168.2.1 的输入、输出、M和V存储区"},
        {"advise", [](SimulatedS7200& p) { p.FailAdvise(true); }, "Advise failed!",
         "启动OPC服务器失败：无法接收OPC服务器的数据变化"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlcLink link;
        // The fault is set on a fresh link before Start, so each case fails at exactly one step.
        c.fault(*link.Plc);
        EXPECT_EQ(link.Start(), 0);
        EXPECT_EQ(link.Client.StatusText(), c.status);
        EXPECT_EQ(link.Client.ConnectFailureLog(), c.log);
        ExpectNothingHeld(link);
        // The fault gone, the link can be started again.
        link.Plc->FailAddGroup(false);
        link.Plc->FailAddItems(false);
        link.Plc->FailAdvise(false);
        EXPECT_EQ(link.Start(), 1);
    }
}

// No server is registered at first, so Init fails at the CLSID lookup. With a registration whose
// factory yields null, it fails at creating the server object. Both failures leave the initialise
// count at zero, and Init accepts a null frame here.
TEST(OpcClientConnect, MissingServerFailsBeforeAnythingIsHeld) {
    TempAppFolder folder;
    PlcImage image;
    CuttingJob job;
    std::int32_t downloadActive = 0;
    COPCClient client;
    const PlcLinkTarget target{&image, &job, &downloadActive, folder.Path()};
    EXPECT_EQ(client.Init(nullptr, target), 0);
    EXPECT_EQ(client.StatusText(), "Retrival of CLSID failed");
    EXPECT_EQ(opc::InitializeCount(), 0);

    // The registration lasts as long as broken is in scope.
    const opc::ServerRegistration broken("S7200.OPCServer", [] { return nullptr; });
    EXPECT_EQ(client.Init(nullptr, target), 0);
    EXPECT_EQ(client.StatusText(), "Creation of IOPCServer-Object failed");
    EXPECT_EQ(opc::InitializeCount(), 0);
}

TEST(OpcClientConnect, RefusedItemLeavesTheOthersWorking) {
    PlcLink link;
    // Connecting still succeeds with one refused item. A write to M9.7 then fails at once, posting
    // kWriteFailed without any Update, while its neighbour M9.6 writes normally. ReadAll fails for
    // as long as the item is missing.
    link.Plc->RefuseItem("M9.7");
    ASSERT_EQ(link.Start(), 1);
    EXPECT_EQ(link.Client.StatusText(), "启动OPC服务器成功！");

    EXPECT_EQ(link.Client.WriteBit(255, 0, 9, 7, 1), 0);
    EXPECT_EQ(link.Client.StatusText(), "OPC 服务器中无此项索引！");
    EXPECT_EQ(link.Frame.Messages, std::vector<SentMessage>{kWriteFailed});
    EXPECT_EQ(link.Client.WriteBit(255, 0, 9, 6, 1), 1);
    EXPECT_TRUE(link.Plc->Marker(9, 6));
    EXPECT_EQ(link.Client.ReadAll(), 0);
    EXPECT_EQ(link.Client.StatusText(), "试图读取不存在的项！");
}

TEST(OpcClientDisconnect, ReleasesInOrder) {
    PlcLink link;
    ASSERT_EQ(link.Start(), 1);
    // ClearJournal keeps the connect's own calls out of the comparison below.
    link.Plc->ClearJournal();
    // Disconnect undoes the connect in reverse: unadvise, remove items, remove and release the
    // group, then release the server.
    EXPECT_EQ(link.Client.Disconnect(), 1);
    EXPECT_EQ(link.Client.StatusText(), "关闭OPC服务器成功！");
    EXPECT_EQ(link.Plc->Calls(), (std::vector<std::string>{"Unadvise", "RemoveItems", "RemoveGroup",
                                                           "ReleaseGroup", "ReleaseServer"}));
    ExpectNothingHeld(link);
    // Not connected: nothing happens and the status stays.
    EXPECT_EQ(link.Client.Disconnect(), 0);
    EXPECT_EQ(link.Client.StatusText(), "关闭OPC服务器成功！");
}

TEST(OpcClientDisconnect, FailedStepKeepsTheLinkMarkedUntilTheNextClose) {
    PlcLink link;
    ASSERT_EQ(link.Start(), 1);
    // When RemoveGroup fails, Disconnect still releases the server and brings the initialise count
    // to zero, but it leaves Connected at 1. A later Disconnect can then finish and clear it, and
    // writes return 0 in between.
    link.Plc->FailRemoveGroup(true);
    EXPECT_EQ(link.Client.Disconnect(), 0);
    EXPECT_EQ(link.Client.StatusText(), "关闭OPC服务器失败！请重新启动计算机！");
    EXPECT_EQ(link.Client.Connected, 1);
    EXPECT_EQ(link.Plc->LiveServers(), 0);
    EXPECT_EQ(opc::InitializeCount(), 0);
    // No interface is left to write through.
    EXPECT_EQ(link.Client.WriteM(1, 0, 1), 0);
    EXPECT_EQ(link.Client.Disconnect(), 1);
    EXPECT_EQ(link.Client.Connected, 0);
}

class OpcClientWrites : public ::testing::Test {
protected:
    // Each test starts with a connected link; a failed Start stops the test here in SetUp.
    void SetUp() override { ASSERT_EQ(link.Start(), 1); }
    PlcLink link;
};

// A write names its item at once; whether the PLC took it comes with the next update.
TEST_F(OpcClientWrites, AddressesMapToTheirItems) {
    struct Case {
        const char* name;
        std::function<int(COPCClient&)> write;
        const char* status;
    };
    // Addresses beside the valid ones name no item: VW39 and VW40 beside VW38, VD397 and VD600
    // beside VD400 and VD596, and M32.0 and bit 8 of M0 beside M31.7.
    const Case cases[] = {
        {"VW38", [](COPCClient& c) { return c.WriteVW(38, 1); }, "写入VW地址完成"},
        {"VW39", [](COPCClient& c) { return c.WriteVW(39, 1); }, "OPC 服务器中无此项索引！"},
        {"VW40", [](COPCClient& c) { return c.WriteVW(40, 1); }, "OPC 服务器中无此项索引！"},
        {"VD400", [](COPCClient& c) { return c.WriteVD(400, 1); }, "写入VD地址完成"},
        {"VD596", [](COPCClient& c) { return c.WriteVD(596, 1); }, "写入VD地址完成"},
        {"VD397", [](COPCClient& c) { return c.WriteVD(397, 1); }, "OPC 服务器中无此项索引！"},
        {"VD600", [](COPCClient& c) { return c.WriteVD(600, 1); }, "OPC 服务器中无此项索引！"},
        {"M31.7", [](COPCClient& c) { return c.WriteM(31, 7, 1); }, "写入M地址完成"},
        {"M32.0", [](COPCClient& c) { return c.WriteM(32, 0, 1); }, "OPC 服务器中无此项索引！"},
        {"M0.8", [](COPCClient& c) { return c.WriteM(0, 8, 1); }, "OPC 服务器中无此项索引！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case is expected to write exactly when its status starts with the prefix shared by the
        // three done texts.
        const bool written = std::string(c.status).starts_with("写入");
        EXPECT_EQ(c.write(link.Client), written ? 1 : 0);
        // The done status comes with the update that delivers the write's answer, so the status is
        // read after Update.
        link.Update();
        EXPECT_EQ(link.Client.StatusText(), c.status);
    }
}

TEST_F(OpcClientWrites, OddWordAddressWritesTheWordBelow) {
    // Area 1 rounds an odd byte address down: 37 writes VW36, which the image holds at VW[18] (36
    // / 2) once the update arrives.
    ASSERT_EQ(link.Client.WriteWord(255, 1, 37, 1234), 1);
    link.Update();
    EXPECT_EQ(link.Plc->Writes().back().Item, "VW36");
    EXPECT_EQ(link.Plc->Word(36), 1234);
    EXPECT_EQ(link.Image.VW[18], 1234);
    EXPECT_EQ(link.Frame.Messages.front(), kWriteDone);
}

TEST_F(OpcClientWrites, ValuesTruncateTowardZeroForWords) {
    // Area 1 writes a word truncated toward zero: 3.9 writes 3, and -1.5 writes -1, stored as
    // 0xFFFF. Area 2 writes a real, and address 424 lands in VD[106] (424 / 4).
    ASSERT_EQ(link.Client.WriteValue(0xA0, 1, 4, 3.9), 1);
    EXPECT_EQ(link.Plc->Word(4), 3);
    ASSERT_EQ(link.Client.WriteValue(0xA0, 1, 4, -1.5), 1);
    EXPECT_EQ(link.Plc->Word(4), 0xFFFF);
    ASSERT_EQ(link.Client.WriteValue(0xA0, 2, 424, 12.25), 1);
    EXPECT_FLOAT_EQ(link.Plc->Real(424), 12.25f);
    link.Update();
    EXPECT_FLOAT_EQ(link.Image.VD[106], 12.25f);
    // The PLC holds the values at once, but the three done notices arrive together with the
    // update.
    EXPECT_EQ(std::vector(link.Frame.Messages.begin(), link.Frame.Messages.begin() + 3),
              std::vector<SentMessage>(3, kWriteDone));
}

TEST_F(OpcClientWrites, OtherAreasAreRefusedSilently) {
    // Area 0 for a word, area 3 for a value and area 1 for a bit are refused. Each call returns 0,
    // nothing is posted and nothing reaches the PLC.
    EXPECT_EQ(link.Client.WriteWord(255, 0, 4, 1), 0);
    EXPECT_EQ(link.Client.WriteValue(255, 3, 4, 1.0), 0);
    EXPECT_EQ(link.Client.WriteBit(255, 1, 4, 0, 1), 0);
    EXPECT_TRUE(link.Frame.Messages.empty());
    EXPECT_TRUE(link.Plc->Writes().empty());
}

// The window never waits for the PLC: a write is handed over, and its outcome (the image, the
// notice and done, once) comes with the next update, never inside the call. Writes keep their
// order.
TEST_F(OpcClientWrites, AWritesOutcomeComesLaterOnceInItsOrder) {
    std::vector<std::string> told;
    const auto record = [&](std::string name) {
        return [&told, name](bool taken) { told.push_back(name + (taken ? " taken" : " failed")); };
    };
    // Only the next write fails, so "first" fails and the repeat of M9.7 is taken. The third write
    // carries tag 0x80, which its notice repeats.
    link.Plc->FailWrites(1);
    ASSERT_EQ(link.Client.WriteBit(255, 0, 9, 7, 1, record("first")), 1);
    ASSERT_EQ(link.Client.WriteBit(255, 0, 9, 7, 1, record("second")), 1);
    ASSERT_EQ(link.Client.WriteBit(0x80, 0, 9, 6, 1, record("third")), 1);
    // Nothing is reported inside the calls: no callback runs, no message is posted and the image
    // is unchanged.
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(link.Frame.Messages.empty());
    EXPECT_EQ(link.Image.MB[9], 0);

    link.Update();
    EXPECT_EQ(told, (std::vector<std::string>{"first failed", "second taken", "third taken"}));
    // 0xC0 is bits 7 and 6 of MB9, set by the two taken writes.
    EXPECT_EQ(link.Image.MB[9], 0xC0);
    EXPECT_EQ(std::vector(link.Frame.Messages.begin(), link.Frame.Messages.begin() + 3),
              (std::vector<SentMessage>{kWriteFailed,
                                        {kPlcUpdate, 255, plc_message::MarkerParam(9, 7)},
                                        {kPlcUpdate, 0x80, plc_message::MarkerParam(9, 6)}}));
    // Three more updates run no callback again, so each outcome is reported only once.
    link.Update(3);
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(OpcClientWrites, MarkerZeroZeroIsToldApartFromAFailure) {
    // One taken and one failed write of M0.0 must post different messages, so M0.0's marker
    // parameter cannot be mistaken for the failure code.
    ASSERT_EQ(link.Client.WriteBit(255, 0, 0, 0, 1), 1);
    link.Plc->FailWrites(1);
    ASSERT_EQ(link.Client.WriteBit(255, 0, 0, 0, 1), 1);
    link.Update();
    ASSERT_GE(link.Frame.Messages.size(), 2u);
    EXPECT_NE(link.Frame.Messages[0], link.Frame.Messages[1]);
}

// The status text names why a write was not taken; the client tells a refusal by the PLC from a
// write the link could not carry.
TEST_F(OpcClientWrites, AWriteNotTakenSaysWhy) {
    const struct {
        SimulatedS7200::WriteFault fault;
        const char* status;
        bool refused;
    } cases[] = {
        {SimulatedS7200::WriteFault::kItemRefused,
         "The item's access rights do not allow the operation.", true},
        {SimulatedS7200::WriteFault::kCallFails, "Unspecified error.", false},
        // An error the server cannot name is still a failure, never a write done.
        {SimulatedS7200::WriteFault::kDeviceError, "同步写入失败，错误码： c004f001", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Each case fails only the one write, with the kind of fault the case names.
        link.Plc->FailWrites(1, c.fault);
        std::optional<bool> refused;
        ASSERT_EQ(link.Client.WriteBit(255, 0, 9, 7, 1,
                                       [&](bool taken) {
                                           EXPECT_FALSE(taken);
                                           // LastAnswerRefused is read inside the callback, while
                                           // it still concerns this write's answer.
                                           refused = link.Client.LastAnswerRefused();
                                       }),
                  1);
        link.Update();
        EXPECT_EQ(link.Client.StatusText(), c.status);
        EXPECT_EQ(refused, c.refused);
        // Whatever the fault, the marker stays clear both in the PLC and in the image.
        EXPECT_FALSE(link.Plc->Marker(9, 7));
        EXPECT_EQ(link.Image.MB[9], 0);
    }
}

// An operator's write the PLC did not take stands until the PLC shows the value asked, whatever
// became of the answer: a lost answer (the PLC took it) clears with the update that shows it; a
// refused write stays through updates until a later write of the item is taken.
TEST_F(OpcClientWrites, AWriteNotTakenStandsUntilThePlcShowsTheValueAsked) {
    const struct {
        const char* name;
        PlcValue asked;
        std::function<bool()> shown;
    } cases[] = {
        {"M3.3", {kPlcMarkers, 3, 3, 1.0}, [&] { return link.Plc->Marker(3, 3); }},
        {"VD444", {kPlcReals, 444, 0, 3.5}, [&] { return link.Plc->Real(444) == 3.5f; }},
        {"VW4", {kPlcWords, 4, 0, 7.0}, [&] { return link.Plc->Word(4) == 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback records the value with KeepUntilHeld when the write is not taken, then
        // hands the outcome to then.
        const auto write = [&](std::function<void(bool)> then) {
            ASSERT_EQ(link.Client.WriteValues({c.asked},
                                              [&, then](bool taken) {
                                                  if (!taken) {
                                                      link.Client.KeepUntilHeld({c.asked}, c.name);
                                                  }
                                                  then(taken);
                                              }),
                      1);
        };
        // One standing entry, keyed and valued by the case's name as given to KeepUntilHeld.
        const std::map<std::string, std::string> standing{{c.name, c.name}};
        std::optional<std::map<std::string, std::string>> atAnswer;
        // With kAnswerLost, the PLC takes the value but the callback sees it as not taken, so the
        // entry stands at that moment.
        link.Plc->FailWrites(1, SimulatedS7200::WriteFault::kAnswerLost);
        write([&](bool taken) {
            EXPECT_FALSE(taken);
            atAnswer = link.Client.WritesNotHeld();
        });
        link.Update();  // the lost answer, then the update that shows what the PLC took
        EXPECT_EQ(atAnswer, standing);
        EXPECT_TRUE(c.shown());
        EXPECT_TRUE(link.Client.WritesNotHeld().empty());

        // The PLC already shows it: nothing stands.
        link.Client.KeepUntilHeld({c.asked}, c.name);
        EXPECT_TRUE(link.Client.WritesNotHeld().empty());

        // other names the same item with value 0 and is used to move the PLC off the asked value.
        PlcValue other = c.asked;
        other.Value = 0.0;
        // This refused write finds the PLC still holding the value the lost answer left, so
        // nothing stands even after three updates.
        link.Plc->FailWrites(1, SimulatedS7200::WriteFault::kItemRefused);
        write([](bool taken) { EXPECT_FALSE(taken); });
        link.Update(3);
        EXPECT_TRUE(link.Client.WritesNotHeld().empty()) << "the PLC holds what was asked";
        ASSERT_EQ(link.Client.WriteValues({other}), 1);
        link.Update();
        // With the item now at 0, a refused write leaves the PLC short of the asked value, so the
        // entry stands until the taken write below clears it.
        link.Plc->FailWrites(1, SimulatedS7200::WriteFault::kItemRefused);
        write([](bool taken) { EXPECT_FALSE(taken); });
        link.Update(3);
        EXPECT_EQ(link.Client.WritesNotHeld(), standing);
        EXPECT_FALSE(c.shown());
        write([](bool taken) { EXPECT_TRUE(taken); });
        link.Update();
        EXPECT_TRUE(link.Client.WritesNotHeld().empty());
    }
}

TEST_F(OpcClientWrites, DataChangesFillTheImage) {
    // Pump delivers the changes, and each value lands at its index: M31.7 as 0x80 in MB31, VW38 at
    // VW[19], VD400 at VD[100] and VD596 at VD[149]. The data change ends with a done notice.
    link.Plc->SetInputByte(3, 0x5A);
    link.Plc->SetOutputByte(15, 0xA5);
    link.Plc->SetMarker(31, 7, true);
    link.Plc->SetWord(38, 0xBEEF);
    link.Plc->SetReal(400, 1234.5f);
    link.Plc->SetReal(596, -2.0f);
    link.Plc->SetWord(1994, 7);  // no item: stays 0
    link.Plc->Pump();
    EXPECT_EQ(link.Image.IB[3], 0x5A);
    EXPECT_EQ(link.Image.QB[15], 0xA5);
    EXPECT_EQ(link.Image.MB[31], 0x80);
    EXPECT_EQ(link.Image.VW[19], 0xBEEF);
    EXPECT_FLOAT_EQ(link.Image.VD[100], 1234.5f);
    EXPECT_FLOAT_EQ(link.Image.VD[149], -2.0f);
    EXPECT_EQ(link.Image.VW[997], 0);
    EXPECT_EQ(link.Frame.Messages.back(), kWriteDone);

    // Clearing the bit clears it in the image too, so a change replaces the byte rather than
    // adding bits to it.
    link.Plc->SetMarker(31, 7, false);
    link.Plc->Pump();
    EXPECT_EQ(link.Image.MB[31], 0);
}

TEST_F(OpcClientWrites, ReadAllCopiesEveryItem) {
    // ReadAll copies from the PLC without any Pump: VW6 lands at VW[3], and M5.5 as bit 5 of MB5
    // (0x20).
    link.Plc->SetWord(6, 12);
    link.Plc->SetMarker(5, 5, true);
    ASSERT_EQ(link.Client.ReadAll(), 1);
    EXPECT_EQ(link.Image.VW[3], 12);
    EXPECT_EQ(link.Image.MB[5], 0x20);
}

TEST_F(OpcClientWrites, DataChangeNotifiesAfterLeavingTheLock) {
    // lockHeldElsewhere starts true, so the test also fails if no message is posted at all.
    bool lockHeldElsewhere = true;
    link.Frame.OnMessage = [&](const SentMessage&) {
        // The lock is tried from a second thread, so the result does not depend on whether the
        // posting thread owns ImageLock. A successful try means the notice is sent after the lock
        // is released.
        std::thread other([&] {
            lockHeldElsewhere = !link.Client.ImageLock.try_lock();
            if (!lockHeldElsewhere) {
                link.Client.ImageLock.unlock();
            }
        });
        other.join();
    };
    link.Plc->SetWord(0, 3);
    link.Plc->Pump();
    EXPECT_FALSE(lockHeldElsewhere);
}

TEST(OpcQualityText, NamesTheQualities) {
    EXPECT_EQ(OpcQualityText(0xC0), "GOOD");
    EXPECT_EQ(OpcQualityText(0x00), "BAD");
    EXPECT_EQ(OpcQualityText(0x18), "COMM_FAILURE");
    EXPECT_EQ(OpcQualityText(0xD8), "LOCAL_OVERRIDE");
    // A value outside the named ones, here 0x04, gives UNKNOWN ERROR rather than BAD.
    EXPECT_EQ(OpcQualityText(0x04), "UNKNOWN ERROR");
}

}  // namespace

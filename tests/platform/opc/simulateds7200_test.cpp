/*
 * Tests the simulated S7-200 OPC server as a client sees it. The fixture registers a
 * SimulatedS7200, finds the server by ProgID, creates it, adds one active group of items and
 * advises a RecordingCallback. Each test then sets PLC memory or switches on a fault directly on
 * the simulator, drives updates with Pump, and checks the callback's change count, item count,
 * qualities and values, or the results of synchronous writes. Item ids are checked against the
 * server's syntax and station prefix. The last tests cover registration lifetime, init counting
 * and the timer the group starts on an installed message loop.
 */
#include "platform/opc/simulateds7200.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace opc;

// Every item id here starts with this prefix. The simulator still answers when only the address
// field differs, but refuses a different value in either of the last two fields.
constexpr const char* kPrefix = "MicroWin:2:192.168.2.1:1000:0301,";

// The name and type are passed with their padding as written, and ",RW" is appended after them.
OpcItemDef Item(std::string nameAndType, OPCHANDLE clientHandle) {
    OpcItemDef item;
    item.ItemId = kPrefix + nameAndType + ",RW";
    item.ClientHandle = clientHandle;
    return item;
}

// Keeps the latest value of every client handle and counts the data changes.
class RecordingCallback : public IOPCDataCallback {
public:
    // Values is keyed by client handle, so a change overwrites only the handles it carries and the
    // others keep their last value. LastCount and AllGood describe only the latest callback, and
    // all_of makes AllGood true for an empty one.
    HRESULT OnDataChange(std::uint32_t, OPCHANDLE, HRESULT, HRESULT,
                         std::span<const OPCHANDLE> handles, std::span<const Variant> values,
                         std::span<const std::uint16_t> qualities, std::span<const std::uint64_t>,
                         std::span<const HRESULT>) override {
        ++Changes;
        LastCount = handles.size();
        AllGood = std::all_of(qualities.begin(), qualities.end(), IsGoodQuality);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            // Words, bytes, bools and reals all become doubles so the tests can compare them as
            // one type; a true bool reads as 1.0.
            Values[handles[i]] = VariantToDouble(values[i]);
        }
        return S_OK;
    }
    // The other callbacks are not exercised by these tests and just return S_OK.
    HRESULT OnReadComplete(std::uint32_t, OPCHANDLE, HRESULT, HRESULT, std::span<const OPCHANDLE>,
                           std::span<const Variant>, std::span<const std::uint16_t>,
                           std::span<const std::uint64_t>, std::span<const HRESULT>) override {
        return S_OK;
    }
    HRESULT OnWriteComplete(std::uint32_t, OPCHANDLE, HRESULT, std::span<const OPCHANDLE>,
                            std::span<const HRESULT>) override {
        return S_OK;
    }
    HRESULT OnCancelComplete(std::uint32_t, OPCHANDLE) override { return S_OK; }

    // Counts callbacks, not items: one data change carrying three items adds one.
    int Changes = 0;
    std::size_t LastCount = 0;
    bool AllGood = false;
    std::map<OPCHANDLE, double> Values;
};

// A server with one group of the given items and a callback on it.
class SimulatedServer : public ::testing::Test {
protected:
    // Creating the server needs the library initialised first (CoCreateInstance returns
    // kNotInitialized otherwise), and TearDown balances this one call.
    void SetUp() override { ASSERT_EQ(CoInitialize(), S_OK); }
    void TearDown() override { CoUninitialize(); }

    // Order: ProgID to class id, server, group, items, then the state and sync interfaces queried
    // from the item interface, and finally the callback advised on the group.
    void Connect(const std::vector<OpcItemDef>& items) {
        ClassId classId = 0;
        ASSERT_EQ(CLSIDFromProgID("S7200.OPCServer", &classId), S_OK);
        ASSERT_EQ(CoCreateInstance(classId, &server), S_OK);
        std::uint32_t revised = 0;
        // Requests an active group with a 50 ms update rate and client handle 1; the 50 becomes
        // the loop timer's period in the message-loop test.
        ASSERT_EQ(server->AddGroup("grp1", true, 50, 1, 0, 0.0f, kLocaleEnglish, &groupHandle,
                                   &revised, &itemMgt),
                  S_OK);
        // The result is kept rather than asserted so tests can check partial failures, where it is
        // S_FALSE with per-item codes in errors.
        addResult = itemMgt->AddItems(items, &results, &errors);
        ASSERT_EQ(QueryInterface(itemMgt, &groupState), S_OK);
        ASSERT_EQ(QueryInterface(itemMgt, &syncIO), S_OK);
        ASSERT_EQ(Advise(groupState, callback, &cookie), S_OK);
    }

    void SetActive(bool active) {
        std::uint32_t revised = 0;
        // A null rate leaves the update rate unchanged, so only the active flag is set.
        ASSERT_EQ(groupState->SetState(nullptr, &revised, &active), S_OK);
    }

    std::shared_ptr<SimulatedS7200> plc = std::make_shared<SimulatedS7200>();
    // Members are initialised in declaration order, so plc exists before it is registered; the
    // registration keeps the ProgID findable for the fixture's lifetime.
    ServerRegistration registration = plc->Register();
    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
    std::shared_ptr<IOPCServer> server;
    std::shared_ptr<IOPCItemMgt> itemMgt;
    std::shared_ptr<IOPCGroupStateMgt> groupState;
    std::shared_ptr<IOPCSyncIO> syncIO;
    OPCHANDLE groupHandle = 0;
    // Stays kFailed if Connect stops before AddItems.
    HRESULT addResult = kFailed;
    std::vector<OpcItemResult> results;
    std::vector<HRESULT> errors;
    std::uint32_t cookie = 0;
};

// An item is an area letter with a size, a byte number and for markers a bit, then a type that
// must fit the size. VW36 is well formed, so refusing it gives kUnknownItemId rather than
// kInvalidItemId; VW10 as BOOL mismatches its type, M32.0 lies past the last marker byte (M31.7 is
// accepted), bit 8 does not exist, and a double word at 10238 would end past V memory, whose last
// word starts at 10238.
TEST_F(SimulatedServer, ItemIdsFollowTheServersSyntax) {
    plc->RefuseItem("VW36");
    const std::pair<std::string, HRESULT> cases[] = {
        {"IB3    ,BYTE", S_OK},           {"M31.7  ,BOOL", S_OK},
        {"VD596  ,REAL", S_OK},           {"VW36   ,WORD", kUnknownItemId},
        {"VW10   ,BOOL", kInvalidItemId}, {"M32.0  ,BOOL", kInvalidItemId},
        {"M1.8   ,BOOL", kInvalidItemId}, {"VD10238,REAL", kInvalidItemId},
        {"XB1    ,BYTE", kInvalidItemId}, {"IW0    ,WORD", kInvalidItemId},
        {"V1.0   ,BOOL", kInvalidItemId},
    };
    std::vector<OpcItemDef> items;
    for (const auto& [nameAndType, expected] : cases) {
        // Each client handle equals the item's index, so errors[i] lines up with cases[i].
        items.push_back(Item(nameAndType, static_cast<OPCHANDLE>(items.size())));
    }
    OpcItemDef badAddress;
    // The prefix carries an address that can never be valid, so this item is refused while the
    // rest are added.
    badAddress.ItemId = "MicroWin:2:192.168.2.300:1000:0301,IB0    ,BYTE,RW";
    items.push_back(badAddress);
    Connect(items);
    // S_FALSE because some items failed while others were added.
    EXPECT_EQ(addResult, S_FALSE);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(errors[i], cases[i].second) << cases[i].first;
    }
    EXPECT_EQ(errors.back(), kInvalidItemId);
    // The canonical type follows the declared type: BYTE gives VT_UI1 and REAL gives VT_R4.
    EXPECT_EQ(results[0].CanonicalType, VT_UI1);
    EXPECT_EQ(results[2].CanonicalType, VT_R4);
}

// It is the PLC of the station's prefix at any address, and no other.
TEST_F(SimulatedServer, AnswersOnlyThePrefixsTsaps) {
    std::vector<OpcItemDef> items(3);
    items[0].ItemId = "MicroWin:2:127.0.0.1:1000:0301,IB0    ,BYTE,RW";
    items[1].ItemId = "MicroWin:2:192.168.2.1:1001:0301,IB0    ,BYTE,RW";
    items[2].ItemId = "MicroWin:2:192.168.2.1:1000:0302,IB0    ,BYTE,RW";
    Connect(items);
    EXPECT_EQ(errors, (std::vector<HRESULT>{S_OK, kInvalidItemId, kInvalidItemId}));
}

// V memory is one byte array read high byte first, so the first two bytes of the float at 500 form
// the word at 500. A write at 10240 lies past the end and is ignored, so the last word at 10238
// still reads 0.
TEST_F(SimulatedServer, WordsAndRealsShareVMemoryHighByteFirst) {
    plc->SetReal(500, 1.0f);  // 3F 80 00 00
    EXPECT_EQ(plc->Word(500), 0x3F80);
    EXPECT_EQ(plc->Word(502), 0);
    plc->SetWord(10240, 1);  // outside: nothing
    EXPECT_EQ(plc->Word(10238), 0);
}

// The first update sends every item, an unchanged update sends nothing and a change sends only the
// changed item. While inactive, M30.0's change is held back (Changes stays 2); reactivating sends
// all three again. Refresh adds a change with no value changed, and after Unadvise nothing
// arrives.
TEST_F(SimulatedServer, DataChangesCarryWhatChangedWhileActive) {
    Connect({Item("VW10   ,WORD", 7), Item("M30.0  ,BOOL", 8), Item("IB0    ,BYTE", 9)});
    plc->Pump();
    EXPECT_EQ(callback->Changes, 1);
    EXPECT_EQ(callback->LastCount, 3u);  // the first update sends all
    plc->Pump();
    EXPECT_EQ(callback->Changes, 1);  // nothing changed, nothing sent

    plc->SetWord(10, 2);
    plc->Pump();
    EXPECT_EQ(callback->LastCount, 1u);
    EXPECT_EQ(callback->Values[7], 2.0);

    SetActive(false);
    plc->SetMarker(30, 0, true);
    plc->Pump();
    EXPECT_EQ(callback->Changes, 2);
    SetActive(true);
    plc->Pump();
    EXPECT_EQ(callback->LastCount, 3u);  // active again: everything once more
    EXPECT_EQ(callback->Values[8], 1.0);

    plc->Refresh();
    EXPECT_EQ(callback->Changes, 4);
    EXPECT_EQ(Unadvise(groupState, cookie), S_OK);
    plc->SetWord(10, 0);
    plc->Pump();
    EXPECT_EQ(callback->Changes, 4);
}

TEST_F(SimulatedServer, WriteCanDeliverItsChangeBeforeReturning) {
    Connect({Item("M30.0  ,BOOL", 8)});
    plc->Pump();
    // From here the write's data change reaches the callback inside Write, so Changes is 2 before
    // any further Pump.
    plc->SetDeliversDuringWrite(true);
    const OPCHANDLE handle = results[0].ServerHandle;
    const Variant value = Variant::Bool(true);
    std::vector<HRESULT> writeErrors;
    ASSERT_EQ(syncIO->Write({&handle, 1}, {&value, 1}, &writeErrors), S_OK);
    EXPECT_EQ(callback->Changes, 2);
    EXPECT_EQ(callback->Values[8], 1.0);
}

// Download play with one update per stroke and a group of one 300 mm stroke: the handshake word
// reads 1 when the group is taken, 0 once it is cut and 2 when the next is asked for, and the
// label request M14.1 is left set.
TEST_F(SimulatedServer, TakenGroupReachesTheClientAsTheHandshakeGoesOn) {
    Connect({Item("VW10   ,WORD", 0), Item("M14.1  ,BOOL", 1)});
    plc->SetPlaysDownload(true);
    plc->SetUpdatesPerStroke(1);
    plc->SetReal(556, 1.0f);
    plc->SetMarker(30, 0, true);
    std::vector<double> handshake;
    for (int update = 0; update < 3; ++update) {
        plc->Pump();
        handshake.push_back(callback->Values[0]);
    }
    EXPECT_EQ(handshake, (std::vector<double>{1, 0, 2}));  // taken, cut, the next wanted
    EXPECT_EQ(callback->Values[1], 1.0);
}

// Restart(2) keeps the PLC down for two updates: a write during that time fails with S_FALSE, the
// first update sends one bad-quality change and the second sends nothing. On the third all three
// items come back good. The restart cleared M6.0 but kept M14.1 and VW10, and the refused write
// left M6.0 at 0.
TEST_F(SimulatedServer, RestartIsBadWhileDownThenEveryItemGoodAgain) {
    Connect({Item("M6.0   ,BOOL", 0), Item("M14.1  ,BOOL", 1), Item("VW10   ,WORD", 2)});
    plc->SetMarker(6, 0, true);
    plc->SetMarker(14, 1, true);
    plc->SetWord(10, 1);
    plc->Pump();
    const OPCHANDLE handle = results[0].ServerHandle;
    const Variant set = Variant::Bool(true);
    std::vector<HRESULT> writeErrors;

    plc->Restart(2);
    EXPECT_EQ(syncIO->Write({&handle, 1}, {&set, 1}, &writeErrors), S_FALSE);
    plc->Pump();
    EXPECT_EQ(callback->Changes, 2);
    EXPECT_FALSE(callback->AllGood);
    plc->Pump();
    EXPECT_EQ(callback->Changes, 2);
    plc->Pump();  // back by itself
    EXPECT_EQ(callback->Changes, 3);
    EXPECT_EQ(callback->LastCount, 3u);
    EXPECT_TRUE(callback->AllGood);
    EXPECT_EQ(callback->Values, (std::map<OPCHANDLE, double>{{0, 0.0}, {1, 1.0}, {2, 1.0}}));
}

// DropLinkFor(3) keeps the link down for three updates; only the first sends a change, with bad
// quality. The idle PLC keeps running, so once the link is back the client sees the handshake word
// already at 2.
TEST_F(SimulatedServer, LinkDroppedForSomeUpdatesComesBackWithThePlcRunOn) {
    Connect({Item("VW10   ,WORD", 0)});
    plc->SetPlaysDownload(true);
    plc->Pump();
    plc->DropLinkFor(3);
    for (int update = 0; update < 3; ++update) {
        plc->Pump();  // meanwhile the idle PLC asks for a group
        EXPECT_TRUE(plc->LinkDropped());
        EXPECT_FALSE(callback->AllGood);
    }
    EXPECT_EQ(callback->Changes, 2);
    plc->Pump();
    EXPECT_FALSE(plc->LinkDropped());
    EXPECT_TRUE(callback->AllGood);
    EXPECT_EQ(callback->Values[0], 2.0);
}

// The PLC takes a group, cuts it and shows VW10 = 0 for one update before it asks again: missed,
// the client sees the label request and the request, never the 0.
TEST_F(SimulatedServer, AMissedUpdateLosesTheValueShownForItAlone) {
    Connect({Item("VW10   ,WORD", 0), Item("M14.1  ,BOOL", 1)});
    plc->SetPlaysDownload(true);
    plc->SetWord(10, 2);
    plc->Pump();
    ASSERT_EQ(callback->Changes, 1);
    plc->SetMarker(30, 0, true);  // the group block handed over
    // Only the next update's delivery is missed; the PLC itself still runs through it.
    plc->MissUpdates(1);
    plc->Pump();  // taken and cut
    EXPECT_EQ(plc->Word(10), 0);
    EXPECT_EQ(callback->Changes, 1);
    EXPECT_TRUE(plc->LastUpdateMissed());
    plc->Pump();  // the next one asked for
    EXPECT_FALSE(plc->LastUpdateMissed());
    EXPECT_EQ(callback->Changes, 2);
    EXPECT_TRUE(callback->AllGood);
    EXPECT_EQ(callback->Values, (std::map<OPCHANDLE, double>{{0, 2.0}, {1, 1.0}}));
}

TEST_F(SimulatedServer, RefusedWritesOfOneItem) {
    Connect({Item("M30.0  ,BOOL", 0), Item("VD504  ,REAL", 1)});
    // The next two writes to M30.0 are refused; the count belongs to that item, so a write to
    // VD504 in between neither fails nor uses one up.
    plc->RefuseWrites("M30.0", 2);
    std::vector<HRESULT> writeErrors;
    const auto write = [&](int index, const Variant& value) {
        const OPCHANDLE handle = results[index].ServerHandle;
        return syncIO->Write({&handle, 1}, {&value, 1}, &writeErrors);
    };
    EXPECT_EQ(write(0, Variant::Bool(true)), S_FALSE);
    EXPECT_EQ(writeErrors, std::vector<HRESULT>{kBadRights});
    EXPECT_EQ(write(1, Variant::Real(1.5f)), S_OK);
    EXPECT_EQ(write(0, Variant::Bool(true)), S_FALSE);
    // A refused write leaves the marker as it was.
    EXPECT_FALSE(plc->Marker(30, 0));
    EXPECT_EQ(write(0, Variant::Bool(true)), S_OK);
    EXPECT_TRUE(plc->Marker(30, 0));
}

// A dropped link with no count stays down until RestoreLink. Writes fail with this code, for which
// the server has no error text. One bad-quality change carries both items, then nothing is sent,
// not even on Refresh. Memory changed meanwhile arrives with the first update after the link
// returns, with good quality, and the next update sends nothing.
TEST_F(SimulatedServer, DroppedLinkReportsBadOnceThenNothingUntilItIsBack) {
    Connect({Item("VW0    ,WORD", 0), Item("M9.7   ,BOOL", 1)});
    plc->Pump();
    const OPCHANDLE handle = results[1].ServerHandle;
    const Variant set = Variant::Bool(true);
    std::vector<HRESULT> writeErrors;

    plc->DropLink();
    EXPECT_EQ(syncIO->Write({&handle, 1}, {&set, 1}, &writeErrors), S_FALSE);
    EXPECT_EQ(writeErrors, std::vector<HRESULT>{static_cast<HRESULT>(0xC004F001)});
    std::string text;
    EXPECT_NE(server->GetErrorString(writeErrors[0], kLocaleEnglish, &text), S_OK);
    plc->Pump();
    EXPECT_EQ(callback->Changes, 2);
    EXPECT_EQ(callback->LastCount, 2u);
    EXPECT_FALSE(callback->AllGood);

    plc->SetWord(0, 4);  // the PLC runs on and keeps its memory
    plc->Pump();
    plc->Refresh();
    EXPECT_EQ(callback->Changes, 2);

    plc->RestoreLink();
    EXPECT_EQ(syncIO->Write({&handle, 1}, {&set, 1}, &writeErrors), S_OK);
    plc->Pump();
    EXPECT_EQ(callback->Changes, 3);
    EXPECT_EQ(callback->LastCount, 2u);
    EXPECT_TRUE(callback->AllGood);
    EXPECT_EQ(callback->Values[0], 4.0);
    EXPECT_EQ(callback->Values[1], 1.0);
    plc->Pump();
    EXPECT_EQ(callback->Changes, 3);
}

// With the revised rate set, AddGroup still creates the group but answers OPC_S_UNSUPPORTEDRATE
// with the revised rate. FailAddGroup makes the next AddGroup fail without creating a group, so
// one stays live. The group lives while the server or its item interface is held; releasing both
// leaves none.
TEST_F(SimulatedServer, FaultsOnDemand) {
    plc->ReviseUpdateRate(100);
    ClassId classId = 0;
    ASSERT_EQ(CLSIDFromProgID("S7200.OPCServer", &classId), S_OK);
    ASSERT_EQ(CoCreateInstance(classId, &server), S_OK);
    std::uint32_t revised = 0;
    EXPECT_EQ(server->AddGroup("grp1", true, 50, 1, 0, 0.0f, kLocaleEnglish, &groupHandle, &revised,
                               &itemMgt),
              OPC_S_UNSUPPORTEDRATE);
    EXPECT_EQ(revised, 100u);
    plc->FailAddGroup(true);
    std::shared_ptr<IOPCItemMgt> second;
    EXPECT_EQ(server->AddGroup("grp2", true, 50, 2, 0, 0.0f, kLocaleEnglish, &groupHandle, &revised,
                               &second),
              kFailed);
    EXPECT_EQ(plc->LiveGroups(), 1);
    server.reset();
    itemMgt.reset();
    EXPECT_EQ(plc->LiveServers(), 0);
    EXPECT_EQ(plc->LiveGroups(), 0);
}

// The ProgID is found only while the registration is alive, and a versioned ProgID is never found.
// Creation needs initialisation; a second CoInitialize returns S_FALSE and counts as one more
// init, so the inner and outer CoUninitialize calls together bring the count back to 0. After the
// registration ends, the class id found earlier gives kClassNotRegistered.
TEST(ServerClasses, AreFoundByProgIdWhileRegistered) {
    ClassId classId = 0;
    std::shared_ptr<IOPCServer> server;
    {
        auto plc = std::make_shared<SimulatedS7200>();
        const auto registration = plc->Register();
        ASSERT_EQ(CLSIDFromProgID("S7200.OPCServer", &classId), S_OK);
        EXPECT_EQ(CLSIDFromProgID("S7200.OPCServer.2", &classId), kInvalidClassString);
        EXPECT_EQ(CoCreateInstance(classId, &server), kNotInitialized);
        ASSERT_EQ(CoInitialize(), S_OK);
        EXPECT_EQ(CoInitialize(), S_FALSE);
        EXPECT_EQ(CoCreateInstance(classId, &server), S_OK);
        CoUninitialize();
    }
    EXPECT_EQ(CLSIDFromProgID("S7200.OPCServer", &classId), kInvalidClassString);
    EXPECT_EQ(CoCreateInstance(classId, &server), kClassNotRegistered);
    CoUninitialize();
    EXPECT_EQ(InitializeCount(), 0);
}

// A loop whose one timer the test ticks by hand.
class ManualLoop : public MessageLoop {
public:
    // Destroying the timer clears the loop's Tick, so a test sees that the group stopped its timer
    // when Tick becomes empty.
    struct Timer : LoopTimer {
        explicit Timer(ManualLoop& loop) : Loop(loop) {}
        ~Timer() override { Loop.Tick = nullptr; }
        ManualLoop& Loop;
    };
    // Keeps only the latest timer's period and callback, which the test calls in place of Pump.
    std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds period,
                                          std::function<void()> tick) override {
        Period = period;
        Tick = std::move(tick);
        return std::make_unique<Timer>(*this);
    }
    std::chrono::milliseconds Period{0};
    std::function<void()> Tick;
};

// An inactive group's writes are answered all the same: the updates go on while the group has a
// callback.
TEST_F(SimulatedServer, UpdatesRunOnTheInstalledLoopWhileTheGroupHasACallback) {
    ManualLoop loop;
    // Installed before Connect so the group's timer starts on this loop.
    SetMessageLoop(&loop);
    Connect({Item("VW10   ,WORD", 0)});
    ASSERT_TRUE(loop.Tick);
    EXPECT_EQ(loop.Period, std::chrono::milliseconds(50));
    plc->SetWord(10, 2);
    loop.Tick();
    EXPECT_EQ(callback->Values[0], 2.0);
    SetActive(false);
    plc->SetWord(10, 3);
    loop.Tick();
    EXPECT_EQ(callback->Values[0], 2.0);  // no data change while inactive
    SetActive(true);
    EXPECT_TRUE(loop.Tick);
    std::uint32_t rate = 200;
    std::uint32_t revised = 0;
    // Changing the rate moves the timer to the new period.
    ASSERT_EQ(groupState->SetState(&rate, &revised, nullptr), S_OK);
    EXPECT_EQ(loop.Period, std::chrono::milliseconds(200));
    server.reset();  // the group stays while the client holds it
    EXPECT_TRUE(loop.Tick);
    // The timer stops only once every client interface to the group is released.
    itemMgt.reset();
    groupState.reset();
    syncIO.reset();
    EXPECT_FALSE(loop.Tick);
    // The loop is a local, so it is uninstalled before it goes out of scope.
    SetMessageLoop(nullptr);
}

}  // namespace

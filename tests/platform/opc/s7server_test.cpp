// The server "S7200.OPCServer" against snap7's server in this process, over 127.0.0.1.

#include "platform/opc/s7server.h"

#include <gtest/gtest.h>
#include <snap7.h>

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "tests/support/garblingproxy.h"
#include "tests/support/s7testplc.h"

namespace {

using namespace opc;
using namespace std::chrono_literals;

struct Change {
    std::map<OPCHANDLE, Variant> Values;
    std::map<OPCHANDLE, std::uint16_t> Qualities;
};

class RecordingCallback : public IOPCDataCallback {
public:
    HRESULT OnDataChange(std::uint32_t, OPCHANDLE, HRESULT, HRESULT,
                         std::span<const OPCHANDLE> handles, std::span<const Variant> values,
                         std::span<const std::uint16_t> qualities, std::span<const std::uint64_t>,
                         std::span<const HRESULT>) override {
        Change change;
        for (std::size_t i = 0; i < handles.size(); ++i) {
            change.Values[handles[i]] = values[i];
            change.Qualities[handles[i]] = qualities[i];
        }
        Changes.push_back(change);
        return S_OK;
    }
    HRESULT OnReadComplete(std::uint32_t, OPCHANDLE, HRESULT, HRESULT, std::span<const OPCHANDLE>,
                           std::span<const Variant>, std::span<const std::uint16_t>,
                           std::span<const std::uint64_t>, std::span<const HRESULT>) override {
        return S_OK;
    }
    HRESULT OnWriteComplete(std::uint32_t transaction, OPCHANDLE, HRESULT,
                            std::span<const OPCHANDLE> handles,
                            std::span<const HRESULT> errors) override {
        Completions.push_back(
            {transaction, {handles.begin(), handles.end()}, {errors.begin(), errors.end()}});
        return S_OK;
    }
    HRESULT OnCancelComplete(std::uint32_t, OPCHANDLE) override { return S_OK; }

    struct Completion {
        std::uint32_t Transaction;
        std::vector<OPCHANDLE> Handles;
        std::vector<HRESULT> Errors;
    };

    std::vector<Change> Changes;
    std::vector<Completion> Completions;
};

std::string Item(std::string_view name, std::string_view type) {
    std::string padded(name);
    padded.resize(7, ' ');
    return s7test::TestPlc::ItemPrefix() + "," + padded + "," + std::string(type) + ",RW";
}

// The 358 items of the station's table.
std::vector<OpcItemDef> StationItems() {
    std::vector<OpcItemDef> items;
    auto add = [&](std::string name, std::string_view type) {
        OpcItemDef def;
        def.ItemId = Item(name, type);
        def.ClientHandle = static_cast<OPCHANDLE>(items.size());
        items.push_back(def);
    };
    for (int b = 0; b < 16; ++b)
        add("IB" + std::to_string(b), "BYTE");
    for (int b = 0; b < 16; ++b)
        add("QB" + std::to_string(b), "BYTE");
    for (int b = 0; b < 32; ++b) {
        for (int bit = 0; bit < 8; ++bit)
            add("M" + std::to_string(b) + "." + std::to_string(bit), "BOOL");
    }
    for (int a = 0; a <= 38; a += 2)
        add("VW" + std::to_string(a), "WORD");
    for (int a = 400; a <= 596; a += 4)
        add("VD" + std::to_string(a), "REAL");
    return items;
}

constexpr OPCHANDLE kIB3 = 3;
constexpr OPCHANDLE kQB5 = 21;
constexpr OPCHANDLE kM31_7 = 32 + 31 * 8 + 7;
constexpr OPCHANDLE kM4_2 = 32 + 4 * 8 + 2;
constexpr OPCHANDLE kVW38 = 307;
constexpr OPCHANDLE kVW10 = 293;
constexpr OPCHANDLE kVD400 = 308;
constexpr OPCHANDLE kVD596 = 357;

class S7Server : public ::testing::Test {
protected:
    // The server of a site whose PLC listens on the port.
    void RegisterServer(std::uint16_t port) {
        if (server_ && port == serverPort_) {
            return;
        }
        S7LinkOptions options = linkOptions;
        options.Port = port;
        options.FirstRetry = 50ms;
        options.LongestRetry = 200ms;
        registration_.reset();
        server_ = std::make_unique<S7200Server>(options);
        registration_.reset(new ServerRegistration(server_->Register()));
        serverPort_ = port;
    }

    void SetUp() override { CoInitialize(); }
    void TearDown() override {
        Release();
        CoUninitialize();
    }

    // AddItems' result for the items on a PLC at the port, once the link's first attempt has
    // ended, as the station's retries learn it.
    HRESULT Connect(std::uint16_t port, const std::vector<OpcItemDef>& items = StationItems()) {
        HRESULT added = kPlcStillConnecting;
        loop.RunUntil(
            [&] {
                Release();
                added = ConnectOnce(port, items);
                return added != kPlcStillConnecting;
            },
            5s);
        return added;
    }

    HRESULT ConnectOnce(std::uint16_t port, const std::vector<OpcItemDef>& items) {
        RegisterServer(port);
        ClassId id = 0;
        EXPECT_EQ(CLSIDFromProgID("S7200.OPCServer", &id), S_OK);
        EXPECT_EQ(CoCreateInstance(id, &opcServer), S_OK);
        OPCHANDLE groupHandle = 0;
        std::uint32_t rate = 0;
        EXPECT_EQ(opcServer->AddGroup("grp1", true, 50, 1, 0, 0.0f, kLocaleEnglish, &groupHandle,
                                      &rate, &itemMgt),
                  S_OK);
        const HRESULT added = itemMgt->AddItems(items, &results, &errors);
        if (Failed(added)) {
            return added;
        }
        QueryInterface(itemMgt, &groupState);
        QueryInterface(itemMgt, &syncIO);
        QueryInterface(itemMgt, &asyncIO);
        std::uint32_t cookie = 0;
        EXPECT_EQ(Advise(groupState, callback, &cookie), S_OK);
        return added;
    }

    void Release() {
        syncIO.reset();
        asyncIO.reset();
        groupState.reset();
        itemMgt.reset();
        opcServer.reset();
    }

    bool WaitForChanges(std::size_t count, std::chrono::milliseconds longest = 3s) {
        return loop.RunUntil([&] { return callback->Changes.size() >= count; }, longest);
    }

    // The items' writes handed over as one: the transaction id, or 0 when the server failed them at
    // once (a PLC known out of reach), handErrors then saying why.
    std::uint32_t HandWrite(const std::vector<std::pair<OPCHANDLE, Variant>>& writes) {
        std::vector<OPCHANDLE> serverHandles;
        std::vector<Variant> values;
        for (const auto& [handle, value] : writes) {
            serverHandles.push_back(results[handle].ServerHandle);
            values.push_back(value);
        }
        std::uint32_t cancel = 0;
        const HRESULT handed =
            asyncIO->Write(serverHandles, values, ++lastTransaction, &cancel, &handErrors);
        return handed == S_OK ? lastTransaction : 0;
    }

    // The completion of the transaction, once it came.
    const RecordingCallback::Completion* AnswerTo(std::uint32_t transaction) {
        const RecordingCallback::Completion* found = nullptr;
        loop.RunUntil(
            [&] {
                for (const auto& completion : callback->Completions) {
                    found = completion.Transaction == transaction ? &completion : found;
                }
                return found != nullptr;
            },
            10s);
        return found;
    }

    // The item's error in the write's completion.
    HRESULT WriteItem(OPCHANDLE handle, const Variant& value) {
        const std::uint32_t transaction = HandWrite({{handle, value}});
        if (transaction == 0) {
            return handErrors.at(0);
        }
        const auto* answer = AnswerTo(transaction);
        return answer ? answer->Errors.at(0) : kFailed;
    }

    s7test::TestLoop loop;
    s7test::TestPlc plc;
    S7LinkOptions linkOptions;  // set before the first Connect
    std::unique_ptr<S7200Server> server_;
    std::uint16_t serverPort_ = 0;
    std::unique_ptr<ServerRegistration> registration_;
    std::shared_ptr<IOPCServer> opcServer;
    std::shared_ptr<IOPCItemMgt> itemMgt;
    std::shared_ptr<IOPCGroupStateMgt> groupState;
    std::shared_ptr<IOPCSyncIO> syncIO;
    std::shared_ptr<IOPCAsyncIO2> asyncIO;
    std::uint32_t lastTransaction = 0;
    std::vector<HRESULT> handErrors;
    std::vector<OpcItemResult> results;
    std::vector<HRESULT> errors;
    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
};

TEST_F(S7Server, FirstDataChangeCarriesEveryItemFromEachArea) {
    plc.SetByte(S7AreaPE, 3, 0x12);
    plc.SetByte(S7AreaPA, 5, 0x34);
    plc.SetByte(S7AreaMK, 31, 0x80);
    plc.SetWord(38, 0x1234);
    plc.SetReal(400, 1.5f);
    plc.SetReal(596, -2.25f);
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    const Change& first = callback->Changes[0];
    EXPECT_EQ(first.Values.size(), 358u);
    EXPECT_TRUE(std::all_of(first.Qualities.begin(), first.Qualities.end(),
                            [](const auto& q) { return q.second == kQualityGood; }));
    EXPECT_EQ(first.Values.at(kIB3).bVal, 0x12);
    EXPECT_EQ(first.Values.at(kQB5).bVal, 0x34);
    EXPECT_NE(first.Values.at(kM31_7).boolVal, VARIANT_FALSE);
    EXPECT_EQ(first.Values.at(kM31_7 - 1).boolVal, VARIANT_FALSE);
    EXPECT_EQ(first.Values.at(kVW38).uiVal, 0x1234);
    EXPECT_EQ(first.Values.at(kVD400).fltVal, 1.5f);
    EXPECT_EQ(first.Values.at(kVD596).fltVal, -2.25f);

    // Then only what changed.
    plc.SetWord(10, 2);
    ASSERT_TRUE(WaitForChanges(2));
    EXPECT_EQ(callback->Changes[1].Values.size(), 1u);
    EXPECT_EQ(callback->Changes[1].Values.at(kVW10).uiVal, 2);
}

TEST_F(S7Server, WritesGoToThePlcHighByteFirstAndMarkersBitByBit) {
    plc.SetByte(S7AreaMK, 4, 0xFF);
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    EXPECT_EQ(WriteItem(kM4_2, Variant::Bool(false)), S_OK);
    EXPECT_EQ(plc.Byte(S7AreaMK, 4), 0xFB);
    EXPECT_EQ(WriteItem(kVW38, Variant::Word(0xABCD)), S_OK);
    EXPECT_EQ(plc.Byte(S7AreaDB, 38), 0xAB);
    EXPECT_EQ(plc.Byte(S7AreaDB, 39), 0xCD);
    EXPECT_EQ(WriteItem(kVD596, Variant::Real(424.5f)), S_OK);
    EXPECT_EQ(plc.Real(596), 424.5f);

    // A read from the device gives what the link's polls last brought from the PLC.
    plc.SetWord(10, 7);
    std::vector<OpcItemState> states;
    std::vector<HRESULT> readErrors;
    const OPCHANDLE handle = results[kVW10].ServerHandle;
    EXPECT_TRUE(loop.RunUntil(
        [&] {
            return syncIO->Read(OPC_DS_DEVICE, {&handle, 1}, &states, &readErrors) == S_OK &&
                   states[0].Value.uiVal == 7;
        },
        3s));
}

// The writes of one call reach the PLC in their order, adjacent bytes as one item: a group block
// of reals as its two runs, and the marker that says it is there after them.
// Their completion comes later, through the loop, never inside the call.
TEST_F(S7Server, AGroupBlockGoesInOneRequestAndItsMarkerLast) {
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    constexpr OPCHANDLE kM30_0 = 32 + 30 * 8;
    std::vector<std::pair<OPCHANDLE, Variant>> block;
    for (const int address : {500, 504, 508, 476, 552, 512, 556, 516, 560}) {
        block.emplace_back(kVD400 + (address - 400) / 4,
                           Variant::Real(static_cast<float>(address)));
    }
    block.emplace_back(kM30_0, Variant::Bool(true));
    plc.ClearWrittenItems();
    const std::uint32_t transaction = HandWrite(block);
    EXPECT_TRUE(callback->Completions.empty());
    const auto* answer = AnswerTo(transaction);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Errors, std::vector<HRESULT>(block.size(), S_OK));
    using Written = s7test::TestPlc::WrittenItem;
    EXPECT_EQ(
        plc.WrittenItems(),
        (std::vector<Written>{
            {S7AreaDB, 476, 4}, {S7AreaDB, 500, 20}, {S7AreaDB, 552, 12}, {S7AreaMK, 30 * 8, 1}}));
    EXPECT_EQ(plc.Real(476), 476.0f);
    EXPECT_EQ(plc.Real(560), 560.0f);
    EXPECT_EQ(plc.Byte(S7AreaMK, 30), 0x01);
}

// A block the PLC refuses is no group: the marker after it is not written.
TEST_F(S7Server, AMarkerAfterARefusedBlockIsNotWritten) {
    plc.RefuseWrites(S7AreaDB, 504);
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    constexpr OPCHANDLE kM30_0 = 32 + 30 * 8;
    const auto* answer =
        AnswerTo(HandWrite({{kVD400 + 26, Variant::Real(1.0f)}, {kM30_0, Variant::Bool(true)}}));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Errors, (std::vector<HRESULT>{kBadRights, kBadRights}));
    EXPECT_EQ(plc.Byte(S7AreaMK, 30), 0x00);
}

// The client stores what a read from the device brings and acts on data changes: the next one
// carries the items read, also when the PLC went back to the value of the last one.
TEST_F(S7Server, ItemsReadFromTheDeviceComeWithTheNextChange) {
    plc.SetWord(10, 2);
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    plc.SetWord(10, 1);
    std::vector<OpcItemState> states;
    std::vector<HRESULT> readErrors;
    const OPCHANDLE handle = results[kVW10].ServerHandle;
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            return syncIO->Read(OPC_DS_DEVICE, {&handle, 1}, &states, &readErrors) == S_OK &&
                   states[0].Value.uiVal == 1;
        },
        3s));

    // A poll from before the read may still bring the 1; the 2 must come after it all the same.
    const std::size_t afterRead = callback->Changes.size();
    plc.SetWord(10, 2);
    const auto twoCame = [&] {
        return std::any_of(callback->Changes.begin() + afterRead, callback->Changes.end(),
                           [](const Change& change) {
                               const auto vw10 = change.Values.find(kVW10);
                               return vw10 != change.Values.end() && vw10->second.uiVal == 2;
                           });
    };
    EXPECT_TRUE(loop.RunUntil(twoCame, 3s));
}

// A request the client clears and the PLC raises again before the next poll still comes.
TEST_F(S7Server, AValueWrittenComesWithTheNextChangeWhateverThePlcMadeOfIt) {
    plc.SetByte(S7AreaMK, 14, 0x02);
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    // Right after a data change: no poll is waiting to be delivered.
    plc.SetWord(10, 5);
    ASSERT_TRUE(WaitForChanges(2));
    const OPCHANDLE m14_1 = 32 + 14 * 8 + 1;
    ASSERT_EQ(WriteItem(m14_1, Variant::Bool(false)), S_OK);
    plc.SetByte(S7AreaMK, 14, 0x02);
    const auto raisedAgain = [&] {
        return std::any_of(
            callback->Changes.begin() + 2, callback->Changes.end(), [&](const Change& change) {
                const auto m = change.Values.find(m14_1);
                return m != change.Values.end() && m->second.boolVal != VARIANT_FALSE;
            });
    };
    EXPECT_TRUE(loop.RunUntil(raisedAgain, 3s));
}

TEST_F(S7Server, AWriteThePlcRefusesGivesThatItemsError) {
    plc.RefuseWrites(S7AreaDB, 504);
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    const OPCHANDLE vd504 = kVD400 + 26;
    EXPECT_EQ(WriteItem(vd504, Variant::Real(1.0f)), kBadRights);
    std::string text;
    EXPECT_EQ(opcServer->GetErrorString(kBadRights, kLocaleEnglish, &text), S_OK);
    EXPECT_FALSE(text.empty());
    // The link stays up: the next write goes through.
    EXPECT_EQ(WriteItem(vd504 + 1, Variant::Real(2.0f)), S_OK);
    EXPECT_EQ(plc.Real(508), 2.0f);
}

TEST_F(S7Server, ReadsAreSplitToFitThePduThePlcOffers) {
    s7test::TestPlc smallPlc(0, 240);
    std::vector<OpcItemDef> reals;
    for (int address = 0; address < 1000; address += 4) {
        OpcItemDef def;
        def.ItemId = Item("VD" + std::to_string(address), "REAL");
        def.ClientHandle = static_cast<OPCHANDLE>(reals.size());
        reals.push_back(def);
        smallPlc.SetReal(address, static_cast<float>(address));
    }
    ASSERT_EQ(Connect(smallPlc.Port(), reals), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    const Change& first = callback->Changes[0];
    ASSERT_EQ(first.Values.size(), 250u);
    for (const auto& [handle, value] : first.Values) {
        EXPECT_EQ(value.fltVal, static_cast<float>(handle * 4));
    }
    const auto sizes = smallPlc.ReadSizes();
    ASSERT_FALSE(sizes.empty());
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](int size) { return size <= 222; }));
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 222);
}

TEST_F(S7Server, NoPlcAtTheAddressFailsAddItemsNamingTheAddress) {
    const std::uint16_t nobody = s7test::FreePort();
    EXPECT_EQ(Connect(nobody), kPlcUnreachable);
    std::string text;
    EXPECT_EQ(opcServer->GetErrorString(kPlcUnreachable, kLocaleEnglish, &text), S_OK);
    EXPECT_NE(text.find("127.0.0.1:" + std::to_string(nobody)), std::string::npos) << text;
    EXPECT_NE(text.find("连接被拒绝"), std::string::npos) << text;
    Release();

    // The link keeps trying: once the PLC is there, the next client gets it.
    s7test::TestPlc late(nobody);
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            Release();
            return Connect(nobody) == S_OK;
        },
        3s));
    EXPECT_TRUE(WaitForChanges(1));
}

// Another service on the port is refused, whatever it does, as no PLC; where nothing takes the
// connection (a wrong address), nothing answers there. One that keeps the first connect waiting
// is first said to be still connecting; a later AddItems learns how the attempt ended.
TEST_F(S7Server, AnotherServiceOnThePortIsNoPlcAndNoHostIsNoAnswer) {
    using Manner = s7test::OtherService::Manner;
    constexpr const char* kNoPlc = "对方不是S7 PLC，或不接受本站的TSAP";
    for (const auto& [manner, why] :
         {std::pair{Manner::kClosesAtOnce, kNoPlc}, std::pair{Manner::kSaysNothing, kNoPlc},
          std::pair{Manner::kTakesNoConnection, "该地址和端口无应答"}}) {
        s7test::OtherService service(manner);
        EXPECT_EQ(Connect(service.Port()), kPlcUnreachable);
        std::string text;
        opcServer->GetErrorString(kPlcUnreachable, kLocaleEnglish, &text);
        EXPECT_EQ(text, "无法连接PLC 127.0.0.1:" + std::to_string(service.Port()) + "：" + why);
        Release();
    }
}

TEST_F(S7Server, ALostLinkGivesEveryItemBadOnceThenAFullUpdateWhenBack) {
    ASSERT_EQ(Connect(plc.Port()), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    plc.Stop();
    ASSERT_TRUE(WaitForChanges(2));
    const Change& lost = callback->Changes[1];
    EXPECT_EQ(lost.Values.size(), 358u);
    EXPECT_TRUE(std::all_of(lost.Qualities.begin(), lost.Qualities.end(),
                            [](const auto& q) { return q.second == kQualityCommFailure; }));
    // While it is down: no more data changes, and a write fails.
    loop.RunFor(300ms);
    EXPECT_EQ(callback->Changes.size(), 2u);
    EXPECT_EQ(WriteItem(kVW10, Variant::Word(1)), kPlcUnreachable);

    plc.SetWord(10, 9);
    plc.Start();
    ASSERT_TRUE(WaitForChanges(3));
    const Change& back = callback->Changes[2];
    EXPECT_EQ(back.Values.size(), 358u);
    EXPECT_EQ(back.Values.at(kVW10).uiVal, 9);
    EXPECT_EQ(back.Qualities.at(kVW10), kQualityGood);
}

// A line that garbles the PLC's answers (seeded: bytes flipped, answers cut short or late,
// garbage on connect) while the window's thread writes as a run does. Once the PLC answers clean
// the link comes back by itself, and the group delivers what the PLC holds, good.
TEST_F(S7Server, AfterAGarbledLineTheLinkComesBackByItself) {
    for (const std::uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        s7test::GarblingProxy line(plc.Port(), seed, s7test::Garbling::Mixed());
        ASSERT_TRUE(loop.RunUntil(
            [&] {
                Release();
                return Connect(line.Port()) == S_OK;
            },
            20s));
        const auto garbledUntil = std::chrono::steady_clock::now() + 4s;
        for (std::uint16_t value = 0; std::chrono::steady_clock::now() < garbledUntil; ++value) {
            HandWrite({{kVW10, Variant::Word(value)}});
            loop.RunFor(10ms);
        }
        EXPECT_GT(line.Garbled(), 0);

        line.SetGarbling({});
        plc.SetWord(38, static_cast<std::uint16_t>(4000 + seed));
        const std::size_t before = callback->Changes.size();
        const auto showsThePlc = [&] {
            for (std::size_t i = before; i < callback->Changes.size(); ++i) {
                const Change& change = callback->Changes[i];
                if (change.Values.contains(kVW38) && change.Values.at(kVW38).uiVal == 4000 + seed &&
                    change.Qualities.at(kVW38) == kQualityGood) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(loop.RunUntil(showsThePlc, 15s));
        EXPECT_EQ(WriteItem(kVW10, Variant::Word(7)), S_OK);
        EXPECT_EQ(plc.Word(10), 7);
        Release();
        callback = std::make_shared<RecordingCallback>();
    }
}

// Only the link's worker speaks to the PLC: the connect, its PDU negotiation, the polls and
// every write, whatever the line does, never on the window's thread. The link counts any call on
// snap7's client made elsewhere. Every write handed over is answered, late answers or none; one
// made while the link is known lost fails at once.
TEST_F(S7Server, NoRequestRunsOnTheWindowsThreadWhateverTheLine) {
    for (const auto& garbling : {s7test::Garbling::LateBy(150ms), s7test::Garbling::Mixed(),
                                 s7test::Garbling::HalfAnswers(0.2)}) {
        s7test::GarblingProxy line(plc.Port(), 7, garbling);
        ASSERT_TRUE(loop.RunUntil([&] { return Connect(line.Port()) == S_OK; }, 20s));
        std::vector<std::uint32_t> handed;
        for (std::uint16_t value = 0; value < 20; ++value) {
            const std::uint32_t transaction =
                HandWrite({{kVW10, Variant::Word(value)}, {kM4_2, Variant::Bool(value % 2 == 0)}});
            if (transaction == 0) {
                EXPECT_EQ(handErrors.at(0), kPlcUnreachable);
            } else {
                handed.push_back(transaction);
            }
            loop.RunFor(20ms);
        }
        for (const std::uint32_t transaction : handed) {
            EXPECT_NE(AnswerTo(transaction), nullptr) << transaction;
        }
        Release();
        callback = std::make_shared<RecordingCallback>();
    }
    EXPECT_EQ(server_->ForeignLinkCalls(), 0u);
}

// A PLC slow to answer the first connect is said to be still connecting: AddItems never waits for
// the connect. A later AddItems finds it up.
TEST_F(S7Server, APlcSlowToAnswerTheFirstConnectIsStillConnecting) {
    s7test::GarblingProxy line(plc.Port(), 5, s7test::Garbling::LateBy(200ms));
    EXPECT_EQ(ConnectOnce(line.Port(), StationItems()), kPlcStillConnecting);
    EXPECT_EQ(Connect(line.Port()), S_OK);
    EXPECT_TRUE(WaitForChanges(1));
}

// A PLC that stops answering fails the writes handed to it within the link's limits, and says so.
TEST_F(S7Server, APlcThatStopsAnsweringFailsTheWritesHandedToIt) {
    s7test::GarblingProxy line(plc.Port(), 5);
    ASSERT_EQ(Connect(line.Port()), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    line.SetGarbling(s7test::Garbling::LateBy(5000ms));
    std::vector<std::uint32_t> handed;
    for (std::uint16_t value = 0; value < 5; ++value) {
        handed.push_back(HandWrite({{kVW10, Variant::Word(value)}}));
    }
    for (const std::uint32_t transaction : handed) {
        ASSERT_NE(transaction, 0u);
        const auto* answer = AnswerTo(transaction);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->Errors.at(0), kPlcUnreachable);
    }
    std::string text;
    EXPECT_EQ(opcServer->GetErrorString(kPlcUnreachable, kLocaleEnglish, &text), S_OK);
    EXPECT_NE(text.find("通信失败"), std::string::npos) << text;
}

// A PLC that answers, but so slowly that no poll comes through in its time, sends every item
// uncertain once, with its last value; once the polls catch up every item comes good again.
TEST_F(S7Server, APlcReadTooSeldomGivesEveryItemUncertainOnceThenGoodAgain) {
    linkOptions.AnswerTimeout = 10s;
    linkOptions.StaleAfter = 300ms;
    plc.SetWord(10, 5);
    s7test::GarblingProxy line(plc.Port(), 5);
    ASSERT_EQ(Connect(line.Port()), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    line.SetGarbling(s7test::Garbling::LateBy(800ms));
    const auto every = [&](std::uint16_t quality, std::size_t from) {
        for (std::size_t i = from; i < callback->Changes.size(); ++i) {
            const Change& change = callback->Changes[i];
            if (change.Values.size() == 358u &&
                std::all_of(change.Qualities.begin(), change.Qualities.end(),
                            [&](const auto& q) { return q.second == quality; })) {
                return static_cast<std::ptrdiff_t>(i);
            }
        }
        return std::ptrdiff_t{-1};
    };
    ASSERT_TRUE(loop.RunUntil([&] { return every(kQualityLastUsable, 1) >= 0; }, 20s));
    const auto stale = static_cast<std::size_t>(every(kQualityLastUsable, 1));
    EXPECT_EQ(callback->Changes[stale].Values.at(kVW10).uiVal, 5);

    line.SetGarbling({});
    ASSERT_TRUE(loop.RunUntil([&] { return every(kQualityGood, stale + 1) >= 0; }, 20s));
}

// A client that makes its group inactive around writes it hands over at once (the run's counters
// and a mode) still has them take turns with the polls: one poll, one request, so the data a slow
// PLC shows is never called stale for writes that wait.
TEST_F(S7Server, WritesHandedOverTogetherTakeTurnsWithThePollsWhileTheGroupIsInactive) {
    s7test::GarblingProxy line(plc.Port(), 9);
    ASSERT_EQ(Connect(line.Port()), S_OK);
    ASSERT_TRUE(WaitForChanges(1));
    // Every request slower than the group's rate: a poll is due after each write.
    line.SetGarbling(s7test::Garbling::LateBy(100ms));
    const bool inactive = false;
    ASSERT_EQ(groupState->SetState(nullptr, nullptr, &inactive), S_OK);
    constexpr OPCHANDLE kVW16 = 296, kVW18 = 297, kVW20 = 298, kM6_0 = 80, kM6_1 = 81;
    const std::size_t served = plc.Served().size();
    std::vector<std::uint32_t> transactions;
    for (const auto& write :
         std::vector<std::pair<OPCHANDLE, Variant>>{{kVW20, Variant::Word(3)},
                                                    {kVW16, Variant::Word(1)},
                                                    {kM6_0, Variant::Bool(false)},
                                                    {kVW18, Variant::Word(1)},
                                                    {kM6_1, Variant::Bool(true)}}) {
        transactions.push_back(HandWrite({write}));
    }
    const auto* last = AnswerTo(transactions.back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Errors, std::vector<HRESULT>{S_OK});
    const bool active = true;
    ASSERT_EQ(groupState->SetState(nullptr, nullptr, &active), S_OK);
    const std::size_t changes = callback->Changes.size();
    ASSERT_TRUE(WaitForChanges(changes + 1));

    const std::string order = plc.Served().substr(served);
    EXPECT_EQ(std::count(order.begin(), order.end(), 'W'), 5) << order;
    EXPECT_EQ(order.find("WW"), std::string::npos) << order;
    for (const Change& change : callback->Changes) {
        for (const auto& [handle, quality] : change.Qualities) {
            ASSERT_EQ(quality, kQualityGood) << "item " << handle;
        }
    }
    EXPECT_TRUE(plc.Marker(6, 1));
}

// The stale-data rule by the clock: a link up whose last poll is older than the limit.
TEST(S7LinkPolls, DataIsStaleOnceNoPollCameThroughForLongerThanTheLimit) {
    const auto polled = std::chrono::steady_clock::time_point{} + 1h;
    struct Moment {
        bool Up;
        std::chrono::milliseconds SincePoll;
        bool Stale;
    };
    for (const Moment& moment : std::vector<Moment>{{true, 0ms, false},
                                                    {true, 1999ms, false},
                                                    {true, 2000ms, false},
                                                    {true, 2001ms, true},
                                                    {true, 60000ms, true},
                                                    {false, 60000ms, false}}) {
        S7Snapshot snapshot;
        snapshot.Up = moment.Up;
        snapshot.PolledAt = polled;
        EXPECT_EQ(IsStale(snapshot, polled + moment.SincePoll, 2000ms), moment.Stale)
            << moment.SincePoll.count() << " ms, up " << moment.Up;
    }
}

// A link to a test PLC through a proxy that holds every answer, polling a marker and a word as
// often as it may.
struct SlowLink {
    explicit SlowLink(std::chrono::milliseconds late)
        : line(plc.Port(), 3, s7test::Garbling::LateBy(late)) {
        S7LinkOptions options;
        options.Port = line.Port();
        options.AnswerTimeout = 5s;
        link = std::make_unique<S7Link>(*s7::ParseEndpoint(s7test::TestPlc::ItemPrefix()), options);
        link->SetPoll(this, {{s7::Area::kMarkers, 0, 32}, {s7::Area::kV, 0, 40}}, 1ms);
    }
    bool WaitForPoll() {
        for (int wait = 0; wait < 3000 && link->Latest().Poll == 0; ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        return link->Latest().Poll > 0;
    }
    static S7Write Word(int address, std::uint16_t value) {
        const auto where = s7::ParseItemId(Item("VW" + std::to_string(address), "WORD"))->Where;
        return {where, where.Encode(Variant::Word(value))};
    }

    s7test::TestPlc plc;
    s7test::GarblingProxy line;
    std::unique_ptr<S7Link> link;
};

// However many writes wait, polls and writes take turns: each write's answer comes after a poll
// that followed the write before it.
TEST(S7LinkPolls, PollsAndWritesTakeTurnsWhileWritesWait) {
    SlowLink slow(50ms);
    ASSERT_TRUE(slow.WaitForPoll());
    constexpr int kWrites = 8;
    std::mutex lock;
    std::vector<std::uint64_t> pollAtAnswer;
    std::vector<int> codes;
    std::promise<void> allAnswered;
    for (int i = 0; i < kWrites; ++i) {
        slow.link->Submit({SlowLink::Word(2 * i, static_cast<std::uint16_t>(100 + i))},
                          [&](const std::vector<int>& answer) {
                              std::lock_guard guard(lock);
                              pollAtAnswer.push_back(slow.link->Latest().Poll);
                              codes.push_back(answer.at(0));
                              if (std::ssize(codes) == kWrites) {
                                  allAnswered.set_value();
                              }
                          });
    }
    allAnswered.get_future().wait();
    EXPECT_EQ(codes, std::vector<int>(kWrites, 0));
    for (int i = 1; i < kWrites; ++i) {
        EXPECT_GT(pollAtAnswer[i], pollAtAnswer[i - 1]) << "write " << i;
    }
    EXPECT_EQ(slow.plc.Word(2 * (kWrites - 1)), 100 + kWrites - 1);
}

// Writes to one item that wait together go as one, its latest value, and each is answered.
TEST(S7LinkPolls, WritesWaitingForOneItemAreCoalesced) {
    SlowLink slow(200ms);
    ASSERT_TRUE(slow.WaitForPoll());
    slow.plc.ClearWrittenItems();
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    const auto count = [&](const std::vector<int>& codes) {
        failed += codes.at(0) != 0;
        ++answered;
    };
    slow.link->Submit({SlowLink::Word(10, 1)}, count);
    for (std::uint16_t value = 1; value <= 5; ++value) {
        slow.link->Submit({SlowLink::Word(12, value)}, count);
    }
    for (int wait = 0; wait < 3000 && answered < 6; ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(answered, 6);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(slow.plc.Word(12), 5);
    const auto written = slow.plc.WrittenItems();
    EXPECT_LT(std::count_if(written.begin(), written.end(),
                            [](const auto& item) { return item.Start == 12; }),
              5);
}

// The end carries what was handed over to a slow PLC, the last write too (the exit marker).
TEST(S7LinkPolls, TheEndDeliversTheWritesHandedOver) {
    SlowLink slow(250ms);
    ASSERT_TRUE(slow.WaitForPoll());
    std::atomic<int> taken{0};
    for (int i = 0; i < 6; ++i) {
        slow.link->Submit({SlowLink::Word(2 * i, static_cast<std::uint16_t>(200 + i))},
                          [&](const std::vector<int>& codes) { taken += codes.at(0) == 0; });
    }
    const auto exitMarker = s7::ParseItemId(Item("M1.0", "BOOL"))->Where;
    slow.link->Submit({{exitMarker, exitMarker.Encode(Variant::Bool(true))}},
                      [&](const std::vector<int>& codes) { taken += codes.at(0) == 0; });
    slow.link.reset();
    EXPECT_EQ(taken, 7);
    EXPECT_TRUE(slow.plc.Marker(1, 0));
    EXPECT_EQ(slow.plc.Word(10), 205);
}

// A poll read before a write and not yet delivered must not bring back the value the write
// replaced: the station would see its own clear of a request undone.
TEST(S7LinkWrites, TheLatestPollTakesAWriteMadeAfterIt) {
    s7test::TestPlc plc;
    plc.SetByte(S7AreaMK, 14, 0x02);
    plc.SetWord(10, 2);
    S7LinkOptions options;
    options.Port = plc.Port();
    S7Link link(*s7::ParseEndpoint(s7test::TestPlc::ItemPrefix()), options);
    const int reader = 0;
    link.SetPoll(&reader, {{s7::Area::kMarkers, 14, 1}, {s7::Area::kV, 10, 2}},
                 std::chrono::hours(1));
    for (int wait = 0; wait < 300 && link.Latest().Poll == 0; ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(link.Latest().Poll, 1u);

    const auto marker = s7::ParseItemId(Item("M14.1", "BOOL"))->Where;
    const auto word = s7::ParseItemId(Item("VW10", "WORD"))->Where;
    std::promise<std::vector<int>> answered;
    link.Submit(
        {{marker, marker.Encode(Variant::Bool(false))}, {word, word.Encode(Variant::Word(0x0304))}},
        [&](const std::vector<int>& codes) { answered.set_value(codes); });
    ASSERT_EQ(answered.get_future().get(), (std::vector<int>{0, 0}));
    EXPECT_EQ(plc.Byte(S7AreaMK, 14), 0);
    const S7Snapshot latest = link.Latest();
    EXPECT_EQ(latest.Poll, 1u);
    EXPECT_EQ(latest.Bytes[static_cast<int>(s7::Area::kMarkers)][14], 0);
    EXPECT_EQ(marker.ValueIn(latest.Bytes[static_cast<int>(s7::Area::kMarkers)].data()).boolVal,
              VARIANT_FALSE);
    EXPECT_EQ(word.ValueIn(latest.Bytes[static_cast<int>(s7::Area::kV)].data()).uiVal, 0x0304);
}

// A write request never mixes areas or holds a bit with bytes, and carries as much as the PDU
// takes: the station's group block at an S7-200's PDU of 240 is one request, its marker another.
TEST(S7LinkWrites, WritesArePackedAsThePduTakes) {
    const auto at = [](s7::Area area, int byte, int size) {
        s7::ItemAddress where;
        where.area = area;
        where.byte = byte;
        return S7Write{where, std::string(static_cast<std::size_t>(size), '\x01')};
    };
    s7::ItemAddress bit;
    bit.area = s7::Area::kMarkers;
    bit.width = s7::ItemAddress::Width::kBit;
    bit.byte = 30;
    const S7Write marker{bit, "\x01"};
    const auto shape = [](const std::vector<std::vector<S7Write>>& requests) {
        std::vector<std::vector<std::pair<int, int>>> items;
        for (const auto& request : requests) {
            items.emplace_back();
            for (const S7Write& write : request) {
                items.back().emplace_back(write.Where.byte, static_cast<int>(write.Bytes.size()));
            }
        }
        return items;
    };
    using Shape = std::vector<std::vector<std::pair<int, int>>>;
    std::vector<S7Write> block;
    for (const int address : {500, 504, 508, 476, 552}) {
        block.push_back(at(s7::Area::kV, address, 4));
    }
    for (int i = 0; i < 10; ++i) {
        block.push_back(at(s7::Area::kV, 512 + 4 * i, 4));
        block.push_back(at(s7::Area::kV, 556 + 4 * i, 4));
    }
    block.push_back(marker);
    EXPECT_EQ(shape(S7Link::PackWrites(block, 240)), (Shape{{{476, 4}, {500, 96}}, {{30, 1}}}));
    // A smaller PDU splits the run; another area starts a request of its own.
    EXPECT_EQ(
        shape(S7Link::PackWrites({at(s7::Area::kV, 0, 100), at(s7::Area::kMarkers, 4, 1)}, 64)),
        (Shape{{{0, 36}}, {{36, 36}}, {{72, 28}}, {{4, 1}}}));
    // A change of mode is one request of both markers, so the PLC is never left in neither;
    // bytes after them start a request of their own.
    s7::ItemAddress manual = bit;
    manual.byte = 6;
    s7::ItemAddress automatic = manual;
    automatic.bit = 1;
    EXPECT_EQ(
        shape(S7Link::PackWrites(
            {{automatic, std::string(1, '\0')}, {manual, "\x01"}, at(s7::Area::kMarkers, 8, 1)},
            240)),
        (Shape{{{6, 1}, {6, 1}}, {{8, 1}}}));
}

}  // namespace

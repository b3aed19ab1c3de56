/*
 * Tests S7SimulatorServer through a real snap7 client connected to a free local port. The tests
 * cover data block 1 as V memory, inputs, outputs and markers, refused writes, dropped
 * connections, interrupted power, the record of groups taken and cut, and a port that is already
 * in use. The fixture gives each test a temporary folder for the record file and a fresh port, and
 * Options builds the server's settings from both. Start returns an empty value on success and an
 * error text on failure. WithPlc hands a callback the simulated PLC, so a test can set or check
 * memory directly while the client reads and writes over the network.
 */
#include "s7200sim/s7simulatorserver.h"

#include <gtest/gtest.h>
#include <snap7.h>

#include <bit>
#include <future>
#include <thread>

#include "tests/support/s7200simprocess.h"
#include "tests/support/s7testplc.h"
#include "tests/support/tempappfolder.h"

namespace {

using namespace std::chrono_literals;

// A station's side of the link, as snap7's client speaks it to an S7-200's Ethernet module.
class Client {
public:
    // The port is set before any Connect, and the 1000 ms receive timeout makes a request that
    // gets no answer return an error rather than block.
    explicit Client(std::uint16_t port) : client_(Cli_Create()) {
        Cli_SetParam(client_, p_u16_RemotePort, &port);
        int timeout = 1000;
        Cli_SetParam(client_, p_i32_RecvTimeout, &timeout);
        // snap7 takes the address first, then the local and the remote TSAP.
        Cli_SetConnectionParams(client_, "127.0.0.1", 0x1000, 0x0301);
    }
    // Cli_Destroy takes the handle's address and frees the client.
    ~Client() { Cli_Destroy(&client_); }
    int Connect() { return Cli_Connect(client_); }
    S7Object Handle() const { return client_; }

private:
    S7Object client_;
};

class S7SimulatorServerTest : public ::testing::Test {
protected:
    S7SimulatorServer::Options Options(int updatesPerStroke = 0) {
        return {port_, updatesPerStroke, 10ms, folder_.Path() / "record.txt"};
    }

    TempAppFolder folder_;
    // Each fixture instance asks for its own free port, so servers from different tests do not
    // collide.
    std::uint16_t port_ = s7test::FreePort();
};

TEST_F(S7SimulatorServerTest, ServesTheAreasHighByteFirst) {
    S7SimulatorServer server(Options());
    ASSERT_FALSE(server.Start());
    Client client(port_);
    ASSERT_EQ(client.Connect(), 0);

    // VD444 written by the station as the PLC stores it.
    const auto bits = std::bit_cast<std::uint32_t>(4.8f);
    // The bytes are ordered highest first, which is how the PLC stores a real.
    std::uint8_t real[4] = {std::uint8_t(bits >> 24), std::uint8_t(bits >> 16),
                            std::uint8_t(bits >> 8), std::uint8_t(bits)};
    // Offset 444 of data block 1 is VD444, as the Real(444) check further down confirms.
    ASSERT_EQ(Cli_DBWrite(client.Handle(), 1, 444, 4, real), 0);
    // A bit write leaves the rest of its byte (addresses the PLC program leaves alone).
    server.WithPlc([](opc::SimulatedPlc& plc) {
        plc.SetWord(0, 0x0102);
        plc.SetMarker(20, 7, true);
        plc.SetInputByte(1, 0x5A);
        plc.SetOutputByte(0, 0xA5);
    });
    std::uint8_t on = 1;
    // A bit is addressed as byte × 8 + bit, so M20.0 is 160 and M20.7 is 167.
    ASSERT_EQ(Cli_WriteArea(client.Handle(), S7AreaMK, 0, 20 * 8 + 0, 1, S7WLBit, &on), 0);

    std::uint8_t word[2] = {};
    ASSERT_EQ(Cli_DBRead(client.Handle(), 1, 0, 2, word), 0);
    EXPECT_EQ(word[0], 0x01);
    EXPECT_EQ(word[1], 0x02);
    std::uint8_t input = 0;
    std::uint8_t output = 0;
    std::uint8_t marker = 0;
    std::uint8_t markerBit = 0;
    EXPECT_EQ(Cli_EBRead(client.Handle(), 1, 1, &input), 0);
    EXPECT_EQ(Cli_ABRead(client.Handle(), 0, 1, &output), 0);
    EXPECT_EQ(Cli_MBRead(client.Handle(), 20, 1, &marker), 0);
    EXPECT_EQ(Cli_ReadArea(client.Handle(), S7AreaMK, 0, 20 * 8 + 7, 1, S7WLBit, &markerBit), 0);
    EXPECT_EQ(input, 0x5A);
    EXPECT_EQ(output, 0xA5);
    // 0x81 is bit 7, set through WithPlc, together with bit 0, written by the client (0x80 |
    // 0x01), which shows the bit write kept the rest of the byte.
    EXPECT_EQ(marker, 0x81);
    EXPECT_EQ(markerBit, 1);
    server.WithPlc([](opc::SimulatedPlc& plc) { EXPECT_EQ(plc.Real(444), 4.8f); });

    // No memory beyond V memory's end, and no other data block.
    std::uint8_t beyond[4] = {};
    // Four bytes starting 2 before kVBytes would run 2 bytes past the end of V memory.
    EXPECT_NE(Cli_DBRead(client.Handle(), 1, opc::SimulatedPlc::kVBytes - 2, 4, beyond), 0);
    EXPECT_NE(Cli_DBRead(client.Handle(), 2, 0, 2, beyond), 0);
}

TEST_F(S7SimulatorServerTest, RefusedAddressFailsItsWritesOnlyUntilAccepted) {
    S7SimulatorServer server(Options());
    ASSERT_FALSE(server.Start());
    Client client(port_);
    ASSERT_EQ(client.Connect(), 0);
    // Both a whole real and a single marker bit are refused.
    server.RefuseWrites(*opc::ParsePlcAddress("VD444"));
    server.RefuseWrites(*opc::ParsePlcAddress("M20.0"));

    std::uint8_t bytes[4] = {0x40, 0x99, 0x99, 0x9A};
    std::uint8_t on = 1;
    EXPECT_NE(Cli_DBWrite(client.Handle(), 1, 444, 4, bytes), 0);
    // Bytes 446 to 447 fall inside VD444, which spans 444 to 447, so this write is refused as
    // well.
    EXPECT_NE(Cli_DBWrite(client.Handle(), 1, 446, 2, bytes), 0);  // inside the real
    EXPECT_NE(Cli_WriteArea(client.Handle(), S7AreaMK, 0, 20 * 8, 1, S7WLBit, &on), 0);
    EXPECT_EQ(Cli_DBWrite(client.Handle(), 1, 448, 4, bytes), 0);  // the next real
    // M20.1 shares its byte with the refused M20.0 but is still accepted.
    EXPECT_EQ(Cli_WriteArea(client.Handle(), S7AreaMK, 0, 20 * 8 + 1, 1, S7WLBit, &on), 0);
    server.WithPlc([](opc::SimulatedPlc& plc) {
        EXPECT_EQ(plc.Real(444), 0.0f);
        EXPECT_FALSE(plc.Marker(20, 0));
        EXPECT_TRUE(plc.Marker(20, 1));
    });

    // Accepting one address lifts only that address, so M20.0 stays refused; nullopt at 603 lifts
    // every refusal.
    server.AcceptWrites(opc::ParsePlcAddress("VD444"));
    EXPECT_EQ(Cli_DBWrite(client.Handle(), 1, 444, 4, bytes), 0);
    EXPECT_NE(Cli_WriteArea(client.Handle(), S7AreaMK, 0, 20 * 8, 1, S7WLBit, &on), 0);
    server.AcceptWrites(std::nullopt);
    EXPECT_EQ(Cli_WriteArea(client.Handle(), S7AreaMK, 0, 20 * 8, 1, S7WLBit, &on), 0);
}

TEST_F(S7SimulatorServerTest, DroppedConnectionsAreRefusedForTheOutageAndMemoryIsKept) {
    S7SimulatorServer server(Options());
    ASSERT_FALSE(server.Start());
    Client client(port_);
    ASSERT_EQ(client.Connect(), 0);
    server.WithPlc([](opc::SimulatedPlc& plc) { plc.SetWord(100, 4711); });

    // During the 1500 ms outage, both a request on the existing connection and a new connection
    // fail.
    server.DropConnections(1500ms);
    std::uint8_t word[2] = {};
    EXPECT_NE(Cli_DBRead(client.Handle(), 1, 100, 2, word), 0);
    Client during(port_);
    EXPECT_NE(during.Connect(), 0);

    // 1700 ms outlasts the 1500 ms outage, so a new connection succeeds and sees the word kept in
    // memory.
    std::this_thread::sleep_for(1700ms);
    Client after(port_);
    ASSERT_EQ(after.Connect(), 0);
    ASSERT_EQ(Cli_DBRead(after.Handle(), 1, 100, 2, word), 0);
    // The word is rebuilt high byte first: 4711 arrives as 0x12 then 0x67.
    EXPECT_EQ(word[0] << 8 | word[1], 4711);
}

// A request on a connection of before a power cut never reaches the PLC that lost its memory,
// however late the connections are dropped; no change, no drop.
TEST_F(S7SimulatorServerTest, AnInterruptedPlcServesNoRequestOfAConnectionOfBefore) {
    S7SimulatorServer server(Options());
    ASSERT_FALSE(server.Start());
    Client client(port_);
    ASSERT_EQ(client.Connect(), 0);
    // A callback that returns false leaves the PLC unchanged; Interrupt then returns false and the
    // connection stays usable, as the write below shows.
    EXPECT_FALSE(server.Interrupt(1500ms, [](opc::SimulatedPlc&) { return false; }));
    std::uint8_t on = 1;
    ASSERT_EQ(Cli_WriteArea(client.Handle(), S7AreaMK, 0, 30 * 8, 1, S7WLBit, &on), 0);

    std::future<int> written;
    EXPECT_TRUE(server.Interrupt(1500ms, [&](opc::SimulatedPlc& plc) {
        plc.ColdRestart();
        // A write sent now waits for the PLC, and comes to it only after the cut.
        written = std::async(std::launch::async, [&] {
            return Cli_WriteArea(client.Handle(), S7AreaMK, 0, 30 * 8, 1, S7WLBit, &on);
        });
        std::this_thread::sleep_for(300ms);
        return true;
    }));
    // The write fails, and M30.0 stays clear after the cold restart.
    EXPECT_NE(written.get(), 0);
    server.WithPlc([](opc::SimulatedPlc& plc) { EXPECT_FALSE(plc.Marker(30, 0)); });
}

TEST_F(S7SimulatorServerTest, ScansThePlcProgramAndRecordsEachGroupTakenAndCut) {
    // Two updates per stroke, against 0 in the other tests.
    S7SimulatorServer server(Options(2));
    ASSERT_FALSE(server.Start());
    server.WithPlc([](opc::SimulatedPlc& plc) {
        plc.SetReal(500, 600.0f);  // the cut length
        plc.SetReal(556, 2.0f);    // two strokes of the first cut
        plc.SetMarker(30, 0, true);
    });
    const auto until = std::chrono::steady_clock::now() + 5s;
    // This polls for up to 5 s and then lets the expectations report whatever state the server
    // reached.
    while (server.FinishedGroups() < 1 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(server.TakenGroups(), 1);
    EXPECT_EQ(server.FinishedGroups(), 1);
    // RecordedBlocks gives one block per group taken, each mapping a V address to its value.
    const auto taken = RecordedBlocks(folder_.Path() / "record.txt");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].at(500), 600.0f);
    EXPECT_EQ(taken[0].at(556), 2.0f);
    EXPECT_EQ(RecordLines(folder_.Path() / "record.txt", "cut"), std::vector<std::string>{"cut 1"});
    server.WithPlc([](opc::SimulatedPlc& plc) { EXPECT_TRUE(plc.Marker(14, 1)); });
}

TEST_F(S7SimulatorServerTest, TheCutAfterASkipNamesTheGroupCutNotTheGroupsTaken) {
    S7SimulatorServer server(Options(1));
    ASSERT_FALSE(server.Start());
    const auto handGroup = [&](float strokes) {
        server.WithPlc([&](opc::SimulatedPlc& plc) {
            plc.SetReal(556, strokes);
            plc.SetMarker(30, 0, true);
        });
    };
    server.WithPlc([](opc::SimulatedPlc& plc) {
        plc.SetWord(20, 10);  // groups 0 to 10
        plc.SetWord(18, 4);   // the fifth group
    });
    handGroup(1000.0f);  // strokes enough to be skipped long before its end
    const auto until = std::chrono::steady_clock::now() + 10s;
    // This waits until the first group is taken before handing the next one, so the second group
    // counts as a new take.
    while (server.TakenGroups() < 1 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    handGroup(2.0f);  // the operator skipped the fifth group: the sixth comes
    while (server.FinishedGroups() < 1 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(server.TakenGroups(), 2);
    // Word 18 held 4 for the fifth group, which was skipped; the group cut is the sixth, so the
    // record reads "cut 6" although two groups were taken.
    EXPECT_EQ(RecordLines(folder_.Path() / "record.txt", "cut"), std::vector<std::string>{"cut 6"});
}

TEST_F(S7SimulatorServerTest, PortInUseIsNamed) {
    S7SimulatorServer first(Options());
    ASSERT_FALSE(first.Start());
    S7SimulatorServer second(Options());
    const auto error = second.Start();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("127.0.0.1:" + std::to_string(port_)), std::string::npos) << *error;
}

}  // namespace

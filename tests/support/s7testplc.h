#pragma once
// A PLC for the tests of the S7 link: snap7's server on 127.0.0.1 at a free port, serving an
// S7-200's inputs, outputs, markers and V memory (as DB1) from memory the test reads and sets,
// with writes refused on demand. Beside it a peer that speaks no S7 (it closes every connection
// at once), and a message loop whose timers the test runs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/opc/messageloop.h"

namespace s7test {

// A port on 127.0.0.1 that nothing listens on right now.
std::uint16_t FreePort();
// A socket listening on a free port of 127.0.0.1, that port given back.
int ListeningSocket(std::uint16_t* port);

class TestPlc {
public:
    // Listening at once on the port (a free one by default). PduLimit, when set, is the largest
    // PDU the PLC takes, as a small PLC offers less than a client asks for.
    explicit TestPlc(std::uint16_t port = 0, int pduLimit = 0);
    ~TestPlc();
    TestPlc(const TestPlc&) = delete;
    TestPlc& operator=(const TestPlc&) = delete;

    std::uint16_t Port() const { return port_; }
    // "MicroWin:2:127.0.0.1:1000:0301", the station's item prefix for this PLC.
    static std::string ItemPrefix();

    // The PLC switched off and on: connections dropped and none taken, then listening again.
    void Stop();
    void Start();

    // Memory, high byte first as the PLC keeps it. Area codes are snap7's (S7AreaPE ...).
    std::uint8_t Byte(int area, int byte) const;
    void SetByte(int area, int byte, std::uint8_t value);
    void SetWord(int address, std::uint16_t value);
    void SetReal(int address, float value);
    std::uint16_t Word(int address) const;
    float Real(int address) const;
    bool Marker(int byte, int bit) const;

    // Writes that cover the byte (a bit write: its byte) are refused until cleared.
    void RefuseWrites(int area, int byte) { refused_[{area, byte}] = true; }
    // The sizes of the reads the PLC served, one per item of each request.
    std::vector<int> ReadSizes() const;
    void ClearReadSizes();
    // The items the PLC wrote, in their order: area, start (a bit's: byte * 8 + bit) and bytes.
    struct WrittenItem {
        int Area;
        int Start;
        int Size;
        bool operator==(const WrittenItem&) const = default;
    };
    std::vector<WrittenItem> WrittenItems() const;
    void ClearWrittenItems();
    // The items in the order the PLC served them: 'R' for each item read, 'W' for each written.
    std::string Served() const;

private:
    static int OnReadWrite(void* self, int sender, int operation, void* tag, void* data);
    std::vector<std::uint8_t>* AreaBytes(int area, int db);

    std::uint16_t port_;
    std::uintptr_t server_;
    mutable std::mutex lock_;
    std::map<int, std::vector<std::uint8_t>> memory_;
    std::map<std::pair<int, int>, bool> refused_;
    std::vector<int> readSizes_;
    std::vector<WrittenItem> writtenItems_;
    std::string served_;
};

// Another service on the port, no PLC: it listens on a free port and closes every connection as
// soon as it comes, or keeps it open and says nothing. Or a port where nothing takes a
// connection, as at an address where no host answers: the connect runs into its timeout.
class OtherService {
public:
    enum class Manner { kClosesAtOnce, kSaysNothing, kTakesNoConnection };
    explicit OtherService(Manner manner);
    ~OtherService();
    std::uint16_t Port() const { return port_; }

private:
    int socket_;
    std::uint16_t port_;
    std::vector<int> open_;  // the connections kept, by the acceptor
    std::thread acceptor_;
};

// The user-interface loop of a test without windows: RunUntil ticks every timer at its period.
class TestLoop : public opc::MessageLoop {
public:
    TestLoop();
    ~TestLoop() override;
    std::unique_ptr<opc::LoopTimer> StartTimer(std::chrono::milliseconds period,
                                               std::function<void()> tick) override;
    // Runs the timers until done() holds or the time is up; whether done() held.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds longest);
    void RunFor(std::chrono::milliseconds time);

private:
    struct Entry {
        std::chrono::milliseconds Period;
        std::function<void()> Tick;
        std::chrono::steady_clock::time_point Next;
    };
    class Timer;
    std::map<int, Entry> timers_;
    int nextId_ = 1;
};

}  // namespace s7test

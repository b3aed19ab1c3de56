/*
 * Serves S7 requests through snap7 from byte areas held in this process. OnReadWrite, called by
 * the snap7 server for each item and run under lock_, checks the item against its area, logs it in
 * served_, readSizes_ and writtenItems_, and copies bytes in or out. The test reads and sets the
 * same memory through the locked accessors. OtherService stands in for a peer that is no PLC,
 * using a listening socket. TestLoop registers itself as the message loop and fires its timers
 * only inside RunUntil.
 */
#include "tests/support/s7testplc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <snap7.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <stdexcept>

namespace s7test {

// Binding to port 0 lets the system pick a free port, and getsockname then reads the chosen port
// back.
int ListeningSocket(std::uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no socket on 127.0.0.1");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

namespace {

constexpr int kVMemoryDb = 1;

}  // namespace

std::uint16_t FreePort() {
    std::uint16_t port = 0;
    ::close(ListeningSocket(&port));
    return port;
}

TestPlc::TestPlc(std::uint16_t port, int pduLimit)
    : port_(port ? port : FreePort()), server_(Srv_Create()) {
    // Area sizes are in bytes. OnReadWrite refuses any item that reaches past the end of its area,
    // so DB1 (V memory) offers addresses 0 to 10239.
    memory_[S7AreaPE].assign(16, 0);
    memory_[S7AreaPA].assign(16, 0);
    memory_[S7AreaMK].assign(32, 0);
    memory_[S7AreaDB].assign(10240, 0);
    std::uint16_t listenPort = port_;
    Srv_SetParam(server_, p_u16_LocalPort, &listenPort);
    if (pduLimit > 0) {
        std::int32_t pdu = pduLimit;
        Srv_SetParam(server_, p_i32_PDURequest, &pdu);
    }
    // A lambda that captures nothing converts to the plain function pointer snap7 takes, and this
    // comes back as self.
    Srv_SetRWAreaCallback(
        server_,
        [](void* self, int sender, int operation, PS7Tag tag, void* data) {
            return OnReadWrite(self, sender, operation, tag, data);
        },
        this);
    Start();
}

TestPlc::~TestPlc() {
    Srv_Stop(server_);
    S7Object server = server_;
    Srv_Destroy(&server);
}

std::string TestPlc::ItemPrefix() {
    return "MicroWin:2:127.0.0.1:1000:0301";
}

void TestPlc::Stop() {
    Srv_Stop(server_);
}

void TestPlc::Start() {
    if (Srv_StartTo(server_, "127.0.0.1") != 0) {
        throw std::runtime_error("the test PLC cannot listen on its port");
    }
}

std::vector<std::uint8_t>* TestPlc::AreaBytes(int area, int db) {
    // Only DB1 holds memory. Any other DB number, like an area missing from memory_, gives null
    // and so a refused item.
    if (area == S7AreaDB && db != kVMemoryDb) {
        return nullptr;
    }
    const auto found = memory_.find(area);
    return found == memory_.end() ? nullptr : &found->second;
}

int TestPlc::OnReadWrite(void* self, int, int operation, void* tagPointer, void* data) {
    auto& plc = *static_cast<TestPlc*>(self);
    const auto& tag = *static_cast<PS7Tag>(tagPointer);
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::lock_guard lock(plc.lock_);
    std::vector<std::uint8_t>* area = plc.AreaBytes(tag.Area, tag.DBNumber);
    const bool bit = tag.WordLen == S7WLBit;
    // A bit item's Start counts bits: Start 13 is byte 1, bit 5, and the item covers one byte.
    const int start = bit ? tag.Start / 8 : tag.Start;
    const int size = bit ? 1 : tag.Size;
    // For example, a 4-byte read at 10238 of DB1 ends at 10242, past 10240, and returns 1; refused
    // items like this are not logged.
    if (!area || start < 0 || start + size > static_cast<int>(area->size())) {
        return 1;
    }
    // This is logged before the refusal check below, so a refused write still shows as 'W' in
    // Served but does not appear in WrittenItems.
    plc.served_.push_back(operation == OperationRead ? 'R' : 'W');
    if (operation == OperationRead) {
        plc.readSizes_.push_back(size);
        std::memcpy(bytes, area->data() + start, static_cast<std::size_t>(size));
        return 0;
    }
    // One refused byte anywhere in the item refuses the whole write and leaves memory unchanged.
    for (int byte = start; byte < start + size; ++byte) {
        if (plc.refused_[{tag.Area, byte}]) {
            return 1;
        }
    }
    plc.writtenItems_.push_back({tag.Area, tag.Start, size});
    if (bit) {
        // Only the lowest bit of the data decides whether the bit is set or cleared; the other
        // bits of the byte keep their values.
        const auto mask = static_cast<std::uint8_t>(1u << (tag.Start % 8));
        (*area)[start] = (bytes[0] & 1) ? (*area)[start] | mask : (*area)[start] & ~mask;
    } else {
        std::memcpy(area->data() + start, bytes, static_cast<std::size_t>(size));
    }
    return 0;
}

std::string TestPlc::Served() const {
    std::lock_guard lock(lock_);
    return served_;
}

std::uint8_t TestPlc::Byte(int area, int byte) const {
    std::lock_guard lock(lock_);
    return memory_.at(area).at(byte);
}

void TestPlc::SetByte(int area, int byte, std::uint8_t value) {
    std::lock_guard lock(lock_);
    memory_.at(area).at(byte) = value;
}

// High byte first: 0x1234 puts 0x12 at address and 0x34 at address + 1, in DB1.
void TestPlc::SetWord(int address, std::uint16_t value) {
    SetByte(S7AreaDB, address, static_cast<std::uint8_t>(value >> 8));
    SetByte(S7AreaDB, address + 1, static_cast<std::uint8_t>(value));
}

// The float's bits go high word first, so 1.0f (0x3F800000) fills four bytes 3F 80 00 00.
void TestPlc::SetReal(int address, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    SetWord(address, static_cast<std::uint16_t>(bits >> 16));
    SetWord(address + 2, static_cast<std::uint16_t>(bits));
}

std::uint16_t TestPlc::Word(int address) const {
    return static_cast<std::uint16_t>(Byte(S7AreaDB, address) << 8 | Byte(S7AreaDB, address + 1));
}

float TestPlc::Real(int address) const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(Word(address)) << 16 |
                                Word(address + 2));
}

bool TestPlc::Marker(int byte, int bit) const {
    return (Byte(S7AreaMK, byte) >> bit) & 1;
}

std::vector<int> TestPlc::ReadSizes() const {
    std::lock_guard lock(lock_);
    return readSizes_;
}

std::vector<TestPlc::WrittenItem> TestPlc::WrittenItems() const {
    std::lock_guard lock(lock_);
    return writtenItems_;
}

void TestPlc::ClearWrittenItems() {
    std::lock_guard lock(lock_);
    writtenItems_.clear();
}

void TestPlc::ClearReadSizes() {
    std::lock_guard lock(lock_);
    readSizes_.clear();
}

OtherService::OtherService(Manner manner) : socket_(ListeningSocket(&port_)) {
    if (manner == Manner::kTakesNoConnection) {
        // A queue of one, filled: the system drops the next connects' first packets.
        ::listen(socket_, 0);
        open_.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        ::connect(open_.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // kTakesNoConnection starts no acceptor thread, so acceptor_ stays unjoinable and the
        // destructor skips the join.
        return;
    }
    // Only this thread writes open_, and the destructor reads it only after the join.
    acceptor_ = std::thread([this, manner] {
        for (;;) {
            const int connection = ::accept(socket_, nullptr, nullptr);
            if (connection < 0) {
                return;  // the listening socket was shut down
            }
            if (manner == Manner::kClosesAtOnce) {
                ::close(connection);
            } else {
                open_.push_back(connection);
            }
        }
    });
}

OtherService::~OtherService() {
    ::shutdown(socket_, SHUT_RDWR);
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    ::close(socket_);
    for (const int connection : open_) {
        ::close(connection);
    }
}

class TestLoop::Timer : public opc::LoopTimer {
public:
    Timer(TestLoop& loop, int id) : loop_(loop), id_(id) {}
    // Dropping the timer's handle erases its entry, so its tick never runs again; the handle must
    // not outlive the loop.
    ~Timer() override { loop_.timers_.erase(id_); }

private:
    TestLoop& loop_;
    int id_;
};

TestLoop::TestLoop() {
    opc::SetMessageLoop(this);
}

TestLoop::~TestLoop() {
    opc::SetMessageLoop(nullptr);
}

std::unique_ptr<opc::LoopTimer> TestLoop::StartTimer(std::chrono::milliseconds period,
                                                     std::function<void()> tick) {
    const int id = nextId_++;
    timers_[id] = {period, std::move(tick), std::chrono::steady_clock::now() + period};
    return std::make_unique<Timer>(*this, id);
}

bool TestLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds longest) {
    const auto end = std::chrono::steady_clock::now() + longest;
    // done is checked before any tick, so a condition that already holds returns true without
    // running a timer.
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return false;
        }
        std::vector<int> due;
        for (const auto& [id, entry] : timers_) {
            if (entry.Next <= now) {
                due.push_back(id);
            }
        }
        // A tick may stop its own timer or others.
        for (const int id : due) {
            const auto found = timers_.find(id);
            if (found != timers_.end()) {
                // Next is counted from this pass, so a late pass does not run missed ticks again
                // to catch up.
                found->second.Next = now + found->second.Period;
                // The tick is copied because running it may erase its own entry, and with it the
                // function stored there.
                const auto tick = found->second.Tick;
                tick();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void TestLoop::RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
}

}  // namespace s7test

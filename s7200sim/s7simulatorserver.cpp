#include "s7200sim/s7simulatorserver.h"

#include <snap7.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <span>

namespace {

// V memory is data block 1.
constexpr int kVMemoryBlock = 1;
// VW18, the group the saw holds, counted from 0.
constexpr int kCurrentGroupWord = 18;

std::optional<opc::SimulatedPlc::Area> AreaOf(int s7Area, int dbNumber) {
    switch (s7Area) {
        case S7AreaPE:
            return opc::SimulatedPlc::kInputArea;
        case S7AreaPA:
            return opc::SimulatedPlc::kOutputArea;
        case S7AreaMK:
            return opc::SimulatedPlc::kMarkerArea;
        case S7AreaDB:
            if (dbNumber == kVMemoryBlock) {
                return opc::SimulatedPlc::kVArea;
            }
            break;
    }
    return std::nullopt;
}

// Bytes of one element; 0 for what an S7-200 has no memory for here (timers, counters).
int ElementBytes(int wordLength) {
    switch (wordLength) {
        case S7WLBit:
        case S7WLByte:
            return 1;
        case S7WLWord:
            return 2;
        case S7WLDWord:
        case S7WLReal:
            return 4;
    }
    return 0;
}

int S7API OnReadWrite(void* server, int, int operation, PS7Tag tag, void* data) {
    return static_cast<S7SimulatorServer*>(server)->ServeArea(
        operation, tag->Area, tag->DBNumber, tag->Start, tag->Size, tag->WordLen, data);
}

std::string Snap7ErrorText(int error) {
    char text[256] = {};
    Srv_ErrorText(error, text, sizeof text);
    return text;
}

}  // namespace

S7SimulatorServer::S7SimulatorServer(Options options) : options_(std::move(options)) {
    plc_.SetPlaysDownload(true);
    plc_.SetPlaysMachine(true);
    plc_.SetUpdatesPerStroke(options_.UpdatesPerStroke);
}

S7SimulatorServer::~S7SimulatorServer() {
    {
        std::lock_guard lock(scanLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (scanThread_.joinable()) {
        scanThread_.join();
    }
    if (server_ != 0) {
        Srv_Stop(server_);
        Srv_Destroy(&server_);
    }
}

std::optional<std::string> S7SimulatorServer::Start() {
    server_ = Srv_Create();
    std::uint16_t port = options_.Port;
    Srv_SetParam(server_, p_u16_LocalPort, &port);
    Srv_SetRWAreaCallback(server_, OnReadWrite, this);
    if (auto error = Listen()) {
        return error;
    }
    scanThread_ = std::thread([this] { ScanLoop(); });
    return std::nullopt;
}

std::optional<std::string> S7SimulatorServer::Listen() {
    std::lock_guard lock(listenLock_);
    if (const int error = Srv_StartTo(server_, "127.0.0.1"); error != 0) {
        return "cannot serve 127.0.0.1:" + std::to_string(options_.Port) + ": " +
               Snap7ErrorText(error);
    }
    return std::nullopt;
}

void S7SimulatorServer::WithPlc(const std::function<void(opc::SimulatedPlc&)>& use) {
    std::lock_guard lock(plcLock_);
    use(plc_);
}

void S7SimulatorServer::RefuseWrites(const opc::PlcAddress& address) {
    std::lock_guard lock(plcLock_);
    refusedWrites_.push_back(address);
}

void S7SimulatorServer::AcceptWrites(const std::optional<opc::PlcAddress>& address) {
    std::lock_guard lock(plcLock_);
    if (!address) {
        refusedWrites_.clear();
        return;
    }
    std::erase_if(refusedWrites_, [&](const opc::PlcAddress& refused) {
        return refused.Area == address->Area && refused.Byte == address->Byte &&
               refused.Bit == address->Bit;
    });
}

void S7SimulatorServer::DropConnections(std::chrono::milliseconds outage) {
    {
        std::lock_guard lock(scanLock_);
        outageEnds_ = std::chrono::steady_clock::now() + outage;
    }
    // Stopping waits for snap7's workers, which may wait for plcLock_: never under it.
    std::lock_guard lock(listenLock_);
    Srv_Stop(server_);
    wake_.notify_all();
}

bool S7SimulatorServer::Interrupt(std::chrono::milliseconds outage,
                                  const std::function<bool(opc::SimulatedPlc&)>& change) {
    {
        std::lock_guard lock(plcLock_);
        if (!change(plc_)) {
            return false;
        }
        interrupted_ = true;
    }
    DropConnections(outage);
    std::lock_guard lock(plcLock_);
    interrupted_ = false;
    return true;
}

int S7SimulatorServer::TakenGroups() {
    std::lock_guard lock(plcLock_);
    return static_cast<int>(plc_.TakenGroups().size());
}

int S7SimulatorServer::FinishedGroups() {
    std::lock_guard lock(plcLock_);
    return plc_.FinishedGroups();
}

bool S7SimulatorServer::Refused(opc::SimulatedPlc::Area area, int start, int bytes, int bit) const {
    return std::any_of(refusedWrites_.begin(), refusedWrites_.end(), [&](const opc::PlcAddress& a) {
        return a.TouchedBy(area, start, bytes, bit);
    });
}

// snap7 gives a bit's address as byte * 8 + bit, every other start in bytes; a bit is read as
// its whole byte, which snap7 masks. Anything outside the areas is refused (nonzero).
int S7SimulatorServer::ServeArea(int operation, int s7Area, int dbNumber, int start, int amount,
                                 int wordLength, void* data) {
    const auto area = AreaOf(s7Area, dbNumber);
    const int elementBytes = ElementBytes(wordLength);
    if (!area || elementBytes == 0 || amount < 0 || start < 0) {
        return 1;
    }
    const bool isBit = wordLength == S7WLBit;
    const int byte = isBit ? start / 8 : start;
    const int bytes = isBit ? 1 : amount * elementBytes;
    auto* buffer = static_cast<std::uint8_t*>(data);
    std::lock_guard lock(plcLock_);
    if (interrupted_) {
        return 1;
    }
    if (operation == OperationRead) {
        return plc_.ReadBytes(*area, byte, std::span(buffer, bytes)) ? 0 : 1;
    }
    const int bit = isBit ? start % 8 : -1;
    if (Refused(*area, byte, bytes, bit) || byte + bytes > opc::SimulatedPlc::kAreaBytes[*area]) {
        return 1;
    }
    if (isBit) {
        plc_.SetBitAt(*area, byte, bit, (buffer[0] & 1) != 0);
        return 0;
    }
    return plc_.WriteBytes(*area, byte, std::span<const std::uint8_t>(buffer, bytes)) ? 0 : 1;
}

void S7SimulatorServer::ScanLoop() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock scan(scanLock_);
    while (!stopping_) {
        next += options_.ScanPeriod;
        wake_.wait_until(scan, next, [this] { return stopping_; });
        if (stopping_) {
            break;
        }
        if (outageEnds_ && std::chrono::steady_clock::now() >= *outageEnds_) {
            outageEnds_.reset();
            scan.unlock();
            const bool listens = !Listen();
            scan.lock();
            if (!listens) {
                outageEnds_ = std::chrono::steady_clock::now();  // tried again next scan
            }
        }
        std::lock_guard lock(plcLock_);
        plc_.Scan();
        RecordProgress();
    }
}

// One line a group taken (its block of reals) and a group cut, flushed at once: the record
// outlives a simulator that is killed.
void S7SimulatorServer::RecordProgress() {
    const auto& taken = plc_.TakenGroups();
    std::ofstream record;
    if (!options_.RecordFile.empty() &&
        (taken.size() > recordedTaken_ || plc_.FinishedGroups() > recordedCut_)) {
        record.open(options_.RecordFile, std::ios::app);
        // Every real as it was taken, to the last bit.
        record.imbue(std::locale::classic());
        record.precision(std::numeric_limits<float>::max_digits10);
    }
    for (; recordedTaken_ < taken.size(); ++recordedTaken_) {
        if (record) {
            record << "taken " << recordedTaken_ + 1;
            for (const auto& [address, value] : taken[recordedTaken_]) {
                record << " VD" << address << '=' << value;
            }
            record << '\n';
        }
    }
    // A group is cut in a scan of its own, and VW18 moves on to the next group only in a later
    // one: the group cut is the one VW18 holds, numbered as the screens show it.
    for (; recordedCut_ < plc_.FinishedGroups(); ++recordedCut_) {
        if (record) {
            record << "cut " << plc_.Word(kCurrentGroupWord) + 1 << '\n';
        }
    }
}

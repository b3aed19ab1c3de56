#pragma once
// The simulated S7-200 (platform/opc/simulatedplc.h) served over the S7 protocol by snap7's
// server on 127.0.0.1: IB as inputs, QB as outputs, M as markers, V memory as DB1, all high byte
// first as the PLC keeps them. Its program scans on a thread of its own, whether stations are
// connected or not; snap7's threads reach the memory through a callback under the same lock.
// An instructor (or a test) raises faults, makes the PLC refuse writes and drops the
// connections while it runs.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/opc/plcaddress.h"
#include "platform/opc/simulatedplc.h"

class S7SimulatorServer {
public:
    struct Options {
        std::uint16_t Port = 102;
        int UpdatesPerStroke = 4;
        std::chrono::milliseconds ScanPeriod{50};
        // Where every group taken and cut is appended; none: kept in memory only.
        std::filesystem::path RecordFile;
    };

    explicit S7SimulatorServer(Options options);
    ~S7SimulatorServer();
    S7SimulatorServer(const S7SimulatorServer&) = delete;
    S7SimulatorServer& operator=(const S7SimulatorServer&) = delete;

    // Listens and scans; the error's text when the port cannot be served.
    std::optional<std::string> Start();

    // Runs `use` on the PLC's memory under the lock.
    void WithPlc(const std::function<void(opc::SimulatedPlc&)>& use);
    // Writes touching the address are refused until AcceptWrites.
    void RefuseWrites(const opc::PlcAddress& address);
    // Takes writes to the address again; none: to every address.
    void AcceptWrites(const std::optional<opc::PlcAddress>& address);
    // Every connection is closed and new ones are refused for that long.
    void DropConnections(std::chrono::milliseconds outage);
    // A power cut or a restart: where `change` changes the PLC (it says whether it did), the
    // connections are dropped for the outage as one step with it, since a PLC that lost its power
    // answers nothing more on a connection of before. A request that comes between is refused.
    bool Interrupt(std::chrono::milliseconds outage,
                   const std::function<bool(opc::SimulatedPlc&)>& change);

    // The groups taken and cut so far.
    int TakenGroups();
    int FinishedGroups();

    // snap7's read and write callback; not for other callers.
    int ServeArea(int operation, int area, int dbNumber, int start, int amount, int wordLength,
                  void* data);

private:
    void ScanLoop();
    void RecordProgress();
    bool Refused(opc::SimulatedPlc::Area area, int start, int bytes, int bit) const;
    std::optional<std::string> Listen();

    Options options_;
    std::uintptr_t server_ = 0;  // snap7's S7Object

    std::mutex plcLock_;  // the memory, the refused writes and the record
    opc::SimulatedPlc plc_;
    std::vector<opc::PlcAddress> refusedWrites_;
    bool interrupted_ = false;  // changed by Interrupt, its connections not yet dropped
    std::size_t recordedTaken_ = 0;
    int recordedCut_ = 0;

    std::mutex listenLock_;  // snap7's start and stop; never taken under plcLock_
    std::mutex scanLock_;    // the scan thread's state
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> outageEnds_;
    std::thread scanThread_;
};

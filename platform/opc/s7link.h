#pragma once
// The connection to one S7-200 over ISO-on-TCP (snap7's client), kept by a worker thread of its
// own: it connects, reads what the groups want at their rate and keeps the latest bytes, and
// when the PLC stops answering it drops the connection and tries again, waiting longer each
// time up to a bound. Writes and reads for a caller go out on the caller's thread between the
// worker's polls; while the link is known down they fail at once, and none holds the caller
// longer than CallerLongest, however late the PLC answers. Once a caller has waited that long for
// a poll, the callers after it fail at once until that poll has ended: a run of writes is held
// no longer than one.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/opc/s7itemid.h"

namespace opc {

struct S7LinkOptions {
    std::uint16_t Port = 102;
    std::chrono::milliseconds ConnectTimeout{1000};
    std::chrono::milliseconds AnswerTimeout{500};
    int PduRequest = 480;  // the PLC answers with what it can take
    std::chrono::milliseconds FirstRetry{250};
    std::chrono::milliseconds LongestRetry{2000};
    // The longest a caller's write or read holds its thread (the window's): waiting for a poll
    // under way and the PLC's answer together.
    std::chrono::milliseconds CallerLongest{250};
};

// A run of bytes of one area.
struct S7Block {
    s7::Area Area = s7::Area::kV;
    int Start = 0;
    int Size = 0;
};

// What the worker last read. Bytes of an area that no read covered, or whose read the PLC
// refused, are marked unread.
struct S7Snapshot {
    std::uint64_t Connection = 0;  // counts the connects; 0 before the first
    std::uint64_t Poll = 0;        // counts the polls of all connections
    std::uint64_t Losses = 0;      // as Losses() when it was taken
    bool Up = false;
    std::array<std::vector<std::uint8_t>, s7::kAreaCount> Bytes;
    std::array<std::vector<bool>, s7::kAreaCount> Read;
};

class S7Link {
public:
    S7Link(s7::Endpoint plc, S7LinkOptions options);
    // Stops the worker; an attempt under way ends within its timeouts.
    ~S7Link();
    S7Link(const S7Link&) = delete;
    S7Link& operator=(const S7Link&) = delete;

    const s7::Endpoint& Plc() const { return plc_; }
    // "192.168.2.1:102"
    std::string AddressText() const;

    // Waits until the first connect attempt has ended, at most the time given; whether it has.
    bool WaitForFirstAttempt(std::chrono::milliseconds longest);
    std::chrono::steady_clock::duration Age() const {
        return std::chrono::steady_clock::now() - started_;
    }
    bool Up() const;
    // Why the last attempt or call failed, for the operator ("连接被拒绝" ...); empty while up.
    std::string LastError() const;
    // How many times the link went down since it started.
    std::uint64_t Losses() const;

    // What one reader (a group) wants polled, at what period; empty blocks take it out.
    void SetPoll(const void* reader, std::vector<S7Block> blocks, std::chrono::milliseconds period);
    S7Snapshot Latest() const;

    // The PLC's answer code of snap7; 0 done. A failure that loses the link marks it down.
    int Write(const s7::ItemAddress& where, const std::string& bytes);
    // Reads the blocks into the snapshot's areas now, between two polls.
    int Read(const std::vector<S7Block>& blocks, S7Snapshot& into);

    // snap7's answer codes of a write the PLC itself refused, not the link.
    static bool IsRefusal(int code);
    static constexpr int kLinkDown = -1;  // a call made while the link is down
    static constexpr int kBusy = -2;      // a poll under way took the caller's time
    // The words for the operator of a failure's code.
    static std::string ErrorText(int code);

    // The blocks split and packed into requests that the negotiated PDU takes: each request a
    // list of blocks, none bigger than a PDU's data can carry.
    static std::vector<std::vector<S7Block>> PackRequests(const std::vector<S7Block>& blocks,
                                                          int pduLength);

private:
    void Run();
    bool Connect();
    void Poll();
    int ReadLocked(const std::vector<S7Block>& blocks, S7Snapshot& into);
    void KeepWritten(const s7::ItemAddress& where, const std::string& bytes);
    int CallWhileUp(const std::function<int()>& call);
    void LoseLocked(int code);
    std::vector<S7Block> WantedBlocks() const;
    std::chrono::milliseconds PollPeriod() const;
    void SetAnswerTimeout(std::chrono::milliseconds timeout);

    const s7::Endpoint plc_;
    const S7LinkOptions options_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    void* client_;                       // snap7's client, used under clientLock_ only
    std::vector<std::uint8_t> scratch_;  // the read items' buffers, under clientLock_

    // Held around every call on the client: the worker's polls and the callers' writes.
    std::timed_mutex clientLock_;

    mutable std::mutex stateLock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool attempted_ = false;
    bool up_ = false;
    bool pollsChanged_ = false;
    bool pollOverdue_ = false;  // a caller gave up waiting for the poll under way
    std::uint64_t connections_ = 0;
    std::uint64_t losses_ = 0;  // one for each connection lost
    std::string lastError_;
    int pduLength_ = 0;
    std::map<const void*, std::pair<std::vector<S7Block>, std::chrono::milliseconds>> polls_;
    S7Snapshot latest_;

    std::thread worker_;
};

}  // namespace opc

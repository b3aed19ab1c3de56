#pragma once
// The connection to one S7-200 over ISO-on-TCP (snap7's client), kept by a worker thread of its
// own: it connects, reads what the groups want at their rate and keeps the latest bytes, and
// when the PLC stops answering it drops the connection and tries again, waiting longer each
// time up to a bound. Only the worker speaks to the PLC: callers hand it writes as requests,
// which it carries in their order and answers through the caller's completion, on the worker.
// While requests wait, polls and requests take turns, so that neither starves the other however
// slowly the PLC answers. A request that has waited longer than its time (QueueLongest and the
// PLC's measured pace), or that finds the link down, fails unsent, so a dead PLC fails writes
// within its limits. At the end the worker carries what was handed to it, for a bounded time.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/opc/s7itemid.h"

using S7Object = std::uintptr_t;

namespace opc {

struct S7LinkOptions {
    std::uint16_t Port = 102;
    std::chrono::milliseconds ConnectTimeout{1000};
    std::chrono::milliseconds AnswerTimeout{500};
    int PduRequest = 480;  // the PLC answers with what it can take
    std::chrono::milliseconds FirstRetry{250};
    std::chrono::milliseconds LongestRetry{2000};
    // The longest a request waits for its turn at no measured pace; it may wait two of the PLC's
    // answers longer for each request ahead of it (its own turn and a poll's). One that cannot
    // go out in that time fails with kBusy.
    std::chrono::milliseconds QueueLongest{1000};
    // The longest the end waits for the requests handed over to go out.
    std::chrono::milliseconds ExitLongest{5000};
    // A link up whose last poll came through longer ago than this holds stale data: several
    // times the slowest pace at which a PLC still answers within AnswerTimeout.
    std::chrono::milliseconds StaleAfter{2000};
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
    // When the last poll came through, or the connection was made before the first.
    std::chrono::steady_clock::time_point PolledAt;
    std::array<std::vector<std::uint8_t>, s7::kAreaCount> Bytes;
    std::array<std::vector<bool>, s7::kAreaCount> Read;
};

// Whether the snapshot's bytes are stale at now: the link is up, yet no poll has come through
// for longer than staleAfter.
bool IsStale(const S7Snapshot& snapshot, std::chrono::steady_clock::time_point now,
             std::chrono::milliseconds staleAfter);

// One write of an item's bytes.
struct S7Write {
    s7::ItemAddress Where;
    std::string Bytes;
};

// snap7's answer code for each write of a request, in their order; 0 taken.
using S7WriteDone = std::function<void(const std::vector<int>& codes)>;

class S7Link {
public:
    S7Link(s7::Endpoint plc, S7LinkOptions options);
    // Stops the worker; an attempt under way ends within its timeouts.
    ~S7Link();
    S7Link(const S7Link&) = delete;
    S7Link& operator=(const S7Link&) = delete;

    const s7::Endpoint& Plc() const { return plc_; }
    const S7LinkOptions& Options() const { return options_; }
    // "192.168.2.1:102"
    std::string AddressText() const;

    // Whether the first connect attempt has ended.
    bool Attempted() const;
    std::chrono::steady_clock::duration Age() const {
        return std::chrono::steady_clock::now() - started_;
    }
    bool Up() const;
    // Why the last attempt or call failed, for the operator ("连接被拒绝" ...); empty while up.
    std::string LastError() const;
    // How many times the link went down since it started.
    std::uint64_t Losses() const;
    // The PLC's pace: the time it took to answer a request, averaged over the last few; zero
    // before the first answer.
    std::chrono::microseconds Pace() const;

    // What one reader (a group) wants polled, at what period; empty blocks take it out.
    void SetPoll(const void* reader, std::vector<S7Block> blocks, std::chrono::milliseconds period);
    S7Snapshot Latest() const;

    // The writes go to the PLC in their order, adjacent bytes of one area as one item, in as few
    // requests as the PDU takes; an area change, or a change between bits and bytes, starts a new
    // request. Once a request fails, the requests after it are not sent and every write fails
    // with its code: a write that must follow the taking of others (a marker that says a block is
    // there) goes last. done runs once, on the worker. A failure that loses the link marks it
    // down. A request of one write to an item for which a request of one write still waits
    // replaces that one's value where it stands, and both are answered alike, as an OPC server
    // coalesces writes.
    void Submit(std::vector<S7Write> writes, S7WriteDone done);
    // How many requests (reads and writes) the PLC answered.
    std::uint64_t Requests() const { return requestsAnswered_; }
    // How many calls on snap7's client ran on a thread other than the worker: none may.
    std::uint64_t ForeignCalls() const { return foreignCalls_; }

    // snap7's answer codes of a write the PLC itself refused, not the link.
    static bool IsRefusal(int code);
    static constexpr int kLinkDown = -1;  // a call made while the link is down
    static constexpr int kBusy = -2;      // the request waited its longest for its turn
    // The words for the operator of a failure's code.
    static std::string ErrorText(int code);

    // The blocks split and packed into requests that the negotiated PDU takes: each request a
    // list of blocks, none bigger than a PDU's data can carry.
    static std::vector<std::vector<S7Block>> PackRequests(const std::vector<S7Block>& blocks,
                                                          int pduLength);
    // The writes as write requests: runs of adjacent bytes of one area, split and packed as the
    // PDU takes; bits that follow one another share a request (a change of mode goes whole),
    // and a bit after bytes, or bytes after a bit, start a new one; a request never mixes areas.
    static std::vector<std::vector<S7Write>> PackWrites(const std::vector<S7Write>& writes,
                                                        int pduLength);

private:
    struct Request {
        std::vector<S7Write> Writes;
        S7WriteDone Done;
        std::chrono::steady_clock::time_point Queued;
        std::size_t Ahead = 0;  // requests waiting before it when it came
    };

    void Run();
    bool Connect();
    void Poll();
    void Serve(Request& request);
    void Carry(Request& request);
    bool Coalesce(std::vector<S7Write>& writes, S7WriteDone& done);
    std::chrono::steady_clock::duration LongestWait(const Request& request) const;
    void NotePace(std::chrono::steady_clock::duration answered);
    void Drain();
    static void Fail(Request& request, int code);
    void FailQueued(int code);
    int PduLength() const;
    std::vector<int> WriteNow(const std::vector<S7Write>& writes);
    int ReadNow(const std::vector<S7Block>& blocks, S7Snapshot& into);
    void KeepWritten(const s7::ItemAddress& where, const std::string& bytes);
    // Every call on snap7's client goes through here: it counts those off the worker.
    S7Object Client();
    void Lose(int code);
    std::vector<S7Block> WantedBlocks() const;
    std::chrono::milliseconds PollPeriod() const;
    void SetAnswerTimeout(std::chrono::milliseconds timeout);

    const s7::Endpoint plc_;
    const S7LinkOptions options_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    void* client_;                       // snap7's client, the worker's alone
    std::vector<std::uint8_t> scratch_;  // the read items' buffers, the worker's alone
    std::atomic<std::uint64_t> foreignCalls_{0};
    std::atomic<std::uint64_t> requestsAnswered_{0};
    // Set by the worker itself as it starts: the constructor's thread never writes what the
    // worker reads.
    std::atomic<std::thread::id> workerId_{};

    mutable std::mutex stateLock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool attempted_ = false;
    bool up_ = false;
    bool pollsChanged_ = false;
    std::deque<Request> requests_;
    std::uint64_t connections_ = 0;
    std::uint64_t losses_ = 0;  // one for each connection lost
    std::string lastError_;
    int pduLength_ = 0;
    std::chrono::microseconds pace_{0};
    std::map<const void*, std::pair<std::vector<S7Block>, std::chrono::milliseconds>> polls_;
    S7Snapshot latest_;

    std::thread worker_;
};

}  // namespace opc

#include "platform/opc/s7link.h"

#include <snap7.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <span>
#include <utility>

namespace opc {
namespace {

using s7::Area;

// The largest PDU of the S7 family; a peer that offers more is taken at this.
constexpr int kLargestPdu = 960;
// Below this no PLC of the family answers: the peer speaks something else.
constexpr int kSmallestPdu = 64;
// A read answer's header, function and item count, and each item's own header.
constexpr int kAnswerHead = 14;
constexpr int kAnswerItemHead = 4;
// A read request's header, function and item count, and each item's address.
constexpr int kRequestHead = 12;
constexpr int kRequestItem = 12;
// A write request's header and item count, and each item's data header.
constexpr int kWriteHead = 12;
constexpr int kWriteItemData = 4;
// snap7 copies as many bytes as the peer's answer says into an item's buffer: room for the
// most an answer can claim, so that a peer that claims more than asked cannot overrun it.
constexpr std::size_t kItemBuffer = 0x10000 + 8;

int WireArea(Area area) {
    switch (area) {
        case Area::kInputs:
            return S7AreaPE;
        case Area::kOutputs:
            return S7AreaPA;
        case Area::kMarkers:
            return S7AreaMK;
        case Area::kV:
            break;
    }
    return S7AreaDB;
}

constexpr int kVMemoryDb = 1;

constexpr char kNoS7Answer[] = "对方不是S7 PLC，或不接受本站的TSAP";
constexpr char kNothingAnswers[] = "该地址和端口无应答";

// Nothing took the connection in time: no host at the address, or none that takes the port.
bool IsSilence(int code) {
    return code == ETIMEDOUT || code == EHOSTUNREACH;
}

// A failure of the connection or of the peer's speech, rather than the PLC refusing a request.
bool IsLinkFailure(int code) {
    // A request refused before it went out, with no answer to wait for.
    if (code == static_cast<int>(errCliSizeOverPDU) ||
        code == static_cast<int>(errCliTooManyItems)) {
        return false;
    }
    return code == S7Link::kLinkDown || code == S7Link::kBusy || (code & 0x000FFFFF) != 0 ||
           code == static_cast<int>(errCliJobTimeout) ||
           code == static_cast<int>(errCliInvalidPlcAnswer) ||
           code == static_cast<int>(errCliInvalidDataSizeRecvd) ||
           code == static_cast<int>(errNegotiatingPDU);
}

}  // namespace

bool IsStale(const S7Snapshot& snapshot, std::chrono::steady_clock::time_point now,
             std::chrono::milliseconds staleAfter) {
    return snapshot.Up && now - snapshot.PolledAt > staleAfter;
}

S7Link::S7Link(s7::Endpoint plc, S7LinkOptions options)
    : plc_(std::move(plc)),
      options_(options),
      client_(reinterpret_cast<void*>(Cli_Create())),
      scratch_(MaxVars * kItemBuffer) {
    for (int area = 0; area < s7::kAreaCount; ++area) {
        latest_.Bytes[area].assign(s7::AreaBytes(static_cast<Area>(area)), 0);
        latest_.Read[area].assign(s7::AreaBytes(static_cast<Area>(area)), false);
    }
    worker_ = std::thread([this] { Run(); });
}

S7Link::~S7Link() {
    {
        std::lock_guard lock(stateLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    // The worker is gone: what it could not carry fails, and the client is closed here.
    FailQueued(kLinkDown);
    S7Object client = reinterpret_cast<S7Object>(client_);
    Cli_Disconnect(client);
    Cli_Destroy(&client);
}

S7Object S7Link::Client() {
    if (std::this_thread::get_id() != workerId_.load()) {
        ++foreignCalls_;
    }
    return reinterpret_cast<S7Object>(client_);
}

std::string S7Link::AddressText() const {
    return plc_.Address + ":" + std::to_string(options_.Port);
}

bool S7Link::Attempted() const {
    std::lock_guard lock(stateLock_);
    return attempted_;
}

bool S7Link::Up() const {
    std::lock_guard lock(stateLock_);
    return up_;
}

std::string S7Link::LastError() const {
    std::lock_guard lock(stateLock_);
    return lastError_;
}

std::uint64_t S7Link::Losses() const {
    std::lock_guard lock(stateLock_);
    return losses_;
}

std::chrono::microseconds S7Link::Pace() const {
    std::lock_guard lock(stateLock_);
    return pace_;
}

// On the worker, for each request the PLC answered: a short average follows a PLC that turns slow
// within a few answers.
void S7Link::NotePace(std::chrono::steady_clock::duration answered) {
    const auto sample = std::chrono::duration_cast<std::chrono::microseconds>(answered);
    ++requestsAnswered_;
    std::lock_guard lock(stateLock_);
    pace_ = pace_.count() == 0 ? sample : (pace_ * 3 + sample) / 4;
}

void S7Link::SetPoll(const void* reader, std::vector<S7Block> blocks,
                     std::chrono::milliseconds period) {
    {
        std::lock_guard lock(stateLock_);
        if (blocks.empty()) {
            polls_.erase(reader);
        } else {
            polls_[reader] = {std::move(blocks), period};
        }
        pollsChanged_ = true;
    }
    wake_.notify_all();
}

S7Snapshot S7Link::Latest() const {
    std::lock_guard lock(stateLock_);
    S7Snapshot snapshot = latest_;
    snapshot.Losses = losses_;
    snapshot.Up = up_;
    return snapshot;
}

std::vector<S7Block> S7Link::WantedBlocks() const {
    std::vector<S7Block> blocks;
    for (const auto& [reader, poll] : polls_) {
        blocks.insert(blocks.end(), poll.first.begin(), poll.first.end());
    }
    return blocks;
}

std::chrono::milliseconds S7Link::PollPeriod() const {
    std::chrono::milliseconds period = options_.LongestRetry;
    for (const auto& [reader, poll] : polls_) {
        period = std::min(period, poll.second);
    }
    return std::max(period, std::chrono::milliseconds(1));
}

void S7Link::Run() {
    workerId_ = std::this_thread::get_id();
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds retry = options_.FirstRetry;
    auto nextPoll = Clock::now();
    // Polls and requests take turns while requests wait.
    bool pollsTurn = false;
    std::unique_lock lock(stateLock_);
    while (!stopping_) {
        if (!up_) {
            lock.unlock();
            FailQueued(kLinkDown);
            const bool connected = Connect();
            lock.lock();
            attempted_ = true;
            if (!connected) {
                // Requests that come while the link waits to try again fail at once.
                const auto retryAt = Clock::now() + retry;
                while (!stopping_ && Clock::now() < retryAt) {
                    lock.unlock();
                    FailQueued(kLinkDown);
                    lock.lock();
                    wake_.wait_until(lock, retryAt,
                                     [this] { return stopping_ || !requests_.empty(); });
                }
                retry = std::min(retry * 2, options_.LongestRetry);
                continue;
            }
            retry = options_.FirstRetry;
            nextPoll = Clock::now();
        }
        if (std::exchange(pollsChanged_, false)) {
            nextPoll = Clock::now();
        }
        const auto now = Clock::now();
        const bool pollDue = !polls_.empty() && now >= nextPoll;
        if (!requests_.empty() && !(pollDue && pollsTurn)) {
            Request request = std::move(requests_.front());
            requests_.pop_front();
            lock.unlock();
            Serve(request);
            lock.lock();
            pollsTurn = true;
            continue;
        }
        if (pollDue) {
            // A poll that came late does not try to catch up.
            nextPoll = std::max(nextPoll + PollPeriod(), now);
            lock.unlock();
            Poll();
            lock.lock();
            pollsTurn = false;
            continue;
        }
        const auto until = polls_.empty() ? now + options_.LongestRetry : nextPoll;
        wake_.wait_until(lock, until, [this] {
            return stopping_ || pollsChanged_ || !up_ || !requests_.empty();
        });
    }
    lock.unlock();
    Drain();
}

// At the end, on the worker: what was handed over goes out while the PLC answers, each request
// whole, for ExitLongest at most. A PLC out of reach ends it at once.
void S7Link::Drain() {
    const auto until = std::chrono::steady_clock::now() + options_.ExitLongest;
    while (std::chrono::steady_clock::now() < until) {
        Request request;
        {
            std::lock_guard lock(stateLock_);
            if (!up_ || requests_.empty()) {
                return;
            }
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        Carry(request);
    }
}

// On the worker; true when the PLC answered as an S7 PLC does.
bool S7Link::Connect() {
    const S7Object cli = Client();
    Cli_Disconnect(cli);
    Cli_SetConnectionParams(cli, plc_.Address.c_str(), plc_.LocalTsap, plc_.RemoteTsap);
    std::uint16_t port = options_.Port;
    std::int32_t connectTimeout = static_cast<std::int32_t>(options_.ConnectTimeout.count());
    std::int32_t pduRequest = options_.PduRequest;
    Cli_SetParam(cli, p_u16_RemotePort, &port);
    Cli_SetParam(cli, p_i32_PingTimeout, &connectTimeout);
    SetAnswerTimeout(options_.AnswerTimeout);
    Cli_SetParam(cli, p_i32_PDURequest, &pduRequest);
    int code = Cli_Connect(cli);
    int requested = 0;
    int negotiated = 0;
    if (code == 0 &&
        (Cli_GetPduLength(cli, &requested, &negotiated) != 0 || negotiated < kSmallestPdu)) {
        code = static_cast<int>(errNegotiatingPDU);
    }
    std::lock_guard state(stateLock_);
    if (code != 0) {
        Cli_Disconnect(cli);
        // Past the TCP connect, a peer that does not answer as an S7 PLC does, however it
        // fails, is another service or a PLC that does not take the TSAPs.
        const bool pastTcp = (code & 0x000F0000) != 0 ||
                             code == static_cast<int>(errNegotiatingPDU) ||
                             code == static_cast<int>(errCliInvalidPlcAnswer);
        lastError_ = pastTcp ? kNoS7Answer : IsSilence(code) ? kNothingAnswers : ErrorText(code);
        return false;
    }
    up_ = true;
    lastError_.clear();
    pduLength_ = std::min(negotiated, kLargestPdu);
    ++connections_;
    // The first poll of the connection has its time to come.
    latest_.PolledAt = std::chrono::steady_clock::now();
    return true;
}

void S7Link::SetAnswerTimeout(std::chrono::milliseconds timeout) {
    std::int32_t milliseconds = static_cast<std::int32_t>(timeout.count());
    Cli_SetParam(Client(), p_i32_SendTimeout, &milliseconds);
    Cli_SetParam(Client(), p_i32_RecvTimeout, &milliseconds);
}

void S7Link::Poll() {
    std::vector<S7Block> blocks;
    S7Snapshot next;
    {
        std::lock_guard lock(stateLock_);
        blocks = WantedBlocks();
        next = latest_;
    }
    // Only what this poll reads counts as read.
    for (auto& read : next.Read) {
        std::fill(read.begin(), read.end(), false);
    }
    const int code = ReadNow(blocks, next);
    if (IsLinkFailure(code)) {
        Lose(code);
        return;
    }
    std::lock_guard lock(stateLock_);
    next.Connection = connections_;
    next.Poll = latest_.Poll + 1;
    next.PolledAt = std::chrono::steady_clock::now();
    latest_ = std::move(next);
}

void S7Link::Submit(std::vector<S7Write> writes, S7WriteDone done) {
    {
        std::lock_guard lock(stateLock_);
        if (Coalesce(writes, done)) {
            return;
        }
        requests_.push_back({std::move(writes), std::move(done), std::chrono::steady_clock::now(),
                             requests_.size()});
    }
    wake_.notify_all();
}

namespace {

bool SameItem(const s7::ItemAddress& a, const s7::ItemAddress& b) {
    return a.area == b.area && a.width == b.width && a.byte == b.byte &&
           (a.width != s7::ItemAddress::Width::kBit || a.bit == b.bit);
}

}  // namespace

// Under the state lock: a single write to an item whose single write still waits takes its place.
bool S7Link::Coalesce(std::vector<S7Write>& writes, S7WriteDone& done) {
    if (writes.size() != 1) {
        return false;
    }
    for (Request& waiting : requests_) {
        if (waiting.Writes.size() == 1 &&
            SameItem(waiting.Writes.front().Where, writes.front().Where)) {
            waiting.Writes.front().Bytes = std::move(writes.front().Bytes);
            waiting.Done = [first = std::move(waiting.Done),
                            latest = std::move(done)](const std::vector<int>& codes) {
                first(codes);
                latest(codes);
            };
            return true;
        }
    }
    return false;
}

std::chrono::steady_clock::duration S7Link::LongestWait(const Request& request) const {
    const auto turns = static_cast<std::int64_t>(2 * (request.Ahead + 1));
    return options_.QueueLongest + Pace() * turns;
}

// On the worker, with the link up: a request that waited too long fails unsent.
void S7Link::Serve(Request& request) {
    if (std::chrono::steady_clock::now() - request.Queued > LongestWait(request)) {
        Fail(request, kBusy);
        return;
    }
    Carry(request);
}

void S7Link::Carry(Request& request) {
    const std::vector<int> codes = WriteNow(request.Writes);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == 0) {
            KeepWritten(request.Writes[i].Where, request.Writes[i].Bytes);
        }
    }
    request.Done(codes);
}

void S7Link::Fail(Request& request, int code) {
    request.Done(std::vector<int>(request.Writes.size(), code));
}

void S7Link::FailQueued(int code) {
    std::deque<Request> failed;
    {
        std::lock_guard lock(stateLock_);
        failed.swap(requests_);
    }
    for (Request& request : failed) {
        Fail(request, code);
    }
}

int S7Link::PduLength() const {
    std::lock_guard lock(stateLock_);
    return pduLength_;
}

// A request the PLC refused leaves its blocks unread; a failure of the link ends the read with
// its code.
int S7Link::ReadNow(const std::vector<S7Block>& blocks, S7Snapshot& into) {
    const int pdu = PduLength();
    int refused = 0;
    for (const auto& request : PackRequests(blocks, pdu)) {
        std::vector<TS7DataItem> items(request.size());
        for (std::size_t i = 0; i < request.size(); ++i) {
            items[i].Area = WireArea(request[i].Area);
            items[i].WordLen = S7WLByte;
            items[i].DBNumber = request[i].Area == Area::kV ? kVMemoryDb : 0;
            items[i].Start = request[i].Start;
            items[i].Amount = request[i].Size;
            items[i].pdata = scratch_.data() + i * kItemBuffer;
        }
        const auto asked = std::chrono::steady_clock::now();
        const int code = Cli_ReadMultiVars(Client(), items.data(), static_cast<int>(items.size()));
        if (IsLinkFailure(code)) {
            return code;
        }
        NotePace(std::chrono::steady_clock::now() - asked);
        for (std::size_t i = 0; i < request.size(); ++i) {
            const S7Block& block = request[i];
            const auto area = static_cast<int>(block.Area);
            const bool read = code == 0 && items[i].Result == 0;
            if (read) {
                std::copy_n(scratch_.data() + i * kItemBuffer, block.Size,
                            into.Bytes[area].begin() + block.Start);
            } else {
                refused = code != 0 ? code : items[i].Result;
            }
            std::fill_n(into.Read[area].begin() + block.Start, block.Size, read);
        }
    }
    return refused;
}

// The code of each write: every one that of the first request that failed, else 0.
std::vector<int> S7Link::WriteNow(const std::vector<S7Write>& writes) {
    const int pdu = PduLength();
    int failure = 0;
    for (const auto& request : PackWrites(writes, pdu)) {
        std::vector<TS7DataItem> items(request.size());
        std::vector<std::string> data(request.size());
        for (std::size_t i = 0; i < request.size(); ++i) {
            const s7::ItemAddress& where = request[i].Where;
            const bool bit = where.width == s7::ItemAddress::Width::kBit;
            data[i] = request[i].Bytes;
            items[i].Area = WireArea(where.area);
            items[i].WordLen = bit ? S7WLBit : S7WLByte;
            items[i].DBNumber = where.area == Area::kV ? kVMemoryDb : 0;
            items[i].Start = bit ? where.byte * 8 + where.bit : where.byte;
            items[i].Amount = bit ? 1 : static_cast<int>(data[i].size());
            items[i].pdata = data[i].data();
        }
        const auto asked = std::chrono::steady_clock::now();
        int code = Cli_WriteMultiVars(Client(), items.data(), static_cast<int>(items.size()));
        if (!IsLinkFailure(code)) {
            NotePace(std::chrono::steady_clock::now() - asked);
        }
        for (std::size_t i = 0; i < items.size() && code == 0; ++i) {
            code = items[i].Result;
        }
        if (code != 0) {
            if (IsLinkFailure(code)) {
                Lose(code);
            }
            failure = code;
            break;
        }
    }
    return std::vector<int>(writes.size(), failure);
}

// A poll read before the write may not yet have been delivered: it must not bring back the value
// the write replaced, so the latest bytes take the write.
void S7Link::KeepWritten(const s7::ItemAddress& where, const std::string& bytes) {
    std::lock_guard lock(stateLock_);
    auto& area = latest_.Bytes[static_cast<int>(where.area)];
    if (where.byte + static_cast<int>(bytes.size()) > static_cast<int>(area.size())) {
        return;
    }
    if (where.width == s7::ItemAddress::Width::kBit) {
        const auto mask = static_cast<std::uint8_t>(1u << where.bit);
        const bool set = !bytes.empty() && bytes.front() != 0;
        area[where.byte] =
            static_cast<std::uint8_t>(set ? area[where.byte] | mask : area[where.byte] & ~mask);
        return;
    }
    std::copy(bytes.begin(), bytes.end(), area.begin() + where.byte);
}

bool S7Link::IsRefusal(int code) {
    return code != 0 && !IsLinkFailure(code);
}

// The connection is dropped, and the worker connects again. A connection is lost once, however
// many calls fail on it: the groups tell a poll of the connection that is up from a stale one by
// the count of connections against the count of losses.
void S7Link::Lose(int code) {
    Cli_Disconnect(Client());
    {
        std::lock_guard lock(stateLock_);
        if (up_) {
            up_ = false;
            ++losses_;
            lastError_ = ErrorText(code);
        }
    }
    wake_.notify_all();
}

std::vector<std::vector<S7Block>> S7Link::PackRequests(const std::vector<S7Block>& blocks,
                                                       int pduLength) {
    const int pdu = std::clamp(pduLength, kSmallestPdu, kLargestPdu);
    // An odd item is padded to an even length in the answer.
    const int largestItem = (pdu - kAnswerHead - kAnswerItemHead) & ~1;
    const int mostItems = std::min<int>(MaxVars, (pdu - kRequestHead) / kRequestItem);
    std::vector<std::vector<S7Block>> requests;
    int answerSize = pdu;  // no request open yet
    for (const S7Block& block : blocks) {
        for (int start = block.Start; start < block.Start + block.Size; start += largestItem) {
            const S7Block piece{block.Area, start,
                                std::min(largestItem, block.Start + block.Size - start)};
            const int itemSize = kAnswerItemHead + piece.Size + (piece.Size & 1);
            if (answerSize + itemSize > pdu || std::ssize(requests.back()) >= mostItems) {
                requests.emplace_back();
                answerSize = kAnswerHead;
            }
            requests.back().push_back(piece);
            answerSize += itemSize;
        }
    }
    return requests;
}

namespace {

// Consecutive byte writes of one area as runs of adjacent bytes, a later write's bytes over an
// earlier one's.
std::vector<S7Write> AdjacentRuns(std::span<const S7Write> stretch) {
    std::map<int, char> bytes;
    for (const S7Write& write : stretch) {
        for (std::size_t i = 0; i < write.Bytes.size(); ++i) {
            bytes[write.Where.byte + static_cast<int>(i)] = write.Bytes[i];
        }
    }
    std::vector<S7Write> runs;
    for (const auto& [address, value] : bytes) {
        if (runs.empty() ||
            runs.back().Where.byte + static_cast<int>(runs.back().Bytes.size()) != address) {
            s7::ItemAddress where;
            where.area = stretch.front().Where.area;
            where.byte = address;
            runs.push_back({where, {}});
        }
        runs.back().Bytes.push_back(value);
    }
    return runs;
}

}  // namespace

std::vector<std::vector<S7Write>> S7Link::PackWrites(const std::vector<S7Write>& writes,
                                                     int pduLength) {
    const int pdu = std::clamp(pduLength, kSmallestPdu, kLargestPdu);
    const int largestItem = (pdu - kWriteHead - kRequestItem - kWriteItemData) & ~1;
    std::vector<std::vector<S7Write>> requests;
    int requestSize = 0;
    auto add = [&](const S7Write& item, bool fresh) {
        const int size = static_cast<int>(item.Bytes.size());
        const int itemSize = kRequestItem + kWriteItemData + size + (size & 1);
        if (fresh || requestSize + itemSize > pdu || std::ssize(requests.back()) >= MaxVars) {
            requests.emplace_back();
            requestSize = kWriteHead;
        }
        requests.back().push_back(item);
        requestSize += itemSize;
    };
    const auto isBit = [](const S7Write& write) {
        return write.Where.width == s7::ItemAddress::Width::kBit;
    };
    for (std::size_t first = 0; first < writes.size();) {
        const S7Write& head = writes[first];
        if (isBit(head)) {
            const S7Write* before = first > 0 ? &writes[first - 1] : nullptr;
            add(head, !before || !isBit(*before) || before->Where.area != head.Where.area);
            ++first;
            continue;
        }
        std::size_t end = first + 1;
        while (end < writes.size() && !isBit(writes[end]) &&
               writes[end].Where.area == head.Where.area) {
            ++end;
        }
        bool fresh = true;
        for (const S7Write& run : AdjacentRuns(std::span(writes).subspan(first, end - first))) {
            for (std::size_t at = 0; at < run.Bytes.size(); at += largestItem) {
                S7Write piece{run.Where, run.Bytes.substr(at, largestItem)};
                piece.Where.byte += static_cast<int>(at);
                add(piece, std::exchange(fresh, false));
            }
        }
        first = end;
    }
    return requests;
}

std::string S7Link::ErrorText(int code) {
    if (code == kLinkDown) {
        return "未连接";
    }
    if (code == kBusy) {
        return "PLC应答过慢";
    }
    switch (code & 0xFFFF) {
        case ECONNREFUSED:
            return "连接被拒绝";
        case ETIMEDOUT:
        case EHOSTUNREACH:
            return "无应答";
        case ENETUNREACH:
            return "网络不可达";
        case ECONNRESET:
        case EPIPE:
            return "连接被对方关闭";
        case 0:
            break;
        default: {
            char text[256] = {};
            Cli_ErrorText(code, text, sizeof(text) - 1);
            return text;
        }
    }
    if ((code & 0x000F0000) != 0 || code == static_cast<int>(errNegotiatingPDU) ||
        code == static_cast<int>(errCliInvalidPlcAnswer)) {
        return kNoS7Answer;
    }
    if (code == static_cast<int>(errCliJobTimeout)) {
        return "无应答";
    }
    char text[256] = {};
    Cli_ErrorText(code, text, sizeof(text) - 1);
    return text;
}

}  // namespace opc

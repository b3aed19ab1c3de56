#include "platform/opc/s7link.h"

#include <snap7.h>

#include <algorithm>
#include <cerrno>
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
// snap7 copies as many bytes as the peer's answer says into an item's buffer: room for the
// most an answer can claim, so that a peer that claims more than asked cannot overrun it.
constexpr std::size_t kItemBuffer = 0x10000 + 8;

S7Object ClientOf(void* client) {
    return reinterpret_cast<S7Object>(client);
}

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
    return code == S7Link::kLinkDown || code == S7Link::kBusy || (code & 0x000FFFFF) != 0 ||
           code == static_cast<int>(errCliJobTimeout) ||
           code == static_cast<int>(errCliInvalidPlcAnswer) ||
           code == static_cast<int>(errCliInvalidDataSizeRecvd) ||
           code == static_cast<int>(errNegotiatingPDU);
}

}  // namespace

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
    S7Object client = ClientOf(client_);
    Cli_Disconnect(client);
    Cli_Destroy(&client);
}

std::string S7Link::AddressText() const {
    return plc_.Address + ":" + std::to_string(options_.Port);
}

bool S7Link::WaitForFirstAttempt(std::chrono::milliseconds longest) {
    std::unique_lock lock(stateLock_);
    return wake_.wait_for(lock, longest, [this] { return attempted_ || stopping_; });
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
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds retry = options_.FirstRetry;
    auto nextPoll = Clock::now();
    std::unique_lock lock(stateLock_);
    while (!stopping_) {
        if (!up_) {
            lock.unlock();
            const bool connected = Connect();
            lock.lock();
            attempted_ = true;
            wake_.notify_all();
            if (!connected) {
                wake_.wait_for(lock, retry, [this] { return stopping_; });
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
        if (!polls_.empty() && now >= nextPoll) {
            // A poll that came late does not try to catch up.
            nextPoll = std::max(nextPoll + PollPeriod(), now);
            lock.unlock();
            Poll();
            lock.lock();
            continue;
        }
        const auto until = polls_.empty() ? now + options_.LongestRetry : nextPoll;
        wake_.wait_until(lock, until, [this] { return stopping_ || pollsChanged_ || !up_; });
    }
}

// On the worker; true when the PLC answered as an S7 PLC does.
bool S7Link::Connect() {
    std::lock_guard client(clientLock_);
    const S7Object cli = ClientOf(client_);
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
    return true;
}

// Under clientLock_.
void S7Link::SetAnswerTimeout(std::chrono::milliseconds timeout) {
    std::int32_t milliseconds = static_cast<std::int32_t>(timeout.count());
    Cli_SetParam(ClientOf(client_), p_i32_SendTimeout, &milliseconds);
    Cli_SetParam(ClientOf(client_), p_i32_RecvTimeout, &milliseconds);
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
    std::lock_guard client(clientLock_);
    // A caller's call may have lost the connection while this poll waited for the client.
    if (!Up()) {
        return;
    }
    const int code = ReadLocked(blocks, next);
    {
        std::lock_guard lock(stateLock_);
        pollOverdue_ = false;
    }
    if (IsLinkFailure(code)) {
        LoseLocked(code);
        return;
    }
    std::lock_guard lock(stateLock_);
    next.Connection = connections_;
    next.Poll = latest_.Poll + 1;
    latest_ = std::move(next);
}

int S7Link::Read(const std::vector<S7Block>& blocks, S7Snapshot& into) {
    return CallWhileUp([&] { return ReadLocked(blocks, into); });
}

// Under clientLock_. A request the PLC refused leaves its blocks unread; a failure of the link
// ends the read with its code.
int S7Link::ReadLocked(const std::vector<S7Block>& blocks, S7Snapshot& into) {
    int pdu = 0;
    {
        std::lock_guard lock(stateLock_);
        pdu = pduLength_;
    }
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
        const int code =
            Cli_ReadMultiVars(ClientOf(client_), items.data(), static_cast<int>(items.size()));
        if (IsLinkFailure(code)) {
            return code;
        }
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

int S7Link::Write(const s7::ItemAddress& where, const std::string& bytes) {
    std::string data = bytes;
    const bool bit = where.width == s7::ItemAddress::Width::kBit;
    const int code = CallWhileUp([&] {
        return Cli_WriteArea(
            ClientOf(client_), WireArea(where.area), where.area == Area::kV ? kVMemoryDb : 0,
            bit ? where.byte * 8 + where.bit : where.byte, bit ? 1 : static_cast<int>(data.size()),
            bit ? S7WLBit : S7WLByte, data.data());
    });
    if (code == 0) {
        KeepWritten(where, bytes);
    }
    return code;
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

// A caller's call on the client between two polls: at once kLinkDown while the link is known
// down, and kBusy when a poll under way leaves too little of the caller's time for the PLC to
// answer. The PLC gets what is left of that time; an answer later than that loses the link, as
// it would come as the answer to the next request.
int S7Link::CallWhileUp(const std::function<int()>& call) {
    using Clock = std::chrono::steady_clock;
    // Below this no PLC answers, and a call would only lose the link.
    constexpr std::chrono::milliseconds kShortestAnswer{20};
    const auto deadline = Clock::now() + options_.CallerLongest;
    {
        std::lock_guard lock(stateLock_);
        if (!up_) {
            return kLinkDown;
        }
        if (pollOverdue_) {
            return kBusy;
        }
    }
    std::unique_lock client(clientLock_, std::defer_lock);
    if (!client.try_lock_until(deadline)) {
        std::lock_guard lock(stateLock_);
        pollOverdue_ = true;
        return kBusy;
    }
    if (!Up()) {
        return kLinkDown;
    }
    const auto left =
        std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                 options_.AnswerTimeout);
    if (left < kShortestAnswer) {
        return kBusy;
    }
    SetAnswerTimeout(left);
    const int code = call();
    SetAnswerTimeout(options_.AnswerTimeout);
    if (IsLinkFailure(code)) {
        LoseLocked(code);
    }
    return code;
}

bool S7Link::IsRefusal(int code) {
    return code != 0 && !IsLinkFailure(code);
}

// Under clientLock_: the connection is dropped, and the worker connects again. A connection is
// lost once, however many calls fail on it: the groups tell a poll of the connection that is up
// from a stale one by the count of connections against the count of losses.
void S7Link::LoseLocked(int code) {
    Cli_Disconnect(ClientOf(client_));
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

#include "platform/opc/s7server.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/opc/messageloop.h"
#include "platform/opc/servergroup.h"

namespace opc {

// Every link of a registration, one per PLC, kept while the registration or a server lives.
struct S7Links {
    explicit S7Links(S7LinkOptions options) : Options(options) {}

    std::shared_ptr<S7Link> To(const s7::Endpoint& plc) {
        std::lock_guard lock(Lock);
        for (const auto& link : Links) {
            if (link->Plc() == plc) {
                return link;
            }
        }
        Links.push_back(std::make_shared<S7Link>(plc, Options));
        return Links.back();
    }

    // A count of each link, summed over all links.
    std::uint64_t Sum(std::uint64_t (S7Link::*count)() const) {
        std::lock_guard lock(Lock);
        std::uint64_t sum = 0;
        for (const auto& link : Links) {
            sum += ((*link).*count)();
        }
        return sum;
    }

    const S7LinkOptions Options;
    std::mutex Lock;
    std::vector<std::shared_ptr<S7Link>> Links;
};

namespace {

constexpr std::uint16_t kQualityBad = 0x00;

// Bytes this close together are read as one block: cheaper than another item's header.
constexpr int kMergeGap = 16;

// The few blocks that cover the items' bytes, area by area.
std::vector<S7Block> CoveringBlocks(const std::vector<s7::ItemAddress>& items) {
    std::vector<S7Block> blocks;
    for (int area = 0; area < s7::kAreaCount; ++area) {
        std::vector<std::pair<int, int>> spans;
        for (const auto& item : items) {
            if (static_cast<int>(item.area) == area) {
                spans.emplace_back(item.byte, item.byte + item.Bytes());
            }
        }
        std::sort(spans.begin(), spans.end());
        std::optional<S7Block> open;
        for (const auto& [start, end] : spans) {
            if (open && start <= open->Start + open->Size + kMergeGap) {
                open->Size = std::max(open->Size, end - open->Start);
                continue;
            }
            if (open) {
                blocks.push_back(*open);
            }
            open = S7Block{static_cast<s7::Area>(area), start, end - start};
        }
        if (open) {
            blocks.push_back(*open);
        }
    }
    return blocks;
}

// Whether every byte of the item came with the snapshot's poll.
bool WasRead(const S7Snapshot& snapshot, const s7::ItemAddress& where) {
    const auto& read = snapshot.Read[static_cast<std::size_t>(where.area)];
    return std::all_of(read.begin() + where.byte, read.begin() + where.byte + where.Bytes(),
                       std::identity());
}

std::string ErrorText(HRESULT error) {
    switch (error) {
        case S_OK:
            return "The operation succeeded.";
        case kInvalidHandle:
            return "The value of the handle is invalid.";
        case kBadRights:
            return "PLC拒绝了对该地址的写入";
        case kUnknownItemId:
            return "The item ID is not defined in the server address space.";
        case kInvalidItemId:
            return "The item ID does not conform to the server's syntax.";
        case kFailed:
            return "Unspecified error.";
        case kPlcTooSlow:
            return "PLC应答过慢，写入未能按时发出";
    }
    return {};
}

// What a server and its groups share: the links, and the words of the last link failure.
struct ServerState {
    std::shared_ptr<S7Links> Links;
    std::string LinkFailure;
};

class S7Group : public IOPCItemMgt,
                public IOPCGroupStateMgt,
                public IOPCSyncIO,
                public IOPCAsyncIO2,
                public IDataCallbackPoint,
                public std::enable_shared_from_this<S7Group> {
public:
    S7Group(std::shared_ptr<ServerState> server, OPCHANDLE clientGroup, bool active,
            std::uint32_t rate)
        : server_(std::move(server)), clientGroup_(clientGroup), active_(active), rate_(rate) {}
    ~S7Group() override {
        timer_.reset();
        if (link_) {
            link_->SetPoll(this, {}, {});
        }
    }

    HRESULT AddItems(std::span<const OpcItemDef> items, std::vector<OpcItemResult>* results,
                     std::vector<HRESULT>* errors) override;
    HRESULT RemoveItems(std::span<const OPCHANDLE> serverHandles,
                        std::vector<HRESULT>* errors) override;
    HRESULT SetState(const std::uint32_t* requestedRate, std::uint32_t* revisedRate,
                     const bool* active) override;
    HRESULT Read(OPCDATASOURCE source, std::span<const OPCHANDLE> serverHandles,
                 std::vector<OpcItemState>* states, std::vector<HRESULT>* errors) override;
    HRESULT Write(std::span<const OPCHANDLE> serverHandles, std::span<const Variant> values,
                  std::vector<HRESULT>* errors) override;
    HRESULT Write(std::span<const OPCHANDLE> serverHandles, std::span<const Variant> values,
                  std::uint32_t transactionId, std::uint32_t* cancelId,
                  std::vector<HRESULT>* errors) override;
    HRESULT Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

private:
    struct Item {
        OPCHANDLE ClientHandle;
        s7::ItemAddress Where;
        std::optional<std::uint32_t> LastSent;  // none: to be sent with the next data change
        bool LastGood = false;
    };

    // What the link answered to an asynchronous write, waiting for the window's thread.
    struct Answer {
        std::uint32_t Transaction = 0;
        std::vector<OPCHANDLE> ServerHandles;
        std::vector<int> Codes;  // one for each item
    };
    // Filled by the link's worker, emptied on the window's thread.
    struct Answers {
        std::mutex Lock;
        std::deque<Answer> Waiting;
    };

    bool Delivers() const { return active_ && callback_ != nullptr && link_ != nullptr; }
    // Items of the handles, their errors filled in: the handles of the items there are.
    std::vector<OPCHANDLE> TakeHandles(std::span<const OPCHANDLE> serverHandles,
                                       std::vector<HRESULT>* errors, HRESULT* overall) const;
    // The writes of the values to the items whose error is S_OK.
    std::vector<S7Write> WritesOf(std::span<const OPCHANDLE> serverHandles,
                                  std::span<const Variant> values,
                                  const std::vector<HRESULT>& errors) const;
    void Restart();
    void Deliver();
    void DeliverAnswers();
    void CompleteWrite(const Answer& answer);
    // The items' states and errors from a snapshot, as a read gives them.
    HRESULT StatesOf(std::span<const OPCHANDLE> serverHandles, const S7Snapshot& snapshot, int code,
                     bool device, std::vector<OpcItemState>* states, std::vector<HRESULT>* errors);
    void DeliverEveryItemBad();
    void DeliverEveryItemStale(const S7Snapshot& snapshot);
    void Send(const std::vector<OPCHANDLE>& handles, const std::vector<Variant>& values,
              const std::vector<std::uint16_t>& qualities);
    // The words of a call that the link could not carry, kept for GetErrorString.
    HRESULT LinkError(int code);

    std::shared_ptr<ServerState> server_;
    OPCHANDLE clientGroup_;
    bool active_;
    std::uint32_t rate_;
    std::shared_ptr<S7Link> link_;
    std::map<OPCHANDLE, Item> items_;
    OPCHANDLE nextItem_ = 1;
    std::shared_ptr<IOPCDataCallback> callback_;
    std::uint32_t cookie_ = 0;
    std::unique_ptr<LoopTimer> timer_;
    std::uint64_t lastPoll_ = 0;
    std::uint64_t seenLosses_ = 0;
    bool sentBad_ = false;
    bool sentStale_ = false;
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
};

class S7Server : public IOPCServer {
public:
    explicit S7Server(std::shared_ptr<S7Links> links)
        : state_(std::make_shared<ServerState>(ServerState{std::move(links), {}})) {}

    HRESULT AddGroup(std::string_view, bool active, std::uint32_t requestedRate,
                     OPCHANDLE clientGroup, std::int32_t, float, std::uint32_t,
                     OPCHANDLE* serverGroup, std::uint32_t* revisedRate,
                     std::shared_ptr<IOPCItemMgt>* group) override {
        const std::uint32_t rate = std::max<std::uint32_t>(requestedRate, 1);
        auto added = std::make_shared<S7Group>(state_, clientGroup, active, rate);
        *serverGroup = nextGroup_++;
        *revisedRate = rate;
        *group = added;
        groups_[*serverGroup] = std::move(added);
        return rate == requestedRate ? S_OK : OPC_S_UNSUPPORTEDRATE;
    }

    HRESULT GetErrorString(HRESULT error, std::uint32_t, std::string* text) override {
        *text = error == kPlcUnreachable ? state_->LinkFailure : ErrorText(error);
        return text->empty() ? kInvalidArgument : S_OK;
    }

    HRESULT RemoveGroup(OPCHANDLE serverGroup, bool) override {
        return groups_.erase(serverGroup) ? S_OK : kInvalidHandle;
    }

private:
    std::shared_ptr<ServerState> state_;
    std::map<OPCHANDLE, std::shared_ptr<S7Group>> groups_;
    OPCHANDLE nextGroup_ = 1;
};

HRESULT S7Group::AddItems(std::span<const OpcItemDef> items, std::vector<OpcItemResult>* results,
                          std::vector<HRESULT>* errors) {
    results->assign(items.size(), {});
    errors->assign(items.size(), S_OK);
    std::vector<std::optional<s7::ItemId>> parsed;
    for (const OpcItemDef& def : items) {
        parsed.push_back(s7::ParseItemId(def.ItemId));
        if (!link_ && parsed.back()) {
            link_ = server_->Links->To(parsed.back()->Plc);
            seenLosses_ = link_->Losses();
        }
    }
    // The window's thread never waits for the link's connect: a later AddItems learns its end.
    if (link_ && !link_->Up() && !link_->Attempted() && link_->Age() < kSlowestFirstAnswer) {
        results->clear();
        errors->clear();
        return kPlcStillConnecting;
    }
    if (link_ && !link_->Up()) {
        const std::string reason = link_->LastError();
        server_->LinkFailure = "无法连接PLC " + link_->AddressText() + "：" +
                               (reason.empty() ? "该地址和端口无应答" : reason);
        results->clear();
        errors->clear();
        return kPlcUnreachable;
    }
    HRESULT overall = S_OK;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A group speaks to one PLC.
        if (!parsed[i] || parsed[i]->Plc != link_->Plc()) {
            (*errors)[i] = parsed[i] ? kUnknownItemId : kInvalidItemId;
            overall = S_FALSE;
            continue;
        }
        (*results)[i] = {nextItem_, parsed[i]->Where.Type()};
        items_.emplace(nextItem_++,
                       Item{items[i].ClientHandle, parsed[i]->Where, std::nullopt, false});
    }
    Restart();
    return overall;
}

HRESULT S7Group::RemoveItems(std::span<const OPCHANDLE> serverHandles,
                             std::vector<HRESULT>* errors) {
    const HRESULT overall = RemoveGroupItems(items_, serverHandles, errors);
    Restart();
    return overall;
}

HRESULT S7Group::SetState(const std::uint32_t* requestedRate, std::uint32_t* revisedRate,
                          const bool* active) {
    if (requestedRate) {
        rate_ = std::max<std::uint32_t>(*requestedRate, 1);
    }
    if (revisedRate) {
        *revisedRate = rate_;
    }
    if (active) {
        // A group that becomes active sends all its values with its next data change.
        if (*active && !active_) {
            ForgetSentValues(items_);
        }
        active_ = *active;
    }
    Restart();
    return requestedRate && rate_ != *requestedRate ? OPC_S_UNSUPPORTEDRATE : S_OK;
}

// The link polls what the group delivers, and the loop's timer delivers it. An inactive group
// with a callback is still polled: a batch of writes that a client brackets with inactive and
// active takes turns with the polls as any writes do, so the data is fresh when it comes back.
void S7Group::Restart() {
    if (!link_) {
        return;
    }
    std::vector<s7::ItemAddress> wanted;
    if (callback_) {
        for (const auto& [handle, item] : items_) {
            wanted.push_back(item.Where);
        }
    }
    const std::chrono::milliseconds period(rate_);
    // Only a poll from now on is news: the link may hold one from long ago.
    lastPoll_ = link_->Latest().Poll;
    link_->SetPoll(this, CoveringBlocks(wanted), period);
    MessageLoop* loop = CurrentMessageLoop();
    timer_.reset();
    // An inactive group still hears how its asynchronous calls ended.
    if (callback_ && loop) {
        timer_ = loop->StartTimer(period, [weak = weak_from_this()] {
            if (const auto group = weak.lock()) {
                group->Deliver();
            }
        });
    }
}

// One tick: every item bad once for a link lost since the last tick, then what a new poll of
// the current connection changed (every item after a connect), or every item uncertain once
// while the PLC, still answering, lets the polls fall too far behind.
void S7Group::Deliver() {
    DeliverAnswers();
    if (!Delivers()) {
        return;
    }
    const S7Snapshot snapshot = link_->Latest();
    if (snapshot.Losses != seenLosses_) {
        seenLosses_ = snapshot.Losses;
        if (!sentBad_) {
            DeliverEveryItemBad();
        }
    }
    // Only a poll of the connection that is up now is news; one of a lost connection is stale.
    if (snapshot.Connection <= snapshot.Losses || !Delivers()) {
        return;
    }
    if (snapshot.Poll == lastPoll_) {
        if (!sentStale_ && !sentBad_ &&
            IsStale(snapshot, std::chrono::steady_clock::now(), link_->Options().StaleAfter)) {
            DeliverEveryItemStale(snapshot);
        }
        return;
    }
    lastPoll_ = snapshot.Poll;
    sentBad_ = false;
    sentStale_ = false;
    std::vector<OPCHANDLE> handles;
    std::vector<Variant> values;
    std::vector<std::uint16_t> qualities;
    for (auto& [serverHandle, item] : items_) {
        const auto area = static_cast<std::size_t>(item.Where.area);
        const bool good = WasRead(snapshot, item.Where);
        const Variant value = item.Where.ValueIn(snapshot.Bytes[area].data());
        if (item.LastSent == VariantBits(value) && item.LastGood == good) {
            continue;
        }
        item.LastSent = VariantBits(value);
        item.LastGood = good;
        handles.push_back(item.ClientHandle);
        values.push_back(value);
        qualities.push_back(good ? kQualityGood : kQualityBad);
    }
    Send(handles, values, qualities);
}

void S7Group::DeliverEveryItemStale(const S7Snapshot& snapshot) {
    std::vector<OPCHANDLE> handles;
    std::vector<Variant> values;
    for (const auto& [serverHandle, item] : items_) {
        handles.push_back(item.ClientHandle);
        values.push_back(
            item.Where.ValueIn(snapshot.Bytes[static_cast<std::size_t>(item.Where.area)].data()));
    }
    // The next poll sends every item good again.
    ForgetSentValues(items_);
    sentStale_ = true;
    Send(handles, values, std::vector<std::uint16_t>(handles.size(), kQualityLastUsable));
}

void S7Group::DeliverEveryItemBad() {
    std::vector<OPCHANDLE> handles;
    std::vector<Variant> values;
    for (const auto& [serverHandle, item] : items_) {
        handles.push_back(item.ClientHandle);
        values.push_back(Variant::Byte(0));
    }
    // After the link is back every item is sent again.
    ForgetSentValues(items_);
    sentBad_ = true;
    Send(handles, values, std::vector<std::uint16_t>(handles.size(), kQualityCommFailure));
}

void S7Group::Send(const std::vector<OPCHANDLE>& handles, const std::vector<Variant>& values,
                   const std::vector<std::uint16_t>& qualities) {
    // The callback may release the group while it runs.
    const auto keep = shared_from_this();
    SendDataChange(callback_, clientGroup_, handles, values, qualities);
}

HRESULT S7Group::LinkError(int code) {
    if (code == S7Link::kBusy) {
        return kPlcTooSlow;
    }
    server_->LinkFailure = "与PLC " + link_->AddressText() + " 的通信失败：" + link_->LastError();
    return kPlcUnreachable;
}

std::vector<OPCHANDLE> S7Group::TakeHandles(std::span<const OPCHANDLE> serverHandles,
                                            std::vector<HRESULT>* errors, HRESULT* overall) const {
    errors->clear();
    *overall = S_OK;
    std::vector<OPCHANDLE> taken;
    for (const OPCHANDLE handle : serverHandles) {
        const bool known = items_.contains(handle);
        errors->push_back(known ? S_OK : kInvalidHandle);
        *overall = known ? *overall : S_FALSE;
        if (known) {
            taken.push_back(handle);
        }
    }
    return taken;
}

std::vector<S7Write> S7Group::WritesOf(std::span<const OPCHANDLE> serverHandles,
                                       std::span<const Variant> values,
                                       const std::vector<HRESULT>& errors) const {
    std::vector<S7Write> writes;
    for (std::size_t i = 0; i < serverHandles.size(); ++i) {
        if (errors[i] == S_OK) {
            const s7::ItemAddress& where = items_.at(serverHandles[i]).Where;
            writes.push_back({where, where.Encode(values[i])});
        }
    }
    return writes;
}

// A read on the window's thread goes to no PLC: the device's values are those of the link's
// latest poll, which it keeps at the group's rate.
HRESULT S7Group::Read(OPCDATASOURCE source, std::span<const OPCHANDLE> serverHandles,
                      std::vector<OpcItemState>* states, std::vector<HRESULT>* errors) {
    const S7Snapshot snapshot = link_ ? link_->Latest() : S7Snapshot{};
    return StatesOf(serverHandles, snapshot, snapshot.Up ? 0 : S7Link::kLinkDown,
                    source == OPC_DS_DEVICE, states, errors);
}

HRESULT S7Group::StatesOf(std::span<const OPCHANDLE> serverHandles, const S7Snapshot& snapshot,
                          int code, bool device, std::vector<OpcItemState>* states,
                          std::vector<HRESULT>* errors) {
    states->assign(serverHandles.size(), {});
    errors->assign(serverHandles.size(), S_OK);
    const bool linkFailed = !link_ || (code != 0 && !S7Link::IsRefusal(code));
    HRESULT overall = S_OK;
    for (std::size_t i = 0; i < serverHandles.size(); ++i) {
        const auto found = items_.find(serverHandles[i]);
        if (found == items_.end() || linkFailed) {
            (*errors)[i] = found == items_.end() ? kInvalidHandle : LinkError(code);
            (*states)[i].Quality = kQualityCommFailure;
            overall = S_FALSE;
            continue;
        }
        Item& item = found->second;
        const auto area = static_cast<std::size_t>(item.Where.area);
        const bool read = WasRead(snapshot, item.Where);
        (*states)[i] = {item.ClientHandle, item.Where.ValueIn(snapshot.Bytes[area].data()),
                        read ? kQualityGood : kQualityBad};
        if (!read) {
            (*errors)[i] = kBadRights;
            overall = S_FALSE;
        } else if (device) {
            // The client may take the value read for its own, and acts on data changes only:
            // the next one carries the item, whatever it holds by then.
            item.LastSent.reset();
        }
    }
    return overall;
}

// For a caller off the window's thread: waits for the link's answer. The station writes
// asynchronously.
HRESULT S7Group::Write(std::span<const OPCHANDLE> serverHandles, std::span<const Variant> values,
                       std::vector<HRESULT>* errors) {
    if (serverHandles.size() != values.size()) {
        errors->clear();
        return kInvalidArgument;
    }
    HRESULT overall = S_OK;
    TakeHandles(serverHandles, errors, &overall);
    std::vector<S7Write> writes = WritesOf(serverHandles, values, *errors);
    if (writes.empty()) {
        return overall;
    }
    std::promise<std::vector<int>> answered;
    link_->Submit(std::move(writes),
                  [&answered](const std::vector<int>& codes) { answered.set_value(codes); });
    const std::vector<int> codes = answered.get_future().get();
    for (std::size_t i = 0, at = 0; i < serverHandles.size(); ++i) {
        if ((*errors)[i] != S_OK) {
            continue;
        }
        const int code = codes[at++];
        (*errors)[i] = code == 0 ? S_OK : S7Link::IsRefusal(code) ? kBadRights : LinkError(code);
        overall = code == 0 ? overall : S_FALSE;
        if (code == 0) {
            items_.at(serverHandles[i]).LastSent.reset();
        }
    }
    return overall;
}

HRESULT S7Group::Write(std::span<const OPCHANDLE> serverHandles, std::span<const Variant> values,
                       std::uint32_t transactionId, std::uint32_t* cancelId,
                       std::vector<HRESULT>* errors) {
    if (serverHandles.size() != values.size() || !link_) {
        errors->clear();
        return kInvalidArgument;
    }
    if (!callback_) {
        errors->clear();
        return kNoConnection;
    }
    HRESULT overall = S_OK;
    const std::vector<OPCHANDLE> taken = TakeHandles(serverHandles, errors, &overall);
    std::vector<S7Write> writes = WritesOf(serverHandles, values, *errors);
    *cancelId = transactionId;
    if (writes.empty()) {
        return overall;
    }
    // A PLC known out of reach fails the write at once rather than at its answer.
    if (!link_->Up()) {
        std::fill(errors->begin(), errors->end(), kPlcUnreachable);
        return S_FALSE;
    }
    link_->Submit(std::move(writes),
                  [answers = answers_, transactionId, taken](const std::vector<int>& codes) {
                      std::lock_guard lock(answers->Lock);
                      answers->Waiting.push_back({transactionId, taken, codes});
                  });
    return overall;
}

// The answers the link has given, in their order, each to the callback.
void S7Group::DeliverAnswers() {
    std::deque<Answer> answered;
    {
        std::lock_guard lock(answers_->Lock);
        answered.swap(answers_->Waiting);
    }
    // The callback may release the group while it runs.
    const auto keep = shared_from_this();
    for (const Answer& answer : answered) {
        if (!callback_) {
            return;
        }
        CompleteWrite(answer);
    }
}

void S7Group::CompleteWrite(const Answer& answer) {
    std::vector<OPCHANDLE> clientHandles;
    std::vector<HRESULT> errors;
    HRESULT master = S_OK;
    for (std::size_t i = 0; i < answer.ServerHandles.size(); ++i) {
        const auto found = items_.find(answer.ServerHandles[i]);
        const int code = answer.Codes[i];
        const HRESULT error = code == 0                 ? S_OK
                              : S7Link::IsRefusal(code) ? kBadRights
                                                        : LinkError(code);
        if (found != items_.end()) {
            clientHandles.push_back(found->second.ClientHandle);
            errors.push_back(error);
            // The next data change carries the item, whatever it holds by then: the PLC may
            // have set it back to the value the last one carried, as a request raised again
            // right after the client cleared it.
            if (code == 0) {
                found->second.LastSent.reset();
            }
        }
        master = error == S_OK ? master : S_FALSE;
    }
    callback_->OnWriteComplete(answer.Transaction, clientGroup_, master, clientHandles, errors);
}

HRESULT S7Group::Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t* cookie) {
    if (!sink || callback_) {
        return kCannotConnect;  // one callback per group
    }
    callback_ = std::move(sink);
    *cookie = ++cookie_;
    ForgetSentValues(items_);
    Restart();
    return S_OK;
}

HRESULT S7Group::Unadvise(std::uint32_t cookie) {
    if (!callback_ || cookie != cookie_) {
        return kNoConnection;
    }
    callback_.reset();
    Restart();
    return S_OK;
}

}  // namespace

S7200Server::S7200Server(S7LinkOptions options) : links_(std::make_shared<S7Links>(options)) {}

S7200Server::~S7200Server() = default;

std::uint64_t S7200Server::ForeignLinkCalls() const {
    return links_->Sum(&S7Link::ForeignCalls);
}

std::uint64_t S7200Server::LinkRequests() const {
    return links_->Sum(&S7Link::Requests);
}

ServerRegistration S7200Server::Register() {
    return ServerRegistration(std::string(kProgId),
                              [links = links_]() -> std::shared_ptr<IOPCServer> {
                                  return std::make_shared<S7Server>(links);
                              });
}

}  // namespace opc

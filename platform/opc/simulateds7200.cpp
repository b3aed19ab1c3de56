/*
 * Serves the simulated PLC through OPC-style server and group objects. Register hands out a
 * factory that makes one SimulatedServer per client; each server owns its groups, and each group
 * lists itself in the PLC's groups_ while it is alive. Groups parse item ids, read and write PLC
 * memory, and queue the completions of asynchronous writes. Pump delivers those completions, runs
 * one scan, and then sends data changes according to the link, stale and missed-update state. The
 * fault switches on SimulatedS7200 shape each call's answer, every call is logged in the journal,
 * and UpdateTimer keeps a loop timer calling Pump.
 */
#include "platform/opc/simulateds7200.h"

#include "platform/opc/plcaddress.h"
#include "platform/opc/servergroup.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace opc {

namespace {

// A fault of the PLC's own, outside the error codes the server can name.
constexpr HRESULT kDeviceFault = static_cast<HRESULT>(0xC004F001);

// It answers only the ids of the PLC as the station's prefix names it: TSAPs 10.00 and 03.01.
constexpr std::uint16_t kLocalTsap = 0x1000;
constexpr std::uint16_t kRemoteTsap = 0x0301;

// An id that does not parse, or that names other TSAPs, gives nullopt, which AddItems reports as
// kInvalidItemId.
std::optional<s7::ItemId> ParseServedItemId(std::string_view itemId) {
    auto id = s7::ParseItemId(itemId);
    if (!id || id->Plc.LocalTsap != kLocalTsap || id->Plc.RemoteTsap != kRemoteTsap) {
        return std::nullopt;
    }
    return id;
}

// Any code not listed, kDeviceFault among them, gives an empty text, which GetErrorString answers
// with kInvalidArgument.
std::string ErrorText(HRESULT error) {
    switch (error) {
        case S_OK:
            return "The operation succeeded.";
        case kInvalidHandle:
            return "The value of the handle is invalid.";
        case kBadType:
            return "The server cannot convert the data between the requested and the canonical "
                   "type.";
        case kBadRights:
            return "The item's access rights do not allow the operation.";
        case kUnknownItemId:
            return "The item ID is not defined in the server address space.";
        case kInvalidItemId:
            return "The item ID does not conform to the server's syntax.";
        case kFailed:
            return "Unspecified error.";
    }
    return {};
}

}  // namespace

// The server object a client creates; it owns its groups until they are removed.
class SimulatedServer : public IOPCServer {
public:
    explicit SimulatedServer(std::shared_ptr<SimulatedS7200> plc) : plc_(std::move(plc)) {
        ++plc_->liveServers_;
    }
    // Groups whose last owner is this server are destroyed here, so their "ReleaseGroup" entries
    // come before "ReleaseServer" in the journal.
    ~SimulatedServer() override {
        groups_.clear();
        --plc_->liveServers_;
        plc_->Log("ReleaseServer");
    }

    HRESULT AddGroup(std::string_view name, bool active, std::uint32_t requestedRate,
                     OPCHANDLE clientGroup, std::int32_t timeBias, float percentDeadband,
                     std::uint32_t locale, OPCHANDLE* serverGroup, std::uint32_t* revisedRate,
                     std::shared_ptr<IOPCItemMgt>* group) override;
    HRESULT GetErrorString(HRESULT error, std::uint32_t locale, std::string* text) override;
    HRESULT RemoveGroup(OPCHANDLE serverGroup, bool force) override;

private:
    std::shared_ptr<SimulatedS7200> plc_;
    // Keyed by the handle AddGroup returns; nextGroup_ starts at 1 and only counts up, so handle 0
    // is never given out.
    std::map<OPCHANDLE, std::shared_ptr<SimulatedGroup>> groups_;
    OPCHANDLE nextGroup_ = 1;
};

class SimulatedGroup : public IOPCItemMgt,
                       public IOPCGroupStateMgt,
                       public IOPCSyncIO,
                       public IOPCAsyncIO2,
                       public IDataCallbackPoint {
public:
    SimulatedGroup(std::shared_ptr<SimulatedS7200> plc, OPCHANDLE clientGroup, bool active,
                   std::uint32_t rate)
        : plc_(std::move(plc)), clientGroup_(clientGroup), active_(active), rate_(rate) {
        // The PLC holds a raw pointer; the destructor erases it, so groups_ lists only live groups
        // for ForEachGroup and UpdateTimer.
        plc_->groups_.push_back(this);
    }
    ~SimulatedGroup() override {
        std::erase(plc_->groups_, this);
        plc_->Log("ReleaseGroup");
        // This runs after the erase, so the timer no longer counts this group and stops if it was
        // the last advised one.
        plc_->UpdateTimer();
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

    // Data changes go only to groups that are both active and advised; the timer rate and the
    // write answers need only Advised.
    bool Delivers() const { return active_ && callback_ != nullptr; }
    // An inactive group's writes are answered all the same.
    bool Advised() const { return callback_ != nullptr; }
    // The completions of the asynchronous writes made since the last update, in their order;
    // whether there were any.
    bool DeliverAnswers();
    std::uint32_t Rate() const { return rate_; }
    void DeliverChanges(bool everyItem, std::uint16_t quality);

private:
    struct Item {
        OPCHANDLE ClientHandle;
        std::string Name;
        s7::ItemAddress Where;
        std::optional<std::uint32_t> LastSent;  // none: not sent since the group became active
    };

    std::shared_ptr<SimulatedS7200> plc_;
    OPCHANDLE clientGroup_;
    bool active_;
    std::uint32_t rate_;
    std::map<OPCHANDLE, Item> items_;
    OPCHANDLE nextItem_ = 1;
    // The item's write as the PLC takes it: the fault brought in for it, or S_OK and written.
    HRESULT WriteOne(const Item& item, const Variant& value);

    std::shared_ptr<IOPCDataCallback> callback_;
    std::uint32_t cookie_ = 0;
    std::vector<std::function<void()>> answers_;  // delivered with the next update
};

HRESULT SimulatedServer::AddGroup(std::string_view, bool active, std::uint32_t requestedRate,
                                  OPCHANDLE clientGroup, std::int32_t, float, std::uint32_t,
                                  OPCHANDLE* serverGroup, std::uint32_t* revisedRate,
                                  std::shared_ptr<IOPCItemMgt>* group) {
    plc_->Log("AddGroup");
    if (plc_->failAddGroup_) {
        return kFailed;
    }
    // A zero revisedRate_ accepts the requested rate; with revisedRate_ 500 and 100 requested, the
    // group runs at 500 and the call returns OPC_S_UNSUPPORTEDRATE.
    const std::uint32_t revised = plc_->revisedRate_ ? plc_->revisedRate_ : requestedRate;
    auto added = std::make_shared<SimulatedGroup>(plc_, clientGroup, active, revised);
    *serverGroup = nextGroup_++;
    *revisedRate = revised;
    *group = added;
    // The server keeps its own reference next to the client's, so RemoveGroup releases the group
    // only once the client has let go too.
    groups_[*serverGroup] = std::move(added);
    return revised == requestedRate ? S_OK : OPC_S_UNSUPPORTEDRATE;
}

HRESULT SimulatedServer::GetErrorString(HRESULT error, std::uint32_t, std::string* text) {
    *text = ErrorText(error);
    return text->empty() ? kInvalidArgument : S_OK;
}

HRESULT SimulatedServer::RemoveGroup(OPCHANDLE serverGroup, bool) {
    plc_->Log("RemoveGroup");
    if (plc_->failRemoveGroup_) {
        return kFailed;
    }
    return groups_.erase(serverGroup) ? S_OK : kInvalidHandle;
}

HRESULT SimulatedGroup::AddItems(std::span<const OpcItemDef> items,
                                 std::vector<OpcItemResult>* results,
                                 std::vector<HRESULT>* errors) {
    plc_->Log("AddItems");
    // Both vectors are cleared first, so a failed call leaves them empty.
    results->clear();
    errors->clear();
    if (plc_->failAddItems_) {
        return kFailed;
    }
    HRESULT overall = S_OK;
    for (const OpcItemDef& def : items) {
        const auto id = ParseServedItemId(def.ItemId);
        HRESULT error = S_OK;
        if (!id) {
            error = kInvalidItemId;
        } else if (plc_->refusedItems_.contains(id->Name)) {
            error = kUnknownItemId;
        }
        OpcItemResult result;
        if (error == S_OK) {
            result = {nextItem_, id->Where.Type()};
            // LastSent starts empty, so the group's next data change carries the new item.
            items_.emplace(nextItem_++, Item{def.ClientHandle, id->Name, id->Where, std::nullopt});
        } else {
            // A refused item keeps a default result, and its neighbours are still added; the call
            // then returns S_FALSE.
            overall = S_FALSE;
        }
        results->push_back(result);
        errors->push_back(error);
    }
    return overall;
}

HRESULT SimulatedGroup::RemoveItems(std::span<const OPCHANDLE> serverHandles,
                                    std::vector<HRESULT>* errors) {
    plc_->Log("RemoveItems");
    if (plc_->failRemoveItems_) {
        errors->clear();
        return kFailed;
    }
    return RemoveGroupItems(items_, serverHandles, errors);
}

HRESULT SimulatedGroup::SetState(const std::uint32_t* requestedRate, std::uint32_t* revisedRate,
                                 const bool* active) {
    plc_->Log(active ? (*active ? "SetState active=1" : "SetState active=0") : "SetState");
    if (plc_->failSetState_) {
        return kFailed;
    }
    HRESULT result = S_OK;
    if (requestedRate) {
        // The rate changes only when one is requested, and revisedRate_ overrides it as in
        // AddGroup.
        rate_ = plc_->revisedRate_ ? plc_->revisedRate_ : *requestedRate;
        result = rate_ == *requestedRate ? S_OK : OPC_S_UNSUPPORTEDRATE;
    }
    if (revisedRate) {
        *revisedRate = rate_;
    }
    if (active) {
        // A group that becomes active sends all its values with its next update.
        if (*active && !active_) {
            ForgetSentValues(items_);
        }
        active_ = *active;
    }
    // Any rate or activity change may alter the fastest advised rate, so the timer is retuned.
    plc_->UpdateTimer();
    return result;
}

HRESULT SimulatedGroup::Read(OPCDATASOURCE, std::span<const OPCHANDLE> serverHandles,
                             std::vector<OpcItemState>* states, std::vector<HRESULT>* errors) {
    plc_->Log("Read");
    states->clear();
    errors->clear();
    // Any state but kUp fails the read, kRestoring included, until an update's delivery brings the
    // link back to kUp.
    if (plc_->LinkDropped()) {
        return kDeviceFault;  // a PLC out of reach answers no read
    }
    HRESULT overall = S_OK;
    for (const OPCHANDLE handle : serverHandles) {
        const auto found = items_.find(handle);
        OpcItemState state;
        // An unknown handle gives a default state and kInvalidHandle in its place, and the other
        // handles are still read.
        if (found == items_.end()) {
            overall = S_FALSE;
            errors->push_back(kInvalidHandle);
        } else {
            state = {found->second.ClientHandle, ReadItem(*plc_, found->second.Where),
                     kQualityGood};
            errors->push_back(S_OK);
        }
        states->push_back(state);
    }
    return overall;
}

HRESULT SimulatedGroup::Write(std::span<const OPCHANDLE> serverHandles,
                              std::span<const Variant> values, std::vector<HRESULT>* errors) {
    errors->clear();
    // Mismatched lengths are refused before anything is written, with errors left empty.
    if (serverHandles.size() != values.size()) {
        return kInvalidArgument;
    }
    HRESULT overall = S_OK;
    for (std::size_t i = 0; i < serverHandles.size(); ++i) {
        const auto found = items_.find(serverHandles[i]);
        const HRESULT error =
            found == items_.end() ? kInvalidHandle : WriteOne(found->second, values[i]);
        // kFailed ends the call at once: the items before it are written, and errors holds only
        // their codes.
        if (error == kFailed) {
            return kFailed;
        }
        overall = error == S_OK ? overall : S_FALSE;
        errors->push_back(error);
    }
    // WriteFaultFor sets answerLost_ for kAnswerLost; the values were written, yet every item
    // reports kDeviceFault, and exchange clears the flag for the next call.
    if (std::exchange(plc_->answerLost_, false)) {
        overall = S_FALSE;
        std::fill(errors->begin(), errors->end(), kDeviceFault);
    }
    if (plc_->deliversDuringWrite_) {
        // The client then receives the change of its own write before Write returns.
        plc_->Deliver(false);
    }
    return overall;
}

HRESULT SimulatedGroup::WriteOne(const Item& item, const Variant& value) {
    plc_->Log("Write " + item.Name);
    // The hook runs before WriteFaultFor, so a hook that calls DropLink makes this very write fail
    // with kDeviceFault.
    if (plc_->writeHook_) {
        plc_->writeHook_(item.Name);
    }
    const HRESULT error = plc_->WriteFaultFor(item.Name);
    if (error == S_OK) {
        // Only writes the PLC takes reach memory and writes_; kAnswerLost and kAnswerRefused count
        // as taken.
        const double number = VariantToDouble(value);
        WriteItem(*plc_, item.Where, number);
        plc_->writes_.push_back({item.Name, number});
        // The refusal is for this item alone: memory was written, yet kBadRights is returned.
        return std::exchange(plc_->answerRefused_, false) ? kBadRights : S_OK;
    }
    return error;
}

// The PLC takes the items in their order, up to the first it does not take; that one's error
// stands for it and every item after it, which are not written. The completion comes with the
// next update.
HRESULT SimulatedGroup::Write(std::span<const OPCHANDLE> serverHandles,
                              std::span<const Variant> values, std::uint32_t transactionId,
                              std::uint32_t* cancelId, std::vector<HRESULT>* errors) {
    errors->clear();
    if (serverHandles.size() != values.size()) {
        return kInvalidArgument;
    }
    // Without a callback no completion could be delivered, so the call ends before any item is
    // written.
    if (!callback_) {
        return kNoConnection;
    }
    HRESULT overall = S_OK;
    std::vector<OPCHANDLE> clientHandles;
    std::vector<HRESULT> itemErrors;
    HRESULT failure = S_OK;
    for (std::size_t i = 0; i < serverHandles.size(); ++i) {
        const auto found = items_.find(serverHandles[i]);
        // The call's own errors report only whether each handle is known; unknown handles stay out
        // of the completion.
        errors->push_back(found == items_.end() ? kInvalidHandle : S_OK);
        if (found == items_.end()) {
            overall = S_FALSE;
            continue;
        }
        // After the first failure no later item is written, and each carries that failure.
        // Example: with A, B and C where B is refused, A is written with S_OK, and B and C get
        // kBadRights.
        if (failure == S_OK) {
            failure = WriteOne(found->second, values[i]);
            // The update that brings the answer carries the item, whatever the PLC made of it
            // meanwhile: a request raised again right after the client cleared it.
            if (failure == S_OK) {
                found->second.LastSent.reset();
            }
        }
        clientHandles.push_back(found->second.ClientHandle);
        itemErrors.push_back(failure);
    }
    // Setting failure as well makes the completion's overall result S_FALSE.
    if (std::exchange(plc_->answerLost_, false)) {
        failure = kDeviceFault;
        std::fill(itemErrors.begin(), itemErrors.end(), kDeviceFault);
    }
    *cancelId = transactionId;
    // When no handle was valid, no completion is queued.
    if (!clientHandles.empty()) {
        // The lambda captures this, and it runs only from DeliverAnswers, which checks callback_
        // before each answer.
        answers_.push_back([this, transactionId, clientHandles, itemErrors, failure] {
            callback_->OnWriteComplete(transactionId, clientGroup_,
                                       failure == S_OK ? S_OK : S_FALSE, clientHandles, itemErrors);
        });
    }
    return overall;
}

bool SimulatedGroup::DeliverAnswers() {
    // Moving the answers out and clearing the queue means answers queued by writes made inside a
    // callback wait for the next round of Pump's loop.
    auto answers = std::move(answers_);
    answers_.clear();
    for (const auto& answer : answers) {
        // If an earlier answer unadvised the group, the rest of this batch is dropped.
        if (!callback_) {
            return false;
        }
        answer();
    }
    return !answers.empty();
}

HRESULT SimulatedGroup::Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t* cookie) {
    plc_->Log("Advise");
    // A null sink or the failAdvise_ switch is refused, as is a second Advise while a callback is
    // held.
    if (plc_->failAdvise_ || !sink) {
        return kCannotConnect;
    }
    if (callback_) {
        return kCannotConnect;  // one callback per group
    }
    callback_ = std::move(sink);
    *cookie = ++cookie_;
    // A new callback receives every item with the next update.
    ForgetSentValues(items_);
    plc_->UpdateTimer();
    return S_OK;
}

HRESULT SimulatedGroup::Unadvise(std::uint32_t cookie) {
    plc_->Log("Unadvise");
    if (!callback_ || cookie != cookie_) {
        return kNoConnection;
    }
    // Answers still queued are dropped by the next DeliverAnswers, which then finds no callback.
    callback_.reset();
    plc_->UpdateTimer();
    return S_OK;
}

void SimulatedGroup::DeliverChanges(bool everyItem, std::uint16_t quality) {
    if (!Delivers()) {
        return;
    }
    const bool good = quality == kQualityGood;
    std::vector<OPCHANDLE> handles;
    std::vector<Variant> values;
    for (auto& [serverHandle, item] : items_) {
        const Variant value = ReadItem(*plc_, item.Where);
        // An empty LastSent never equals the bits, so items not yet sent always go out.
        if (everyItem || item.LastSent != VariantBits(value)) {
            // A value that went out bad is sent again once the link is good.
            item.LastSent = good ? std::optional(VariantBits(value)) : std::nullopt;
            // The handles come in server-handle order, because items_ is a map.
            handles.push_back(item.ClientHandle);
            values.push_back(value);
        }
    }
    // The callback may release the group while it runs: nothing of it is used after the call.
    SendDataChange(callback_, clientGroup_, handles, values,
                   std::vector<std::uint16_t>(handles.size(), quality));
}

SimulatedS7200::SimulatedS7200() = default;

SimulatedS7200::~SimulatedS7200() = default;

// The factory holds only a weak pointer, so the registration does not keep the PLC alive; once the
// PLC is gone, creation returns null. weak_from_this is empty unless a shared_ptr owns the object.
ServerRegistration SimulatedS7200::Register() {
    return ServerRegistration(std::string(kProgId),
                              [weak = weak_from_this()]() -> std::shared_ptr<IOPCServer> {
                                  auto plc = weak.lock();
                                  if (!plc) {
                                      return nullptr;
                                  }
                                  plc->Log("CreateServer");
                                  return std::make_shared<SimulatedServer>(plc);
                              });
}

void SimulatedS7200::FailWrites(int count, WriteFault fault) {
    failingWrites_ = count;
    writeFault_ = fault;
}

HRESULT SimulatedS7200::WriteFaultFor(const std::string& itemName) {
    // A dropping or down link fails every write before any refusal count or failing count is used,
    // so those counts wait; kRestoring lets writes through.
    if (link_ == LinkState::kDropping || link_ == LinkState::kDown) {
        return kDeviceFault;
    }
    // Per-item refusals are used before the general failing count.
    if (const auto refused = refusedWrites_.find(itemName);
        refused != refusedWrites_.end() && refused->second > 0) {
        --refused->second;
        return kBadRights;
    }
    if (failingWrites_ == 0) {
        return S_OK;
    }
    // A negative count never counts down, so every write fails until FailWrites(0). FailWrites(2)
    // fails the next two writes and then lets writes through.
    if (failingWrites_ > 0) {
        --failingWrites_;
    }
    switch (writeFault_) {
        case WriteFault::kCallFails:
            return kFailed;
        case WriteFault::kItemRefused:
            return kBadRights;
        case WriteFault::kDeviceError:
            return kDeviceFault;
        case WriteFault::kAnswerLost:
            // S_OK means the write is taken; the flag is read and cleared by the Write that called
            // this.
            answerLost_ = true;
            return S_OK;
        case WriteFault::kAnswerRefused:
            answerRefused_ = true;
            return S_OK;
    }
    return kFailed;
}

void SimulatedS7200::Pump() {
    // A write made as an answer is handled is answered too, before the PLC's scan takes it.
    for (bool answered = true; answered;) {
        answered = false;
        ForEachGroup([&](SimulatedGroup& group) { answered = group.DeliverAnswers() || answered; });
    }
    // While a restart keeps the PLC out of reach, its program does not scan.
    if (!restarting_) {
        Scan();
    }
    // A missed update calls no Deliver, so it advances neither the link nor the stale state.
    lastUpdateMissed_ = missedUpdates_ > 0;
    if (lastUpdateMissed_) {
        --missedUpdates_;
    } else if (stale_ == Stale::kNextUpdate && link_ == LinkState::kUp) {
        stale_ = Stale::kFreshAgain;
        DeliverChanges(true, kQualityLastUsable);
    } else {
        // The update after a stale one passes everyItem true, so every item goes out good again.
        Deliver(std::exchange(stale_, Stale::kNo) == Stale::kFreshAgain);
    }
    // Example DropLinkFor(1): the first Pump delivers every item bad and sets kDown, and then the
    // count reaches 0 and EndOutage sets kRestoring; the second Pump's Deliver sets kUp and sends
    // every item good.
    if (outageUpdates_ > 0 && --outageUpdates_ == 0) {
        EndOutage();
    }
}

void SimulatedS7200::Refresh() {
    // This goes through Deliver, so a pending drop or restore is applied here as it would be by
    // Pump.
    Deliver(true);
}

void SimulatedS7200::DropLink() {
    link_ = LinkState::kDropping;
}

void SimulatedS7200::RestoreLink() {
    // A restore before the next update turns kDropping straight into kRestoring, so the bad report
    // is never sent.
    if (link_ != LinkState::kUp) {
        link_ = LinkState::kRestoring;
    }
}

void SimulatedS7200::DropLinkFor(int updates) {
    DropLink();
    outageUpdates_ = std::max(updates, 1);
}

void SimulatedS7200::Restart(int downUpdates) {
    SimulatedPlc::Restart();
    // Pump skips Scan until EndOutage clears this flag.
    restarting_ = true;
    DropLinkFor(downUpdates);
}

void SimulatedS7200::ColdRestart(int downUpdates) {
    SimulatedPlc::ColdRestart();
    restarting_ = true;
    DropLinkFor(downUpdates);
}

void SimulatedS7200::EndOutage() {
    restarting_ = false;
    RestoreLink();
}

// What an update sends depends on the link: changes while it is up, every item bad once as it
// drops, nothing while it is down, and every item good once as it comes back.
void SimulatedS7200::Deliver(bool everyItem) {
    switch (link_) {
        case LinkState::kUp:
            DeliverChanges(everyItem, kQualityGood);
            break;
        case LinkState::kDropping:
            // The state moves on as it delivers, so the bad report goes out exactly once.
            link_ = LinkState::kDown;
            DeliverChanges(true, kQualityCommFailure);
            break;
        case LinkState::kDown:
            break;
        case LinkState::kRestoring:
            link_ = LinkState::kUp;
            DeliverChanges(true, kQualityGood);
            break;
    }
}

void SimulatedS7200::DeliverChanges(bool everyItem, std::uint16_t quality) {
    ForEachGroup([&](SimulatedGroup& group) { group.DeliverChanges(everyItem, quality); });
}

void SimulatedS7200::ForEachGroup(const std::function<void(SimulatedGroup&)>& act) {
    // A callback may remove groups; only those still alive are reached.
    const auto groups = groups_;
    for (SimulatedGroup* group : groups) {
        if (std::find(groups_.begin(), groups_.end(), group) != groups_.end()) {
            act(*group);
        }
    }
}

int SimulatedS7200::AdvisedCallbacks() const {
    // This counts groups that are active as well as advised; an inactive advised group is not
    // counted.
    return static_cast<int>(std::count_if(groups_.begin(), groups_.end(),
                                          [](const SimulatedGroup* g) { return g->Delivers(); }));
}

void SimulatedS7200::ClearJournal() {
    calls_.clear();
    writes_.clear();
    ClearTakenGroups();
}

void SimulatedS7200::UpdateTimer() {
    std::optional<std::uint32_t> rate;
    for (const SimulatedGroup* group : groups_) {
        // Every advised group counts, active or not. Example: groups at 100 and 250 ms give a
        // timer of 100 ms.
        if (group->Advised() && (!rate || group->Rate() < *rate)) {
            rate = group->Rate();
        }
    }
    MessageLoop* loop = CurrentMessageLoop();
    // With no advised group or no current loop the timer stops, and Pump runs only when called.
    if (!rate || !loop) {
        timer_.reset();
        timerRate_ = 0;
        return;
    }
    // The loop's timers tick at one millisecond at the finest.
    const std::uint32_t period = std::max<std::uint32_t>(*rate, 1);
    // The same period with a timer running is kept, so repeated calls do not restart it.
    if (timer_ && period == timerRate_) {
        return;
    }
    timerRate_ = period;
    timer_.reset();
    // The timer holds only a weak pointer, so it does not keep the PLC alive, and once the PLC is
    // gone its ticks do nothing.
    timer_ = loop->StartTimer(std::chrono::milliseconds(period), [weak = weak_from_this()] {
        if (const auto plc = weak.lock()) {
            plc->Pump();
        }
    });
}

}  // namespace opc

#pragma once
// The simulated S7-200 (simulatedplc.h) behind its OPC server "S7200.OPCServer", in this
// process: items named as "MicroWin:2:<IPv4>:1000:0301,<name>,<type>,RW" on its memory, one scan
// of its program an update, and faults on demand. The fast tests of the PLC side talk to it. All
// of it runs on the user-interface thread.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opc/comruntime.h"
#include "platform/opc/messageloop.h"
#include "platform/opc/opcda.h"
#include "platform/opc/simulatedplc.h"

namespace opc {

class SimulatedGroup;

class SimulatedS7200 : public SimulatedPlc, public std::enable_shared_from_this<SimulatedS7200> {
public:
    static constexpr std::string_view kProgId = "S7200.OPCServer";

    // How a write is made to fail.
    enum class WriteFault {
        kCallFails,    // the call itself fails
        kItemRefused,  // the call reports S_FALSE with the item's error
        kDeviceError,  // S_FALSE with an error code the server has no text for
        // The PLC takes the write, but its answer is lost on the way back: an asynchronous
        // write's completion reports every item of it failed with that device error.
        kAnswerLost,
        // The PLC takes the write, but the item's answer says refused, as a line that garbles its
        // return code.
        kAnswerRefused,
    };

    struct WriteRecord {
        std::string Item;  // the item name, as "VD500" or "M30.0"
        double Value;
    };

    SimulatedS7200();
    ~SimulatedS7200();
    SimulatedS7200(const SimulatedS7200&) = delete;
    SimulatedS7200& operator=(const SimulatedS7200&) = delete;

    // Makes this PLC the server of "S7200.OPCServer" while the registration lives.
    ServerRegistration Register();

    // One update: the asynchronous writes made since the last one are answered (and those made
    // as they are), the
    // PLC program takes one step, then every active group with a callback gets the items that
    // changed since its last data change. With a message loop installed, this
    // runs by itself at the fastest rate of the groups with a callback.
    void Pump();
    // Every item of every active group with a callback, changed or not, as one data change.
    void Refresh();
    // A synchronous write then delivers the change it made before it returns.
    void SetDeliversDuringWrite(bool delivers) { deliversDuringWrite_ = delivers; }

    // Faults.
    // The link drops: writes fail with a device error, the next update reports every item bad,
    // and then nothing comes until RestoreLink, which lets writes through again; the update
    // after it reports every item good. The PLC keeps running and keeps its memory meanwhile.
    void DropLink();
    void RestoreLink();
    // DropLink, and RestoreLink by itself after that many updates (at least one).
    void DropLinkFor(int updates);
    // The next count updates run the PLC program but bring no data change, as polls that come
    // too late for a value the program shows for one update only: the update after them brings
    // what changed meanwhile, the values in between lost.
    void MissUpdates(int count) { missedUpdates_ = std::max(count, 0); }
    // The last update was one of those.
    bool LastUpdateMissed() const { return lastUpdateMissed_; }
    // The next update reports every item uncertain with its value, as a server whose polls of a
    // slow PLC fall behind does; the one after it every item good again.
    void GoStale() { stale_ = Stale::kNextUpdate; }
    bool LinkDropped() const { return link_ != LinkState::kUp; }
    // The PLC restarts (SimulatedPlc::Restart). For that many updates (at least one) it is out of
    // reach as in DropLink and its program does not run; then it carries on from the kept handshake
    // state.
    void Restart(int downUpdates);
    // The same after a power cut that lost the PLC's memory (SimulatedPlc::ColdRestart).
    void ColdRestart(int downUpdates);
    // Refused at AddItems.
    void RefuseItem(std::string itemName) { refusedItems_.insert(std::move(itemName)); }
    // The next count writes of the item (a name as "M30.0" or "VD504") are refused.
    void RefuseWrites(std::string itemName, int count) {
        refusedWrites_[std::move(itemName)] = count;
    }
    // The next count writes fail (a negative count: all, until FailWrites(0)).
    void FailWrites(int count, WriteFault fault = WriteFault::kCallFails);
    // Called with the item's name as each write arrives, before it is taken: a fault brought in
    // there hits that write.
    void OnWrite(std::function<void(const std::string& itemName)> hook) {
        writeHook_ = std::move(hook);
    }
    void ReviseUpdateRate(std::uint32_t rate) { revisedRate_ = rate; }  // 0: any rate is fine
    void FailAddGroup(bool fail) { failAddGroup_ = fail; }
    void FailAddItems(bool fail) { failAddItems_ = fail; }
    void FailSetState(bool fail) { failSetState_ = fail; }
    void FailAdvise(bool fail) { failAdvise_ = fail; }
    void FailRemoveItems(bool fail) { failRemoveItems_ = fail; }
    void FailRemoveGroup(bool fail) { failRemoveGroup_ = fail; }

    // What the clients did: calls in order ("AddGroup", "SetState active=0", "Write VD500",
    // "RemoveGroup", "ReleaseServer", ...) and the values written; clearing them clears the
    // taken groups too.
    const std::vector<std::string>& Calls() const { return calls_; }
    const std::vector<WriteRecord>& Writes() const { return writes_; }
    void ClearJournal();
    int LiveServers() const { return liveServers_; }
    int LiveGroups() const { return static_cast<int>(groups_.size()); }
    int AdvisedCallbacks() const;

private:
    friend class SimulatedServer;
    friend class SimulatedGroup;

    enum class LinkState { kUp, kDropping, kDown, kRestoring };
    enum class Stale { kNo, kNextUpdate, kFreshAgain };
    Stale stale_ = Stale::kNo;

    HRESULT WriteFaultFor(const std::string& itemName);
    void EndOutage();
    void Deliver(bool everyItem);
    void DeliverChanges(bool everyItem, std::uint16_t quality);
    void ForEachGroup(const std::function<void(SimulatedGroup&)>& act);
    void UpdateTimer();
    void Log(std::string call) { calls_.push_back(std::move(call)); }

    LinkState link_ = LinkState::kUp;
    int outageUpdates_ = 0;  // updates until the link comes back by itself; 0: not by itself
    int missedUpdates_ = 0;
    bool lastUpdateMissed_ = false;
    bool restarting_ = false;
    bool deliversDuringWrite_ = false;

    std::set<std::string, std::less<>> refusedItems_;
    std::map<std::string, int, std::less<>> refusedWrites_;
    std::function<void(const std::string&)> writeHook_;
    int failingWrites_ = 0;
    bool answerLost_ = false;     // a write of the request being taken lost its answer
    bool answerRefused_ = false;  // the item being taken is answered refused
    WriteFault writeFault_ = WriteFault::kCallFails;
    std::uint32_t revisedRate_ = 0;
    bool failAddGroup_ = false;
    bool failAddItems_ = false;
    bool failSetState_ = false;
    bool failAdvise_ = false;
    bool failRemoveItems_ = false;
    bool failRemoveGroup_ = false;

    std::vector<std::string> calls_;
    std::vector<WriteRecord> writes_;
    int liveServers_ = 0;
    std::vector<SimulatedGroup*> groups_;  // alive, in creation order
    std::unique_ptr<LoopTimer> timer_;
    std::uint32_t timerRate_ = 0;
};

}  // namespace opc

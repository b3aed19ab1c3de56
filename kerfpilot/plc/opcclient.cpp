/*
 * Links the program to a PLC through an OPC server. Connect starts COM, creates the server, adds
 * one group of items built from the item id prefix, takes the group's state, async and sync I/O
 * interfaces, and advises a COPCDataCallback; Disconnect and ReleaseServer undo these steps. Each
 * write goes out asynchronously under a new transaction number and waits in writesUnderway_, with
 * its items, values and Done callback, until the callback relays OnWriteComplete. OnDataChange and
 * OnReadComplete store item values into the shared image under ImageLock. OnDataChange then
 * retries pending releases and request clears, settles writes not yet shown and runs the handshake
 * step, while plcReachable_ and plcDataFresh_ say whether the image is current. Every outcome
 * reaches the screens through Notify.
 */
#include "kerfpilot/plc/opcclient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "kerfpilot/plc/opcitemtable.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "platform/opc/comruntime.h"
#include "platform/opc/s7itemid.h"
#include "platform/opc/s7server.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

// A double as the PLC's integer fields take it: toward zero, kept inside int.
int TruncateToInt(double value) {
    // Converting a NaN to int is undefined, so it becomes 0. Other values are clamped first:
    // 65535.9 gives 65535, and -1e12 gives the int minimum.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

// Casts the HRESULT so that %x formats it as an unsigned number.
unsigned Hex(opc::HRESULT result) {
    return static_cast<unsigned>(result);
}

// Every PlcWriteDone may be empty; it is called only when it holds a target.
void Tell(const PlcWriteDone& done, bool taken) {
    if (done) {
        done(taken);
    }
}

}  // namespace

COPCClient::~COPCClient() {
    // Disconnect would return 0 at once anyway; the check only skips that call.
    if (Connected) {
        Disconnect();
    }
}

int COPCClient::Init(PlcNotifyWindow* notify, const PlcLinkTarget& target) {
    // Without an image, a job and an active download there is nothing to link to, and a second
    // Init on a live link is refused. Both cases return 0.
    if (!target.Image || !target.Job || !target.DownloadActive || Connected) {
        return 0;
    }
    notify_ = notify;
    target_ = target;
    // The prefix must be loaded before Connect, because BuildItems builds every item id from it.
    itemIdPrefix_ = LoadOpcItemIdPrefix(target.ProgramFolder);
    if (Connect()) {
        Connected = 1;
    }
    return Connected;
}

int COPCClient::Connect() {
    if (Connected) {
        return 1;
    }
    // Clears all per-link state, so a reconnect starts with no write, request, status or failure
    // left over from the last link.
    items_.clear();
    addResults_.clear();
    addErrors_.clear();
    addedItems_ = 0;
    requestMayBeUnanswered_ = false;
    requestAfterLabels_ = false;
    labelRequestBeforeSend_ = false;
    plcMayHaveRestarted_ = false;
    plcLostRun_ = false;
    groupSendFailed_ = false;
    groupSendUnderway_ = false;
    sendOutcomeUnknown_.reset();
    writesUnderway_.clear();
    writesNotInTime_.clear();
    requestClearsUnderway_ = {};
    status_.clear();
    connectFailure_.clear();
    connectPending_ = false;
    failureLog_.clear();

    const opc::HRESULT init = opc::CoInitialize();
    // S_FALSE means COM was already initialized on this thread. It still counts as a success and
    // must be balanced, so comInitialized_ is set for ReleaseServer's CoUninitialize.
    if (init == opc::S_FALSE) {
        status_ = "COM Library already initialized";
    } else if (opc::Failed(init)) {
        status_ = text::FormatC("Initialisation of COM Library failed. ErrorCode= %4x", Hex(init));
        failureLog_ = text::FormatC("启动OPC服务器失败：COM库初始化失败，错误码 %x", Hex(init));
        // Nothing has been taken yet, so nothing is released; comInitialized_ stays false.
        return 0;
    }
    comInitialized_ = true;

    opc::ClassId classId = 0;
    if (opc::Failed(opc::CLSIDFromProgID(kServerProgId, &classId))) {
        // FailConnect releases whatever the earlier steps took, including COM, and returns 0.
        return FailConnect("Retrival of CLSID failed", "未找到OPC服务器S7200.OPCServer");
    }
    if (opc::Failed(opc::CoCreateInstance(classId, &server_))) {
        return FailConnect("Creation of IOPCServer-Object failed", "无法创建OPC服务器对象");
    }
    std::uint32_t revisedRate = 0;
    const opc::HRESULT added =
        server_->AddGroup("grp1", true, kUpdateRate, 1, 0, 0.0f, opc::kLocaleEnglish, &groupHandle_,
                          &revisedRate, &itemMgt_);
    // OPC_S_UNSUPPORTEDRATE is a success code: the server chose another rate, which the status
    // reports, and the connection goes on.
    if (added == opc::OPC_S_UNSUPPORTEDRATE) {
        status_ = text::FormatC("Revised Update Rate %u is different from Requested Update Rate 50",
                                revisedRate);
    } else if (opc::Failed(added) || !itemMgt_) {
        return FailConnect("Can't add Group to Server!", "无法向OPC服务器添加数据组");
    }

    BuildItems();
    // Fills addResults_ and addErrors_ with one entry per item, in the order of items_. Elsewhere
    // an item's handle is its index into these vectors.
    const opc::HRESULT itemsAdded = itemMgt_->AddItems(items_, &addResults_, &addErrors_);
    // S_FALSE means only that some items were refused, and it is accepted. A short result vector
    // counts as failure, so later indexing by handle stays in range.
    if ((itemsAdded != opc::S_OK && itemsAdded != opc::S_FALSE) ||
        addResults_.size() != items_.size() || addErrors_.size() != items_.size()) {
        connectFailure_ = opc::Failed(itemsAdded) ? ErrorString(itemsAdded) : std::string();
        // Marks that the server reported the PLC as still connecting, so that case can be told
        // apart from other failures.
        connectPending_ = itemsAdded == opc::kPlcStillConnecting;
        FailConnect("AddItems failed!", "");
        // Must come after FailConnect, which has just written its own failure text.
        failureLog_ = ItemsNotAddedText();
        return 0;
    }
    // Only the first refused item is named in the status, by its index. addedItems_ counts the
    // accepted ones, so OnDataChange can tell a full update from a partial one.
    const auto refused = std::find_if(addErrors_.begin(), addErrors_.end(),
                                      [](opc::HRESULT error) { return error != opc::S_OK; });
    addedItems_ = static_cast<int>(std::count(addErrors_.begin(), addErrors_.end(), opc::S_OK));
    if (refused != addErrors_.end()) {
        status_ = text::FormatC("Item %d  %s\n", static_cast<int>(refused - addErrors_.begin()),
                                ErrorString(*refused).c_str());
    }

    if (opc::Failed(opc::QueryInterface(itemMgt_, &groupState_))) {
        return FailConnect("No IOPCGroupStateMgt found , Error QueryInterface()",
                           "OPC服务器缺少数据组状态接口");
    }
    if (opc::Failed(opc::QueryInterface(itemMgt_, &asyncIO_))) {
        return FailConnect("No IOPCAsyncIO found!", "OPC服务器缺少异步读写接口");
    }
    if (opc::Failed(opc::QueryInterface(itemMgt_, &syncIO_))) {
        return FailConnect("No IOPCSyncIO found!", "OPC服务器缺少同步读写接口");
    }

    // The callback holds a back pointer to this client. ReleaseServer clears it, so a callback
    // arriving after release finds no owner and does nothing.
    callback_ = std::make_shared<COPCDataCallback>();
    callback_->SetOwner(this);
    if (opc::Failed(opc::Advise(groupState_, callback_, &adviseCookie_))) {
        return FailConnect("Advise failed!", "无法接收OPC服务器的数据变化");
    }
    status_ = "启动OPC服务器成功！";
    Connected = 1;
    // The link starts out reachable and fresh until a data change says otherwise.
    plcReachable_ = true;
    plcDataFresh_ = true;
    return 1;
}

// The server is no part of the saw: the operator hears of the PLC its items name.
std::string COPCClient::ItemsNotAddedText() const {
    // When the prefix does not parse as an endpoint, the whole prefix is shown instead.
    const auto plc = opc::s7::ParseEndpoint(itemIdPrefix_);
    return "PLC连接启动失败：无法读写PLC " + (plc ? plc->Address : itemIdPrefix_) +
           " 的输入、输出、M和V存储区";
}

// Always returns 0, so callers can return its result directly.
int COPCClient::FailConnect(const char* status, const char* why) {
    status_ = status;
    failureLog_ = std::string("启动OPC服务器失败：") + why;
    ReleaseServer();
    Connected = 0;
    return 0;
}

// Lets go of everything the link holds; a step whose part is gone is skipped.
void COPCClient::ReleaseServer() {
    // The owner is cleared before the callback is dropped, so a callback the server still holds
    // reaches no client.
    if (callback_) {
        callback_->SetOwner(nullptr);
        callback_.reset();
    }
    adviseCookie_ = 0;
    // Writes still underway are dropped, and their Done callbacks are never called.
    writesUnderway_.clear();
    groupSendUnderway_ = false;
    groupState_.reset();
    addResults_.clear();
    addErrors_.clear();
    asyncIO_.reset();
    syncIO_.reset();
    itemMgt_.reset();
    groupHandle_ = 0;
    server_.reset();
    // Balances only this object's successful CoInitialize, once.
    if (comInitialized_) {
        opc::CoUninitialize();
        comInitialized_ = false;
    }
}

int COPCClient::Disconnect() {
    if (!Connected) {
        return 0;
    }
    status_.clear();
    // A zero cookie means Advise never succeeded, so there is nothing to unadvise.
    if (groupState_ && adviseCookie_) {
        opc::Unadvise(groupState_, adviseCookie_);
    }
    groupState_.reset();
    if (itemMgt_) {
        // A failed allocation leaves the items in the server; only the status records it.
        const auto handles = ServerHandles();
        std::vector<opc::HRESULT> errors;
        if (!handles) {
            status_ = "RemoveItem failed!";
        } else if (const opc::HRESULT removed = itemMgt_->RemoveItems(*handles, &errors);
                   removed != opc::S_OK && removed != opc::S_FALSE) {
            status_ = "RemoveItems failed!";
        }
    }
    addResults_.clear();
    addErrors_.clear();
    asyncIO_.reset();
    syncIO_.reset();
    itemMgt_.reset();
    if (server_ && opc::Failed(server_->RemoveGroup(groupHandle_, true))) {
        status_ = "RemoveGroup failed!";
    }
    ReleaseServer();
    // Success is judged by an empty status: any step that set a status text counts as failure, and
    // Connected then stays 1.
    if (status_.empty()) {
        status_ = "关闭OPC服务器成功！";
        Connected = 0;
        return 1;
    }
    status_ = "关闭OPC服务器失败！请重新启动计算机！";
    return 0;
}

// The server handles of all items; none when there is no memory for them.
std::optional<std::vector<opc::OPCHANDLE>> COPCClient::ServerHandles() const {
    // reserve and push_back may throw bad_alloc; the caller gets nullopt instead of an exception.
    try {
        std::vector<opc::OPCHANDLE> handles;
        handles.reserve(addResults_.size());
        for (const auto& result : addResults_) {
            handles.push_back(result.ServerHandle);
        }
        return handles;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void COPCClient::SetGroupActive(bool active) {
    std::uint32_t revisedRate = 0;
    // Passes only the active flag; a missing group state counts as a failure.
    if (!groupState_ || opc::Failed(groupState_->SetState(nullptr, &revisedRate, &active))) {
        status_ = "Set State failed";
    }
}

void COPCClient::BuildItems() {
    // The order of the table fixes each item's handle, which indexes addResults_ and addErrors_.
    items_ = OPCItemTable::Build(itemIdPrefix_);
}

std::string COPCClient::ErrorString(opc::HRESULT error) {
    std::string text;
    // Returns empty when there is no server or it cannot describe the code; callers then format
    // the raw code.
    if (!server_ || opc::Failed(server_->GetErrorString(error, opc::kLocaleEnglish, &text))) {
        text.clear();
    }
    return text;
}

int COPCClient::WriteItems(const std::vector<ItemWrite>& writes, const char* doneText,
                           PlcWriteDone done) {
    status_.clear();
    std::vector<opc::OPCHANDLE> serverHandles;
    std::vector<opc::Variant> values;
    for (const ItemWrite& write : writes) {
        // One unknown item or a missing async interface aborts the whole batch before anything is
        // sent.
        if (!ItemAdded(write.Handle) || !asyncIO_) {
            status_ = "OPC 服务器中无此项索引！";
            return 0;
        }
        serverHandles.push_back(addResults_[*write.Handle].ServerHandle);
        values.push_back(write.Value);
    }
    // Each write gets the next transaction number, which keys writesUnderway_ so OnWriteComplete
    // can find it.
    const std::uint32_t transaction = ++lastTransaction_;
    std::uint32_t cancelId = 0;
    std::vector<opc::HRESULT> errors;
    const opc::HRESULT handed =
        asyncIO_->Write(serverHandles, values, transaction, &cancelId, &errors);
    // Only S_OK counts as handed over. For S_FALSE the first per-item error is shown, otherwise
    // the call's own code.
    if (handed != opc::S_OK) {
        status_ =
            text::FormatC("同步写入失败，错误码： %x",
                          Hex(handed == opc::S_FALSE && !errors.empty() ? errors.front() : handed));
        return 0;
    }
    std::vector<int> items;
    for (const ItemWrite& write : writes) {
        items.push_back(*write.Handle);
    }
    // Recorded only after the server took the write. doneText is kept as a pointer, so it must
    // outlive the answer; every caller here passes a literal. On success Done sets that text as
    // the status, then tells the caller.
    writesUnderway_[transaction] = {std::move(items), std::move(values),
                                    [this, doneText, done = std::move(done)](bool taken) {
                                        if (taken) {
                                            status_ = doneText;
                                        }
                                        Tell(done, taken);
                                    }};
    return 1;
}

// The item's name in the PLC ("VD444"): the field of its item id before its type.
std::string COPCClient::ItemName(int item) const {
    // The name is the third comma-separated field from the end. For "A,VD444,REAL,RW", the last
    // comma precedes RW, typeAt is the comma before REAL, and nameAt follows the comma before
    // VD444. at() throws for an item out of range.
    const std::string& id = items_.at(static_cast<std::size_t>(item)).ItemId;
    const std::size_t typeAt = id.rfind(',', id.rfind(',') - 1);
    const std::size_t nameAt = id.rfind(',', typeAt - 1) + 1;
    return std::string(text::Trim(std::string_view(id).substr(nameAt, typeAt - nameAt)));
}

// A write that could not go out in its time is kept by its item until a later write of the item
// is taken or the PLC shows the value asked: the PLC too slow is said, never silently.
void COPCClient::NoteWritesInTime(const WriteUnderway& write,
                                  std::span<const opc::HRESULT> errors) {
    // Walks the shorter of items and errors. kPlcTooSlow keeps the asked value, S_OK drops an
    // earlier entry, and other errors leave the entry as it was.
    for (std::size_t i = 0; i < write.Items.size() && i < errors.size(); ++i) {
        if (errors[i] == opc::kPlcTooSlow) {
            writesNotInTime_[write.Items[i]] = write.Values[i];
        } else if (errors[i] == opc::S_OK) {
            writesNotInTime_.erase(write.Items[i]);
        }
    }
}

std::set<std::string> COPCClient::WritesNotInTime() const {
    std::set<std::string> names;
    // Several kept writes to items of one name give one entry.
    for (const auto& [item, value] : writesNotInTime_) {
        names.insert(ItemName(item));
    }
    return names;
}

// A later write that the PLC took of one of its items replaces what a write not taken asked.
void COPCClient::ForgetWritesNotHeld(const WriteUnderway& write,
                                     std::span<const opc::HRESULT> errors) {
    // A kept condition is dropped as soon as this write took any one of its items, not all of
    // them.
    std::erase_if(writesNotHeld_, [&](const auto& entry) {
        return std::any_of(
            entry.second.Asked.begin(), entry.second.Asked.end(), [&](const auto& asked) {
                for (std::size_t i = 0; i < write.Items.size() && i < errors.size(); ++i) {
                    if (write.Items[i] == asked.first && errors[i] == opc::S_OK) {
                        return true;
                    }
                }
                return false;
            });
    });
}

bool COPCClient::ImageHolds(int item, const opc::Variant& value) const {
    // The item index is used directly as the OPC handle into the image.
    return OPCItemTable::Holds(*target_.Image, static_cast<opc::OPCHANDLE>(item), value);
}

void COPCClient::SettleWritesByImage() {
    // Runs under ImageLock, taken in OnDataChange. A single item is settled when the image holds
    // its value; a condition of several only when the image holds all of them.
    std::erase_if(writesNotInTime_,
                  [this](const auto& entry) { return ImageHolds(entry.first, entry.second); });
    std::erase_if(writesNotHeld_, [this](const auto& entry) {
        return std::all_of(
            entry.second.Asked.begin(), entry.second.Asked.end(),
            [this](const auto& asked) { return ImageHolds(asked.first, asked.second); });
    });
}

// An item that was not added drops the whole condition, since it could never be shown. With no
// image, nothing is kept.
void COPCClient::KeepUntilHeld(const std::vector<PlcValue>& asked, std::string text) {
    WriteNotHeld write{{}, std::move(text)};
    std::vector<int> items;
    for (const PlcValue& value : asked) {
        const ItemWrite item = ItemWriteOf(value);
        if (!ItemAdded(item.Handle)) {
            return;
        }
        write.Asked.emplace_back(*item.Handle, item.Value);
        items.push_back(*item.Handle);
    }
    if (items.empty() || !target_.Image) {
        return;
    }
    {
        // A condition already shown by a reachable PLC with fresh data needs no keeping.
        std::lock_guard lock(ImageLock);
        const bool shown =
            plcReachable_ && plcDataFresh_ &&
            std::all_of(write.Asked.begin(), write.Asked.end(), [this](const auto& value) {
                return ImageHolds(value.first, value.second);
            });
        if (shown) {
            return;
        }
    }
    // One change of several items (a mode) is one condition, whichever of them it asked first.
    std::sort(items.begin(), items.end());
    // The sorted key is the same whatever order the items were asked in: {12, 5} and {5, 12} give
    // one key. Keeping the same items again replaces the text.
    writesNotHeld_[ItemNames(items)] = std::move(write);
    // The status that shows it is drawn on the next update: this one.
    Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateFailed);
}

// Maps each kept condition's item names to its text.
std::map<std::string, std::string> COPCClient::WritesNotHeld() const {
    std::map<std::string, std::string> texts;
    for (const auto& [items, write] : writesNotHeld_) {
        texts[items] = write.Text;
    }
    return texts;
}

std::string COPCClient::ItemNames(const std::vector<int>& items) const {
    std::string names;
    for (const int item : items) {
        // Names are joined with "/": two items named A and B give "A/B".
        names += (names.empty() ? "" : "/") + ItemName(item);
    }
    return names;
}

// One entry per write still waiting, in the map's order.
std::vector<std::string> COPCClient::UnansweredWrites() const {
    std::vector<std::string> unanswered;
    for (const auto& [transaction, write] : writesUnderway_) {
        unanswered.push_back(ItemNames(write.Items));
    }
    return unanswered;
}

// Returns false when no write of the marker is underway, or when the latest one writes the other
// value. Otherwise then runs after that write's own Done, with the same outcome.
bool COPCClient::WhenMarkerWriteAnswered(const PlcMarker& marker, bool value, PlcWriteDone then) {
    const auto item = OPCItemTable::MarkerHandle(marker.Byte, marker.Bit);
    // The latest write of the marker is the one whose outcome counts.
    for (auto write = writesUnderway_.rbegin(); write != writesUnderway_.rend(); ++write) {
        auto& [transaction, underway] = *write;
        for (std::size_t i = 0; i < underway.Items.size(); ++i) {
            if (underway.Items[i] != item) {
                continue;
            }
            if ((underway.Values[i].boolVal != 0) != value) {
                return false;
            }
            // Done is always set by WriteItems, so first can be called unconditionally.
            underway.Done = [first = std::move(underway.Done), then = std::move(then)](bool taken) {
                first(taken);
                Tell(then, taken);
            };
            return true;
        }
    }
    return false;
}

// The link's answer to a write: the status text says the first item it did not take, and
// whether the PLC refused it.
void COPCClient::OnWriteComplete(std::uint32_t transactionId,
                                 std::span<const opc::HRESULT> errors) {
    const auto found = writesUnderway_.find(transactionId);
    if (found == writesUnderway_.end()) {
        return;
    }
    // Taken out and erased before any callback runs, so a Done that starts new writes finds this
    // one gone.
    const WriteUnderway write = std::move(found->second);
    writesUnderway_.erase(found);
    NoteWritesInTime(write, errors);
    ForgetWritesNotHeld(write, errors);
    const auto failed = std::find_if(errors.begin(), errors.end(),
                                     [](opc::HRESULT error) { return error != opc::S_OK; });
    // Counts as refused only when the first failing item failed with kBadRights. The errors are
    // kept for LastAnswerOf while Done runs.
    lastAnswerRefused_ = failed != errors.end() && *failed == opc::kBadRights;
    lastAnswerErrors_.assign(errors.begin(), errors.end());
    if (failed != errors.end()) {
        status_ = ErrorString(*failed);
        if (status_.empty()) {
            status_ = text::FormatC("同步写入失败，错误码： %x", Hex(*failed));
        }
    }
    // Taken only when every item answered S_OK; an empty error list counts as taken.
    write.Done(failed == errors.end());
}

COPCClient::ItemOutcome COPCClient::LastAnswerOf(std::size_t item) const {
    // An index past the answer counts as refused: with 2 errors, item 3 is Refused.
    if (item >= lastAnswerErrors_.size() || lastAnswerErrors_[item] == opc::kBadRights) {
        return ItemOutcome::Refused;
    }
    return lastAnswerErrors_[item] == opc::S_OK ? ItemOutcome::Taken : ItemOutcome::NotCarried;
}

int COPCClient::WriteM(int byte, int bit, int value, PlcWriteDone done) {
    return WriteItems({{OPCItemTable::MarkerHandle(byte, bit), opc::Variant::Bool(value != 0)}},
                      "写入M地址完成", std::move(done));
}

int COPCClient::WriteVW(unsigned address, std::uint16_t value, PlcWriteDone done) {
    return WriteItems({{OPCItemTable::WordHandle(address), opc::Variant::Word(value)}},
                      "写入VW地址完成", std::move(done));
}

int COPCClient::WriteVD(int address, double value, PlcWriteDone done) {
    // The real item takes a float, so the double is narrowed here.
    return WriteItems(
        {{OPCItemTable::RealHandle(address), opc::Variant::Real(static_cast<float>(value))}},
        "写入VD地址完成", std::move(done));
}

int COPCClient::WriteBit(int writerTag, int area, int byte, int bit, std::uint16_t value,
                         PlcWriteDone done) {
    // Only the marker area is written by bit; any other area returns 0 without a notice.
    if (area != kPlcMarkers) {
        return 0;
    }
    const bool set = value != 0;
    const int handed = WriteM(byte, bit, set, [this, writerTag, byte, bit, set, done](bool taken) {
        OnMarkerWritten(taken, writerTag, {byte, bit}, set);
        Tell(done, taken);
    });
    // A write that was not handed over gets no answer, so the failure is told now.
    if (!handed) {
        Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateFailed);
    }
    return handed;
}

void COPCClient::OnMarkerWritten(bool taken, int writerTag, const PlcMarker& marker, bool set) {
    if (!taken) {
        Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateFailed);
        return;
    }
    if (target_.Image) {
        std::lock_guard lock(ImageLock);
        // The image bit follows only once the PLC took the write. Byte 3, bit 5 uses mask 0x20.
        std::uint8_t& bits = target_.Image->MB[marker.Byte];
        bits =
            static_cast<std::uint8_t>(set ? bits | (1u << marker.Bit) : bits & ~(1u << marker.Bit));
    }
    // The writer tag and the packed marker let a screen recognise its own change.
    Notify(plc_message::kPlcUpdate, static_cast<std::uintptr_t>(writerTag),
           plc_message::MarkerParam(marker.Byte, marker.Bit));
}

int COPCClient::WriteHold(int writerTag, int byte, int bit, bool pressed, PlcWriteDone done) {
    // A new press or release cancels any pending retry of this marker. Counters are kept per
    // marker at byte*8+bit; byte 2, bit 3 uses slot 19.
    pendingReleases_.Forget(byte, bit);
    const unsigned holdWrite = ++holdWrites_[byte * 8 + bit];
    const int handed = WriteBit(writerTag, kPlcMarkers, byte, bit, pressed ? 1 : 0,
                                [this, byte, bit, pressed, holdWrite, done](bool taken) {
                                    if (!pressed) {
                                        OnHoldAnswered(taken, {byte, bit}, holdWrite);
                                    }
                                    Tell(done, taken);
                                });
    // A release that could not be handed over is retried later; a press is not.
    if (!handed && !pressed) {
        pendingReleases_.Add(byte, bit);
    }
    return handed;
}

// A release the PLC did not take is written again, unless a later press or release replaced it.
void COPCClient::OnHoldAnswered(bool taken, const PlcMarker& marker, unsigned holdWrite) {
    // Requeued only if no later press or release changed the counter. If release 4 is not taken
    // after press 5 was issued, the counter is 5, not 4, and nothing is requeued.
    if (!taken && holdWrites_[marker.Byte * 8 + marker.Bit] == holdWrite) {
        pendingReleases_.Add(marker.Byte, marker.Bit);
    }
}

int COPCClient::ClearServedRequest(int writerTag, int byte, int bit, PlcWriteDone done) {
    const int handed =
        WriteBit(writerTag, kPlcMarkers, byte, bit, 0, [this, byte, bit, done](bool taken) {
            OnRequestClearAnswered(taken, {byte, bit});
            Tell(done, taken);
        });
    if (!handed) {
        pendingRequestClears_.Add(byte, bit);
    }
    return handed;
}

void COPCClient::OnRequestClearAnswered(bool taken, const PlcMarker& marker) {
    // A PLC that waits for the clear changes nothing: the group is made inactive and active again,
    // and the next update, carrying every item, brings the next try.
    if (!taken) {
        pendingRequestClears_.Add(marker.Byte, marker.Bit);
        SetGroupState(false);
        SetGroupState(true);
        return;
    }
    // The clear was taken, so it is no longer retried.
    pendingRequestClears_.Forget(marker.Byte, marker.Bit);
    OnRequestCleared(marker);
    // A request for the next group waited for the clear of the label request.
    if (std::exchange(requestAfterLabels_, false) && Connected) {
        AnswerRequestAfterLabels();
    }
}

void COPCClient::RetryHoldReleases() {
    // Takes ImageLock because RetryPendingReleases reads the image and expects the lock held.
    if (!Connected || !target_.Image) {
        return;
    }
    std::lock_guard lock(ImageLock);
    RetryPendingReleases();
}

// Under the image lock. Each release goes out again once at a time; the screens hear of those the
// PLC takes.
void COPCClient::RetryPendingReleases() {
    // Take empties the set; a release that fails again is added back by ClearMarkerInPlc.
    for (const PlcMarker& marker : pendingReleases_.Take()) {
        ClearMarkerInPlc(marker, false);
    }
    // A request the PLC shows clear is no longer the one served: a clear written now could
    // wipe the PLC's next request. One stays pending until the PLC took its clear.
    for (const PlcMarker& marker : pendingRequestClears_.Take()) {
        // Bit 0 in the image means the PLC already shows the request clear, so the clear is
        // dropped.
        if ((target_.Image->MB[marker.Byte] >> marker.Bit & 1) == 0) {
            continue;
        }
        // Added back at once, so the clear stays pending until OnRequestClearAnswered sees it
        // taken.
        pendingRequestClears_.Add(marker.Byte, marker.Bit);
        // At most one clear per marker is in flight; the others wait for the next update.
        if (!requestClearsUnderway_.Contains(marker.Byte, marker.Bit)) {
            requestClearsUnderway_.Add(marker.Byte, marker.Bit);
            ClearMarkerInPlc(marker, true);
        }
    }
}

void COPCClient::ClearMarkerInPlc(const PlcMarker& marker, bool servedRequest) {
    const int handed =
        WriteM(marker.Byte, marker.Bit, 0, [this, marker, servedRequest](bool taken) {
            // The answer arrives through OnWriteComplete, outside any lock, so it takes ImageLock
            // itself.
            if (taken && target_.Image) {
                std::lock_guard lock(ImageLock);
                std::uint8_t& bits = target_.Image->MB[marker.Byte];
                bits = static_cast<std::uint8_t>(bits & ~(1u << marker.Bit));
            }
            if (servedRequest) {
                requestClearsUnderway_.Forget(marker.Byte, marker.Bit);
                OnRequestClearAnswered(taken, marker);
            } else if (!taken) {
                pendingReleases_.Add(marker.Byte, marker.Bit);
            }
            if (taken) {
                Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateDone);
            }
        });
    // Nothing is in flight after all: the marker returns to the set it came from.
    if (!handed) {
        requestClearsUnderway_.Forget(marker.Byte, marker.Bit);
        (servedRequest ? pendingRequestClears_ : pendingReleases_).Add(marker.Byte, marker.Bit);
    }
}

// The writer tag is ignored; words and reals both go through WriteArea.
int COPCClient::WriteWord(int, int area, int address, int value, PlcWriteDone done) {
    return WriteArea(area, address, value, std::move(done));
}

int COPCClient::WriteValue(int, int area, int address, double value, PlcWriteDone done) {
    return WriteArea(area, address, value, std::move(done));
}

// Word and real writes report with no writer: whoever wrote, the screens refresh alike.
int COPCClient::WriteArea(int area, int address, double value, PlcWriteDone done) {
    if (area != kPlcWords && area != kPlcReals) {
        return 0;
    }
    // The word wraps into 16 bits: 70000 gives 4464, and -1 gives 65535. It is computed for both
    // areas but used only for words.
    const auto word = static_cast<std::uint16_t>(TruncateToInt(value));
    const auto real = static_cast<float>(value);
    auto answered = [this, area, address, word, real, done](bool taken) {
        if (taken && target_.Image) {
            std::lock_guard lock(ImageLock);
            if (area == kPlcWords) {
                // VW is indexed by address/2 and VD by address/4: VW10 is VW[5], VD444 is VD[111].
                target_.Image->VW[address / 2] = word;
            } else {
                target_.Image->VD[address / 4] = real;
            }
        }
        Notify(plc_message::kPlcUpdate, kAnyWriter,
               taken ? plc_message::kUpdateDone : plc_message::kUpdateFailed);
        Tell(done, taken);
    };
    const int handed = area == kPlcWords
                           ? WriteVW(static_cast<unsigned>(address), word, std::move(answered))
                           : WriteVD(address, value, std::move(answered));
    if (!handed) {
        Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateFailed);
    }
    return handed;
}

COPCClient::ItemWrite COPCClient::ItemWriteOf(const PlcValue& value) {
    // An unknown area gives no handle, so ItemAdded rejects it.
    switch (value.Area) {
        case kPlcMarkers:
            return {OPCItemTable::MarkerHandle(value.Address, value.Bit),
                    opc::Variant::Bool(value.Value != 0.0)};
        case kPlcWords:
            return {OPCItemTable::WordHandle(static_cast<unsigned>(value.Address)),
                    opc::Variant::Word(static_cast<std::uint16_t>(TruncateToInt(value.Value)))};
        case kPlcReals:
            return {OPCItemTable::RealHandle(value.Address),
                    opc::Variant::Real(static_cast<float>(value.Value))};
    }
    return {std::nullopt, {}};
}

bool COPCClient::HasItem(const PlcValue& value) const {
    return ItemAdded(ItemWriteOf(value).Handle);
}

bool COPCClient::ItemAdded(std::optional<int> handle) const {
    // A missing handle becomes -1 and fails the range check.
    const auto index = handle.value_or(-1);
    return index >= 0 && index < std::ssize(addErrors_) && addErrors_[index] == opc::S_OK;
}

int COPCClient::WriteValues(const std::vector<PlcValue>& values, PlcWriteDone done) {
    // An empty batch returns 0 with no notice.
    if (values.empty()) {
        return 0;
    }
    std::vector<ItemWrite> writes;
    for (const PlcValue& value : values) {
        writes.push_back(ItemWriteOf(value));
    }
    // Runs only after WriteItems has handed every item over, so every handle here is set.
    // LastAnswerOf(i) reads the errors OnWriteComplete stored just before Done, and their order
    // matches writes.
    auto answered = [this, writes, done](bool taken) {
        if (target_.Image) {
            std::lock_guard lock(ImageLock);
            for (std::size_t i = 0; i < writes.size(); ++i) {
                if (LastAnswerOf(i) == ItemOutcome::Taken) {
                    OPCItemTable::Store(*target_.Image,
                                        static_cast<opc::OPCHANDLE>(*writes[i].Handle),
                                        writes[i].Value);
                }
            }
        }
        Notify(plc_message::kPlcUpdate, kAnyWriter,
               taken ? plc_message::kUpdateDone : plc_message::kUpdateFailed);
        Tell(done, taken);
    };
    const int handed = WriteItems(writes, "写入完成", std::move(answered));
    if (!handed) {
        Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateFailed);
    }
    return handed;
}

int COPCClient::ReadAll() {
    status_.clear();
    // One refused item refuses the whole read, because the handles would not match the items.
    if (std::any_of(addErrors_.begin(), addErrors_.end(),
                    [](opc::HRESULT error) { return error != opc::S_OK; })) {
        status_ = "试图读取不存在的项！";
        return 0;
    }
    const auto handles = ServerHandles();
    if (!handles) {
        status_ = "内存分配失败！";
        return 0;
    }
    std::vector<opc::OpcItemState> states;
    std::vector<opc::HRESULT> errors;
    // Checks and calls through one copy, so both use the same pointer.
    const auto syncIO = syncIO_;
    // OPC_DS_DEVICE reads from the device rather than the server's cache.
    const opc::HRESULT read =
        syncIO ? syncIO->Read(opc::OPC_DS_DEVICE, *handles, &states, &errors) : opc::kFailed;
    if (read == opc::S_FALSE) {
        // S_FALSE means some items failed: the status takes the text of the first error entry, and
        // the good items are still stored.
        status_ = errors.empty() ? std::string() : ErrorString(errors.front());
    } else if (opc::Failed(read)) {
        status_ = text::FormatC("同步读取数据失败！错误码： %x", Hex(read));
        return 0;
    }
    if (target_.Image) {
        std::lock_guard lock(ImageLock);
        for (std::size_t i = 0; i < states.size() && i < errors.size(); ++i) {
            // An item the server could not read keeps its last value.
            if (errors[i] == opc::S_OK) {
                OPCItemTable::Store(*target_.Image, states[i].ClientHandle, states[i].Value);
            }
        }
    }
    return 1;
}

// Per-item failures are handled in OnWriteComplete; this hook does nothing.
void COPCClient::OnWriteError(std::uint32_t) {}

void COPCClient::Notify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (notify_) {
        notify_->SendPlcMessage(message, wParam, lParam);
    }
}

// A data change that is not good throughout says the PLC is out of reach: none of it is stored
// and no download step runs on it, so nothing stale is shown or acted on as current. One that is
// uncertain throughout says the PLC answers but has not been read for too long: the link stays up
// and the image keeps its values, marked stale until the next good data change.
void COPCClient::OnDataChange(std::span<const opc::OPCHANDLE> handles,
                              std::span<const opc::Variant> values,
                              std::span<const std::uint16_t> qualities,
                              std::span<const opc::HRESULT> errors) {
    if (!target_.Image) {
        return;
    }
    // Only entries present in both handles and values are used. each demands that qualities and
    // errors cover them, that every quality passes the test and that every error is S_OK.
    const std::size_t count = std::min(handles.size(), values.size());
    const auto each = [&](auto&& test) {
        return qualities.size() >= count && errors.size() >= count &&
               std::all_of(qualities.begin(),
                           qualities.begin() + static_cast<std::ptrdiff_t>(count), test) &&
               std::all_of(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(count),
                           [](opc::HRESULT error) { return error == opc::S_OK; });
    };
    // The image is left untouched and no handshake runs. The screens are told so they can show the
    // data as stale.
    if (count > 0 && each(opc::IsUncertainQuality)) {
        plcDataFresh_ = false;
        Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateDone);
        return;
    }
    const bool allGood = each(opc::IsGoodQuality);
    // Only an all-good change makes the data fresh again. An empty change counts as all good and
    // stores nothing.
    plcDataFresh_ = plcDataFresh_ || allGood;
    int stepResult = 0;
    if (allGood) {
        {
            std::lock_guard lock(ImageLock);
            for (std::size_t i = 0; i < count; ++i) {
                OPCItemTable::Store(*target_.Image, handles[i], values[i]);
            }
            RetryPendingReleases();
            SettleWritesByImage();
            // A change carrying at least every added item is a full update: with 40 items added,
            // 40 is full and 3 is partial.
            SettleUnknownSend(std::cmp_greater_equal(count, addedItems_));
        }
        // The PLC answers again: the frame and the screens hear of it before the handshake's
        // notices, whose handlers may hold a box open until the operator closes it.
        if (!std::exchange(plcReachable_, true)) {
            Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateDone);
            if (!Connected) {
                return;  // closed by a handler
            }
        }
        // ImageLock is not held while the notice's handlers run; it is taken again for the
        // handshake.
        std::lock_guard lock(ImageLock);
        stepResult = HandshakeStep(std::cmp_greater_equal(count, addedItems_));
    } else {
        requestMayBeUnanswered_ = true;  // a request may come and go while the link is lost
        plcMayHaveRestarted_ = true;
    }
    // The earlier reachability is kept, so kPlcLinkLost is sent only when a reachable PLC is lost.
    const bool reachable = plcReachable_;
    plcReachable_ = allGood;
    Notify(plc_message::kPlcUpdate, kAnyWriter,
           stepResult ? plc_message::kUpdateDone : plc_message::kUpdateFailed);
    if (reachable && !allGood) {
        Notify(plc_message::kPlcLinkLost, 0, 0);
    }
}

void COPCClient::OnReadComplete(std::span<const opc::OPCHANDLE> handles,
                                std::span<const opc::Variant> values,
                                std::span<const opc::HRESULT> errors) {
    if (!target_.Image) {
        return;
    }
    bool ok = true;
    {
        std::lock_guard lock(ImageLock);
        // Uses only entries present in all three spans.
        const std::size_t count = std::min({handles.size(), values.size(), errors.size()});
        for (std::size_t i = 0; i < count; ++i) {
            if (errors[i] == opc::S_OK) {
                OPCItemTable::Store(*target_.Image, handles[i], values[i]);
            } else {
                // The status shows the last failing entry's quality text; any code not listed
                // reads "UNKNOWN ERROR".
                status_ = OpcQualityText(static_cast<std::uint32_t>(errors[i]));
                ok = false;
            }
        }
    }
    Notify(plc_message::kPlcUpdate, kAnyWriter,
           ok ? plc_message::kUpdateDone : plc_message::kUpdateFailed);
}

opc::HRESULT COPCDataCallback::OnDataChange(std::uint32_t, opc::OPCHANDLE, opc::HRESULT,
                                            opc::HRESULT,
                                            std::span<const opc::OPCHANDLE> clientHandles,
                                            std::span<const opc::Variant> values,
                                            std::span<const std::uint16_t> qualities,
                                            std::span<const std::uint64_t>,
                                            std::span<const opc::HRESULT> errors) {
    // Forwards only while an owner is set; ReleaseServer clears it.
    if (owner_) {
        owner_->OnDataChange(clientHandles, values, qualities, errors);
    }
    return opc::S_OK;
}

opc::HRESULT COPCDataCallback::OnReadComplete(std::uint32_t, opc::OPCHANDLE, opc::HRESULT,
                                              opc::HRESULT,
                                              std::span<const opc::OPCHANDLE> clientHandles,
                                              std::span<const opc::Variant> values,
                                              std::span<const std::uint16_t>,
                                              std::span<const std::uint64_t>,
                                              std::span<const opc::HRESULT> errors) {
    if (owner_) {
        owner_->OnReadComplete(clientHandles, values, errors);
    }
    return opc::S_OK;
}

opc::HRESULT COPCDataCallback::OnWriteComplete(std::uint32_t transactionId, opc::OPCHANDLE,
                                               opc::HRESULT, std::span<const opc::OPCHANDLE>,
                                               std::span<const opc::HRESULT> errors) {
    // OnWriteError is called once per failing item, before OnWriteComplete.
    for (const opc::HRESULT error : errors) {
        if (owner_ && error != opc::S_OK) {
            owner_->OnWriteError(transactionId);
        }
    }
    if (owner_) {
        owner_->OnWriteComplete(transactionId, errors);
    }
    return opc::S_OK;
}

// Cancels are never issued here; the answer is accepted and ignored.
opc::HRESULT COPCDataCallback::OnCancelComplete(std::uint32_t, opc::OPCHANDLE) {
    return opc::S_OK;
}

// Names OPC quality codes; any other code gives "UNKNOWN ERROR".
std::string OpcQualityText(std::uint32_t code) {
    switch (code) {
        case 0x00:
            return "BAD";
        case 0x08:
            return "NOT_CONNECTED";
        case 0x0C:
            return "DEVICE_FAILURE";
        case 0x10:
            return "SENSOR_FAILURE";
        case 0x14:
            return "LAST_KNOWN";
        case 0x18:
            return "COMM_FAILURE";
        case 0x1C:
            return "OUT_OF_SERVICE";
        case 0x40:
            return "UNCERTAIN";
        case 0x44:
            return "LAST_USABLE";
        case 0x50:
            return "SENSOR_CAL";
        case 0x54:
            return "EGU_EXCEEDED";
        case 0x58:
            return "SUB_NORMAL";
        case 0xC0:
            return "GOOD";
        case 0xD8:
            return "LOCAL_OVERRIDE";
    }
    return "UNKNOWN ERROR";
}

#pragma once
// The station's only path to the PLC: one OPC group of the 358 items of OPCItemTable on the
// server "S7200.OPCServer". The server's data changes keep the document's PlcImage current and
// drive the group download. Writes are handed to the server's link, which carries them in their
// order, and their outcome comes later through the data callback: the window never waits for
// the PLC. Every caller tests Connected first and leaves the client alone while it is 0.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/plc/pendingreleases.h"
#include "kerfpilot/plc/plcimage.h"
#include "kerfpilot/plc/plcnotify.h"
#include "platform/opc/opcda.h"

class COPCDataCallback;

// What became of a write the link carried to the PLC, told once on the window's thread after the
// PLC answered (never inside the call that handed the write over): whether the PLC took it. A
// write still under way when the link is closed is told nothing.
using PlcWriteDone = std::function<void(bool taken)>;

// One value of a write of several (COPCClient::WriteValues).
struct PlcValue {
    int Area = 0;     // kPlcMarkers, kPlcWords or kPlcReals
    int Address = 0;  // a marker's byte
    int Bit = 0;
    double Value = 0.0;  // a word's truncated toward zero; a marker set when not 0
};

// The document's parts that the link reads and writes.
struct PlcLinkTarget {
    PlcImage* Image = nullptr;
    CuttingJob* Job = nullptr;
    std::int32_t* DownloadActive = nullptr;  // set while a download runs
    std::filesystem::path ProgramFolder;     // holds the item-id prefix setting
};

class COPCClient {
public:
    static constexpr const char* kServerProgId = "S7200.OPCServer";
    static constexpr std::uint32_t kUpdateRate = 50;  // ms

    COPCClient() = default;
    // Disconnects a live link.
    ~COPCClient();
    COPCClient(const COPCClient&) = delete;
    COPCClient& operator=(const COPCClient&) = delete;

    // Starts the link for the document's parts, telling the notify window; refused while
    // connected or without an image. Returns Connected.
    int Init(PlcNotifyWindow* notify, const PlcLinkTarget& target);
    // 1 connected; 0 with everything taken on the way released again.
    int Connect();
    // 1 closed; 0 when not connected, or when a step failed (the client then stays marked
    // connected with every server interface released, and a second call finishes the close).
    int Disconnect();
    void SetGroupActive(bool active);
    void BuildItems();

    // Single writes; no image update and no message. 1: handed to the link, as below.
    int WriteM(int byte, int bit, int value, PlcWriteDone done = {});
    int WriteVW(unsigned address, std::uint16_t value, PlcWriteDone done = {});
    int WriteVD(int address, double value, PlcWriteDone done = {});
    // Writes that update the image and notify once the PLC took them. Area 0 markers, 1 VW,
    // 2 VD. 1: handed to the link, whose answer comes to done; 0: not connected or no such item,
    // and done is never called.
    int WriteBit(int writerTag, int area, int byte, int bit, std::uint16_t value,
                 PlcWriteDone done = {});
    int WriteWord(int writerTag, int area, int address, int value, PlcWriteDone done = {});
    int WriteValue(int writerTag, int area, int address, double value, PlcWriteDone done = {});
    // The values as one write, carried in as few requests as the PDU takes (adjacent words and
    // reals as one block, each marker on its own); once the PLC answered the image holds
    // those it took, and the screens hear of the answer by one kPlcUpdate either way. 1: handed to
    // the link; 0: not connected, no values, or one without an item, and done is never called.
    // Inside done, LastAnswerOf tells each value's outcome.
    int WriteValues(const std::vector<PlcValue>& values, PlcWriteDone done = {});
    // Whether the value has an item the server took.
    bool HasItem(const PlcValue& value) const;
    // A hold button's marker: 1 while pressed, 0 on release, as WriteBit. A release the PLC did
    // not take is written again at each later good data change until it does, so a lost
    // release never leaves a motion or recovery marker set; a new press drops it.
    int WriteHold(int writerTag, int byte, int bit, bool pressed, PlcWriteDone done = {});
    const PendingReleases& PendingHoldReleases() const { return pendingReleases_; }
    // A request marker of the PLC that the station has served (the label request), cleared as
    // WriteBit does. A clear the PLC did not take is written again with the pending releases
    // until the PLC shows the request clear, so a served request never stays set.
    int ClearServedRequest(int writerTag, int byte, int bit, PlcWriteDone done = {});
    const PendingReleases& PendingRequestClears() const { return pendingRequestClears_; }
    // The pending releases and request clears written again now, for a PLC whose values rest and
    // so sends no data change; the screens hear of it when one got through.
    void RetryHoldReleases();
    // Whether a write handed to the link awaits its answer.
    bool WritesUnderway() const { return !writesUnderway_.empty(); }
    // The items of each write still awaiting its answer ("M6.0/M6.1"), in the order handed over.
    std::vector<std::string> UnansweredWrites() const;
    // A write under way that sets the marker to the value: then hears its outcome once the
    // write's own completion has run. False, and then never called, when none is under way.
    bool WhenMarkerWriteAnswered(const PlcMarker& marker, bool value, PlcWriteDone then);
    // An operator's write that the PLC did not take stands, said by its text, until the PLC shows
    // every value asked (whatever became of the answer: a lost one may hide a write the PLC took)
    // or a later write of one of its items is taken. Kept only while the PLC's data does not show
    // the values already.
    void KeepUntilHeld(const std::vector<PlcValue>& asked, std::string text);
    // Those writes' texts by their items ("M6.0/M6.1").
    std::map<std::string, std::string> WritesNotHeld() const;
    // Inside a write's done that was told false: whether the PLC itself refused the write, rather
    // than the link failing to carry it.
    bool LastAnswerRefused() const { return lastAnswerRefused_; }
    // Inside a write's done: what became of its item i (in the order handed over).
    enum class ItemOutcome { Taken, Refused, NotCarried };
    ItemOutcome LastAnswerOf(std::size_t item) const;
    // The image from the device's latest values: those of the link's last poll, so that no read
    // waits for the PLC.
    int ReadAll();

    // The group download: the next group on the PLC's request (the image lock held), the
    // current group at once, and the request check under the lock. A group goes as one write of
    // its block and M30.0, the marker last; the group counts as sent (kGroupSent) once the PLC
    // took both, and a failure sets GroupSendFailed and sends kPlcUpdate kUpdateFailed.
    int DownloadStep();
    int FirstDownload();
    int DownloadStepLocked();
    // The PLC came back from a power cut with its memory lost while a download ran: the download
    // was stopped before anything was sent. True once for each such stop.
    bool TakePlcLostRun() { return std::exchange(plcLostRun_, false); }
    // The last group the PLC asked for could not be written: until a send goes through.
    bool GroupSendFailed() const { return groupSendFailed_; }
    // A group is on its way: its write is not answered yet.
    bool GroupSendUnderway() const { return groupSendUnderway_; }
    // Told on the window's thread just before each group is handed to the link.
    void OnGroupHandOver(std::function<void()> told) { groupHandOver_ = std::move(told); }
    void OnWriteError(std::uint32_t transactionId);

    // The outcome of the last operation, for diagnosis.
    const std::string& StatusText() const { return status_; }
    // Why the last Connect failed in the server's words when the server gave them (a PLC out of
    // reach names its address); empty otherwise.
    const std::string& ConnectFailure() const { return connectFailure_; }
    // The last Connect gave up waiting for the PLC's first answer: nothing to report yet, as a
    // PLC slow to answer is no failure; a later Connect learns how the attempt ended.
    bool ConnectPending() const { return connectPending_; }
    // The failed step of the last Connect, as the log says it.
    const std::string& ConnectFailureLog() const { return failureLog_; }
    // False from a data change that reports the PLC out of reach (the frame is then told by
    // kPlcLinkLost) until the next good one.
    bool PlcReachable() const { return plcReachable_; }
    // False from a data change that says the PLC, still answering, has not been read for too long
    // (its items uncertain, their last values kept) until the next good one: the image is stale.
    bool PlcDataFresh() const { return plcDataFresh_; }
    // The items ("VD444") whose latest write could not go out in its time, the PLC answering too
    // slowly for the writes waiting for it, until a later write of the item is taken or the PLC
    // shows the value asked.
    std::set<std::string> WritesNotInTime() const;
    int ItemCount() const { return static_cast<int>(items_.size()); }
    const std::vector<opc::OpcItemDef>& ItemDefinitions() const { return items_; }

    // Non-zero while the OPC link is up.
    int Connected = 0;
    // Guards the document's PlcImage; readers take it only around their copy of an area. The
    // server's callbacks may run nested in a write on the same thread, hence re-entrant.
    std::recursive_mutex ImageLock;

private:
    friend class COPCDataCallback;

    // The status text of the step that failed, and the log's words for it.
    int FailConnect(const char* status, const char* why);
    std::string ItemsNotAddedText() const;
    void ReleaseServer();
    std::optional<std::vector<opc::OPCHANDLE>> ServerHandles() const;
    struct ItemWrite {
        std::optional<int> Handle;  // the item's index; none: no such item
        opc::Variant Value;
    };
    // Hands the writes to the link as one; done hears whether the PLC took them all.
    int WriteItems(const std::vector<ItemWrite>& writes, const char* doneText, PlcWriteDone done);
    int WriteArea(int area, int address, double value, PlcWriteDone done);
    static ItemWrite ItemWriteOf(const PlcValue& value);
    bool ItemAdded(std::optional<int> handle) const;
    std::string ItemName(int item) const;
    struct WriteUnderway;
    void NoteWritesInTime(const WriteUnderway& write, std::span<const opc::HRESULT> errors);
    void ForgetWritesNotHeld(const WriteUnderway& write, std::span<const opc::HRESULT> errors);
    // Under the image lock, after a good data change: the writes the PLC now shows are settled.
    void SettleWritesByImage();
    bool ImageHolds(int item, const opc::Variant& value) const;
    std::string ItemNames(const std::vector<int>& items) const;
    void OnWriteComplete(std::uint32_t transactionId, std::span<const opc::HRESULT> errors);
    void OnMarkerWritten(bool taken, int writerTag, const PlcMarker& marker, bool set);
    void OnHoldAnswered(bool taken, const PlcMarker& marker, unsigned holdWrite);
    std::string ErrorString(opc::HRESULT error);
    bool SetGroupState(bool active);
    int HandshakeStep(bool everyItem);
    void AnswerRequestAfterLabels();
    bool SendGroupWithReadyMarker(std::intptr_t wrapParam);
    // What the PLC showed when a group was sent, and how the send's notice ends.
    struct GroupSend {
        std::intptr_t WrapParam = 0;
        std::uint16_t Handshake = 0;
        bool LabelRequest = false;
    };
    void OnGroupWritten(bool taken, const GroupSend& send);
    void OnGroupTaken(const GroupSend& send);
    bool PlcTookGroup(const GroupSend& send) const;
    void SettleUnknownSend(bool everyItem);
    bool GroupReadyInImage() const;
    bool LabelRequestInImage() const;
    bool PlcHoldsNothing() const;
    void OnRequestCleared(const PlcMarker& marker);
    void FinishDownload();
    void AdvanceGroup(std::intptr_t wrapParam);
    void Notify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void OnDataChange(std::span<const opc::OPCHANDLE> handles, std::span<const opc::Variant> values,
                      std::span<const std::uint16_t> qualities,
                      std::span<const opc::HRESULT> errors);
    void RetryPendingReleases();
    void ClearMarkerInPlc(const PlcMarker& marker, bool servedRequest);
    void OnRequestClearAnswered(bool taken, const PlcMarker& marker);
    void OnReadComplete(std::span<const opc::OPCHANDLE> handles,
                        std::span<const opc::Variant> values, std::span<const opc::HRESULT> errors);

    PlcNotifyWindow* notify_ = nullptr;
    PlcLinkTarget target_;
    std::string itemIdPrefix_;
    bool comInitialized_ = false;
    std::uint32_t adviseCookie_ = 0;
    std::vector<opc::OpcItemDef> items_;
    std::shared_ptr<opc::IOPCServer> server_;
    std::shared_ptr<opc::IOPCItemMgt> itemMgt_;
    std::shared_ptr<opc::IOPCGroupStateMgt> groupState_;
    std::shared_ptr<opc::IOPCAsyncIO2> asyncIO_;
    std::shared_ptr<opc::IOPCSyncIO> syncIO_;
    std::shared_ptr<COPCDataCallback> callback_;
    std::vector<opc::OpcItemResult> addResults_;
    std::vector<opc::HRESULT> addErrors_;  // S_OK: the item exists
    opc::OPCHANDLE groupHandle_ = 0;
    int addedItems_ = 0;  // items the server took
    // Set by a failed send or a lost link, until the next data change of every item.
    bool requestMayBeUnanswered_ = false;
    // A request came while the PLC's label request was set: answered once the screens have
    // served the labels and the PLC has taken the clear.
    bool requestAfterLabels_ = false;
    // The label request was set when the last group was sent: it asks for an earlier group's
    // labels, until it is seen clear.
    bool labelRequestBeforeSend_ = false;
    // The PLC was out of reach: until the next data change of every item shows what it holds.
    bool plcMayHaveRestarted_ = false;
    bool plcLostRun_ = false;
    bool groupSendFailed_ = false;
    bool groupSendUnderway_ = false;
    // A send whose answer the link lost: the PLC may have taken it, which the next data change of
    // every item shows.
    std::optional<GroupSend> sendOutcomeUnknown_;
    std::function<void()> groupHandOver_;
    std::uint32_t lastTransaction_ = 0;
    struct WriteUnderway {
        std::vector<int> Items;  // the items' indexes, in the order handed over
        std::vector<opc::Variant> Values;
        PlcWriteDone Done;
    };
    std::map<std::uint32_t, WriteUnderway> writesUnderway_;  // by transaction id
    std::map<int, opc::Variant> writesNotInTime_;            // by item, the value asked
    struct WriteNotHeld {
        std::vector<std::pair<int, opc::Variant>> Asked;  // by item
        std::string Text;
    };
    std::map<std::string, WriteNotHeld> writesNotHeld_;  // by the items' names
    bool lastAnswerRefused_ = false;
    std::vector<opc::HRESULT> lastAnswerErrors_;
    // Each marker's last hold write, by byte * 8 + bit: a release refused after a later press
    // was handed over is not written again.
    std::map<int, unsigned> holdWrites_;
    std::string status_;
    std::string connectFailure_;
    bool connectPending_ = false;
    std::string failureLog_;
    bool plcReachable_ = false;
    bool plcDataFresh_ = false;
    PendingReleases pendingReleases_;
    PendingReleases pendingRequestClears_;
    PendingReleases requestClearsUnderway_;  // the retries of request clears under way
};

// The data callback the client hands to its group. It outlives the client when the server
// still holds it, so the client cuts the tie when it lets go.
class COPCDataCallback : public opc::IOPCDataCallback {
public:
    void SetOwner(COPCClient* owner) { owner_ = owner; }

    opc::HRESULT OnDataChange(std::uint32_t transactionId, opc::OPCHANDLE group,
                              opc::HRESULT masterQuality, opc::HRESULT masterError,
                              std::span<const opc::OPCHANDLE> clientHandles,
                              std::span<const opc::Variant> values,
                              std::span<const std::uint16_t> qualities,
                              std::span<const std::uint64_t> timeStamps,
                              std::span<const opc::HRESULT> errors) override;
    opc::HRESULT OnReadComplete(std::uint32_t transactionId, opc::OPCHANDLE group,
                                opc::HRESULT masterQuality, opc::HRESULT masterError,
                                std::span<const opc::OPCHANDLE> clientHandles,
                                std::span<const opc::Variant> values,
                                std::span<const std::uint16_t> qualities,
                                std::span<const std::uint64_t> timeStamps,
                                std::span<const opc::HRESULT> errors) override;
    opc::HRESULT OnWriteComplete(std::uint32_t transactionId, opc::OPCHANDLE group,
                                 opc::HRESULT masterError,
                                 std::span<const opc::OPCHANDLE> clientHandles,
                                 std::span<const opc::HRESULT> errors) override;
    opc::HRESULT OnCancelComplete(std::uint32_t transactionId, opc::OPCHANDLE group) override;

private:
    COPCClient* owner_ = nullptr;
};

// The name of an OPC quality code ("GOOD", "BAD", ...); "UNKNOWN ERROR" for any other.
std::string OpcQualityText(std::uint32_t code);

// The group download: one cutting group at a time goes into the PLC's group block when the PLC
// asks for it through VW10 (0 arms, 2 asks), followed by M30.0 := 1, both in one write that the
// link carries after the window has gone on. A group is sent only once the PLC took both; after a
// failed send or a lost link the PLC may still be asking for it. The
// PLC shows the 0 for one update only: its label request for the group sent, which it keeps
// until it is cleared, arms as well, so that a poll that missed the 0 leaves no request
// unanswered.

#include <utility>

#include "kerfpilot/plc/opcclient.h"
#include "kerfpilot/plc/opcitemtable.h"
#include "kerfpilot/plc/plcaddressmap.h"

namespace {

constexpr int kHandshakeWord = plc_address::kDownloadHandshake / 2;  // as an image index
constexpr std::uint16_t kPlcReady = 0;
constexpr std::uint16_t kPlcWantsGroup = 2;
constexpr std::intptr_t kWrapByStep = 0;
constexpr std::intptr_t kWrapByFirstDownload = 1;
// The group block's reals, VD476 to VD592.
constexpr int kGroupBlockFirst = 476;
constexpr int kGroupBlockLast = 592;

}  // namespace

int COPCClient::DownloadStep() {
    return HandshakeStep(false);
}

// everyItem: the data change carried every item, as the first one after the group became active
// again or the link came back does.
int COPCClient::HandshakeStep(bool everyItem) {
    CuttingJob& job = *target_.Job;
    // Back after an outage, the PLC is trusted for nothing it has not shown: one that lost its
    // memory lost the group it had in hand with it, and its fresh request must not be answered
    // with the group after that one.
    if (everyItem && std::exchange(plcMayHaveRestarted_, false) && *target_.DownloadActive &&
        job.remainingSheets > 0 && PlcHoldsNothing()) {
        requestMayBeUnanswered_ = false;
        sendOutcomeUnknown_.reset();
        plcLostRun_ = true;
        job.SetArmed(0);
        FinishDownload();
        return 1;
    }
    const std::uint16_t handshake = target_.Image->VW[kHandshakeWord];
    // The PLC asked before the failure and is still waiting: no fresh 0 will come to arm.
    const bool unanswered = everyItem && std::exchange(requestMayBeUnanswered_, false) &&
                            handshake == kPlcWantsGroup && !GroupReadyInImage();
    const bool labelRequest = LabelRequestInImage();
    labelRequestBeforeSend_ = labelRequestBeforeSend_ && labelRequest;
    const bool groupCut = labelRequest && !labelRequestBeforeSend_;
    if (handshake == kPlcReady) {
        job.SetArmed(1);
        return 1;
    }
    // A group under way answers the request until the PLC has taken it or not.
    if (!*target_.DownloadActive || handshake != kPlcWantsGroup || groupSendUnderway_ ||
        !(job.IsArmed() || unanswered || groupCut)) {
        return 1;
    }
    // A pattern whose sheets are all cut sends nothing more: the next pattern answers.
    if (job.remainingSheets <= 0) {
        return 1;
    }
    // The labels the PLC asks for are those of the group it has cut: the screens serve them
    // before the next group is sent, which makes it the current one. The group also waits until
    // the PLC has taken the clear of the request: a clear written after it would wipe the PLC's
    // request for the labels of that group.
    if (labelRequest) {
        job.SetArmed(1);
        requestAfterLabels_ = true;
        return 1;
    }
    job.SetArmed(0);
    if (!job.IsValid()) {
        FinishDownload();
        return 1;
    }
    return SendGroupWithReadyMarker(kWrapByStep) ? 1 : 0;
}

// A group whose answer the link lost and that the PLC shows taken was sent: it is not sent again.
// Told before anything else of the data change, so that a label request of the group is the
// group's.
void COPCClient::SettleUnknownSend(bool everyItem) {
    if (!everyItem || !sendOutcomeUnknown_) {
        return;
    }
    const GroupSend send = *std::exchange(sendOutcomeUnknown_, std::nullopt);
    if (PlcTookGroup(send)) {
        requestMayBeUnanswered_ = false;
        groupSendFailed_ = false;
        OnGroupTaken(send);
    }
}

// Once the PLC took the clear of the label request that held a request back.
void COPCClient::AnswerRequestAfterLabels() {
    int stepResult = 0;
    {
        std::lock_guard lock(ImageLock);
        stepResult = HandshakeStep(false);
    }
    Notify(plc_message::kPlcUpdate, kAnyWriter,
           stepResult ? plc_message::kUpdateDone : plc_message::kUpdateFailed);
}

int COPCClient::FirstDownload() {
    if (!Connected || !target_.Image) {
        return 0;
    }
    std::lock_guard lock(ImageLock);
    CuttingJob& job = *target_.Job;
    // Disarmed, a data change while the group is under way does not send a second one.
    job.SetArmed(0);
    if (!job.IsValid()) {
        FinishDownload();
        return 0;
    }
    return SendGroupWithReadyMarker(kWrapByFirstDownload) ? 1 : 0;
}

int COPCClient::DownloadStepLocked() {
    if (!Connected || !target_.Image) {
        return 0;
    }
    std::lock_guard lock(ImageLock);
    return DownloadStep();
}

// The current group's block and M30.0 handed to the link as one write, the marker last: the PLC
// never sees the marker before the whole block. False when it could not be handed over.
bool COPCClient::SendGroupWithReadyMarker(std::intptr_t wrapParam) {
    const CuttingJob& job = *target_.Job;
    std::vector<ItemWrite> writes;
    for (const PlcRealValue& value : GroupPlcValues(*job.GetCurrentGroup(), job.kerf)) {
        writes.push_back({OPCItemTable::RealHandle(value.Address),
                          opc::Variant::Real(static_cast<float>(value.Value))});
    }
    writes.push_back(
        {OPCItemTable::MarkerHandle(plc_address::kGroupReady.Byte, plc_address::kGroupReady.Bit),
         opc::Variant::Bool(true)});
    const GroupSend send{wrapParam, target_.Image->VW[kHandshakeWord], LabelRequestInImage()};
    if (groupHandOver_) {
        groupHandOver_();
    }
    groupSendUnderway_ = WriteItems(writes, "写入VD地址完成",
                                    [this, send](bool taken) { OnGroupWritten(taken, send); }) != 0;
    if (!groupSendUnderway_) {
        OnGroupWritten(false, send);
    }
    return groupSendUnderway_;
}

// A group the PLC took is sent. A failure leaves the PLC asking: the group is made inactive and
// active again so that the server's next update carries every item, which then answers the
// request, or shows that the PLC took the group after all. An answer that came back refused or
// garbled is no proof that it did not: only what the PLC shows settles it.
void COPCClient::OnGroupWritten(bool taken, const GroupSend& send) {
    const bool answered = std::exchange(groupSendUnderway_, false);
    requestMayBeUnanswered_ = !taken;
    groupSendFailed_ = !taken;
    if (!taken) {
        if (answered) {
            sendOutcomeUnknown_ = send;
        }
        SetGroupState(false);
        SetGroupState(true);
        if (answered) {
            Notify(plc_message::kPlcUpdate, kAnyWriter, plc_message::kUpdateFailed);
        }
        return;
    }
    std::lock_guard lock(ImageLock);
    OnGroupTaken(send);
}

void COPCClient::OnGroupTaken(const GroupSend& send) {
    labelRequestBeforeSend_ = send.LabelRequest && LabelRequestInImage();
    Notify(plc_message::kGroupSent, plc_message::kDownloadNotice, target_.Job->currentGroup);
    AdvanceGroup(send.WrapParam);
}

// The PLC holds the block sent and has moved on from where the send found it: the marker still
// waits to be taken, the handshake changed, or it asks for the labels of a group it cut.
bool COPCClient::PlcTookGroup(const GroupSend& send) const {
    const CuttingJob& job = *target_.Job;
    const CuttingGroup* group = job.GetCurrentGroup();
    if (!group || !HoldsGroupBlock(*target_.Image, GroupPlcValues(*group, job.kerf))) {
        return false;
    }
    return GroupReadyInImage() || target_.Image->VW[kHandshakeWord] != send.Handshake ||
           (LabelRequestInImage() && !send.LabelRequest);
}

// The PLC took the clear of a served request. A label request set before the last send was the
// group before's; one of the group sent says the PLC has cut it and asks, or is about to ask, for
// the next: that arms, even when no poll showed the 0 and the request was served from a read
// the download never stepped on.
void COPCClient::OnRequestCleared(const PlcMarker& marker) {
    if (marker.Byte != plc_address::kLabelRequest.Byte ||
        marker.Bit != plc_address::kLabelRequest.Bit || !target_.Job) {
        return;
    }
    if (!std::exchange(labelRequestBeforeSend_, false)) {
        target_.Job->SetArmed(1);
    }
}

bool COPCClient::GroupReadyInImage() const {
    return (target_.Image->MB[plc_address::kGroupReady.Byte] >> plc_address::kGroupReady.Bit) & 1;
}

bool COPCClient::LabelRequestInImage() const {
    return (target_.Image->MB[plc_address::kLabelRequest.Byte] >> plc_address::kLabelRequest.Bit) &
           1;
}

// A PLC that lost its memory: no group ready or cut, the run's counters and the group block at
// their start values. A PLC that kept it holds the block sent last, whose lengths are never 0.
bool COPCClient::PlcHoldsNothing() const {
    const PlcImage& image = *target_.Image;
    const bool runWordsClear = image.VW[plc_address::kStartGroup / 2] == 0 &&
                               image.VW[plc_address::kCurrentGroup / 2] == 0 &&
                               image.VW[plc_address::kContinuousGroups / 2] == 0;
    bool blockClear = true;
    for (int address = kGroupBlockFirst; address <= kGroupBlockLast; address += 4) {
        blockClear = blockClear && image.VD[address / 4] == 0.0f;
    }
    return runWordsClear && blockClear && !GroupReadyInImage() && !LabelRequestInImage();
}

bool COPCClient::SetGroupState(bool active) {
    std::uint32_t rate = kUpdateRate;
    std::uint32_t revisedRate = 0;
    const auto groupState = groupState_;
    return groupState && opc::Succeeded(groupState->SetState(&rate, &revisedRate, &active));
}

void COPCClient::FinishDownload() {
    *target_.DownloadActive = 0;
    Notify(plc_message::kDownloadFinished, plc_message::kDownloadNotice, 0);
}

void COPCClient::AdvanceGroup(std::intptr_t wrapParam) {
    CuttingJob& job = *target_.Job;
    if (++job.currentGroup > job.startGroup + job.continuousCount) {
        job.currentGroup = job.startGroup;
        Notify(plc_message::kGroupWrap, plc_message::kDownloadNotice, wrapParam);
    }
}

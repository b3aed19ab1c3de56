/*
 * Mirrors the PLC for the automatic cutting screen. While linked, each PLC update copies the
 * image, reads markers, reals, outputs and group words into the view, moves the scene's axis
 * targets, and resets the scene when a new download has started. The button handlers check the
 * link, take a fresh image where they read a marker, and send writes through the run's ordered
 * writer or straight to the PLC document. Every read goes through the one copy_ snapshot, and
 * view_ is rebuilt by View() and the refreshes.
 */
#include "kerfpilot/plc/automaticcutting.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/plcaddressmap.h"

namespace {

namespace address = plc_address;

// Markers and outputs only this screen reads.
constexpr PlcMarker kSawStroke{8, 2};   // set during a saw stroke
constexpr PlcMarker kStrokeDone{8, 3};  // set after it
constexpr PlcMarker kTableHeld{24, 6};  // the table stack stays where it is
constexpr PlcMarker kBoardsOnTable{30, 4};
constexpr int kSawRunningOutput[] = {8, 0};
constexpr int kBladeDownOutput[] = {8, 3};
constexpr int kBladeUpOutput[] = {8, 4};
constexpr int kFanOutput[] = {9, 7};

// E.g. main cut 2's strokes left lie at 556 + 8 = 564.
constexpr int kCutCountsLeft = 556;  // VD556 + 4i: strokes left of main cut i
constexpr int kPushFeedOffset = 2076;
constexpr int kLiftStackOffset = 2128;

// Scene targets are in metres; kSameGripperPosition is the tolerance under which the gripper
// counts as not having moved.
constexpr double kTableStackStart = 0.21;
constexpr double kBladeDown = -0.01;
constexpr double kSameGripperPosition = 0.000001;

// Strokes the PLC has left of a cut; beyond this it holds no count the station sent.
constexpr int kMostStrokes = 1000000;

std::string Decimal(int value) {
    return std::to_string(value);
}

std::string OneDecimal(float value) {
    return PlcRealText(value, "%.1f");
}

// A position the PLC holds in mm, in the scene's metres; none when it is no length of a saw.
std::optional<double> Metres(float millimetres) {
    // E.g. 1250.0 mm gives 1.25 m. When CheckedPlcReal refuses the value, callers leave the axis
    // target where it was.
    const auto checked = CheckedPlcReal(millimetres);
    return checked ? std::optional(*checked / 1000) : std::nullopt;
}

}  // namespace

// The scene's start positions are set before any refresh moves targets relative to them.
AutomaticCutting::AutomaticCutting(CuttingRun& run) : run_(run), document_(run.Document()) {
    InitScenePositions(axes_);
}

void AutomaticCutting::Start() {
    run_.Start();
    // The flag is taken from the document after the run starts and before the first mirror of the
    // PLC.
    firstOutFirstCut_ = document_.FirstOutFirstCut();
    RefreshPlcMirror();
}

void AutomaticCutting::OnShown() {
    // Read again on every showing, so the checkbox follows the document's current setting.
    firstOutFirstCut_ = document_.FirstOutFirstCut();
    RefreshPlcMirror();
    run_.TakeOpenPattern();
}

bool AutomaticCutting::Linked() const {
    return document_.Plc().Connected != 0;
}

// Handlers call this before reading a marker, so they act on the latest image rather than on the
// last refresh.
void AutomaticCutting::CopyImage() {
    copy_.Take(document_.Plc(), document_.Image());
}

void AutomaticCutting::OnDownloadData() {
    run_.OnDownloadData();
    RefreshAfterDownload();
}

void AutomaticCutting::OnSkipGroup() {
    run_.OnSkipGroup();
}

// The run's state as the controls show it; the load under the saw keeps its sheets for its
// labels.
const CuttingScreenView& AutomaticCutting::View() const {
    // E.g. 50 sheets in all, 8 per load and 5 remaining give 5 this load and 45 done.
    const CuttingJob& job = document_.Job();
    view_.DownloadButton = run_.DownloadButton();
    view_.SkipEnabled = run_.SkipAllowed();
    view_.SheetsTotal = Decimal(job.totalSheets);
    view_.SheetsThisLoad = Decimal(std::min(job.sheetsPerLoad, job.remainingSheets));
    view_.SheetsRemaining = Decimal(job.remainingSheets);
    view_.SheetsDone = Decimal(job.totalSheets - job.remainingSheets);
    view_.FirstOutFirstCut = firstOutFirstCut_ != 0;
    return view_;
}

// Refreshes ------------------------------------------------------------------------------------

void AutomaticCutting::OnPlcUpdate() {
    RefreshPlcMirror();
    sceneChanged_ = true;
}

void AutomaticCutting::RefreshPlcMirror() {
    if (!Linked()) {
        return;
    }
    // RefreshAfterDownload runs last and only after a new download has started; it copies the
    // image again and may set the saw target once more.
    CopyImage();
    RefreshMarkerBits();
    RefreshRealValues();
    RefreshOutputLeds();
    RefreshWordValues();
    UpdateScenePositions();
    RefreshAfterDownload();
}

void AutomaticCutting::RefreshMarkerBits() {
    // The mode boxes are enabled by manual and disabled by automatic. When both markers are set
    // automatic wins, being checked second; with neither set they keep their last state.
    remnantFirst_ = Marker(address::kRemnantFirst);
    pauseAfterFirstCut_ = Marker(address::kFirstCutPause);
    view_.ManualMode = Marker(address::kManualMode);
    view_.AutomaticMode = Marker(address::kAutomaticMode);
    if (view_.ManualMode) {
        view_.ModeBoxesEnabled = true;
    }
    if (view_.AutomaticMode) {
        view_.ModeBoxesEnabled = false;
    }
    view_.FenceSelected = Marker(address::kFenceSelection);
    view_.RemnantFirst = remnantFirst_ != 0;
    view_.PauseAfterFirstCut = pauseAfterFirstCut_ != 0;
}

void AutomaticCutting::RefreshRealValues() {
    view_.GripperPosition = OneDecimal(copy_.Real(address::kClampPosition));
    view_.GripperTarget = OneDecimal(copy_.Real(address::kClampTarget));
    view_.SawPosition = OneDecimal(copy_.Real(address::kSawPosition));
    view_.FencePosition = OneDecimal(copy_.Real(address::kFencePosition));
    view_.SawSpeed = OneDecimal(copy_.Real(address::kSawCurrentSpeed));
    view_.SawSpeedSetting = OneDecimal(copy_.Real(address::kSawSpeed.Address));
}

void AutomaticCutting::RefreshOutputLeds() {
    view_.SawRunning = copy_.Output(kSawRunningOutput[0], kSawRunningOutput[1]);
    view_.FanRunning = copy_.Output(kFanOutput[0], kFanOutput[1]);
}

// The PLC's group words; after a PLC that lost its memory, whose words are emptied, the group the
// run goes on with.
void AutomaticCutting::RefreshWordValues() {
    const CuttingJob& job = document_.Job();
    // GroupToGoOn is 0-based and shown 1-based, like the start group.
    if (const auto goOn = run_.GroupToGoOn()) {
        view_.CurrentGroup = Decimal(*goOn + 1);
        view_.StartGroup = Decimal(job.startGroup + 1);
        view_.ContinuousCount = Decimal(job.continuousCount);
    } else {
        view_.CurrentGroup = PlcGroupText(copy_.Word(address::kCurrentGroup), job.groupCount);
        view_.StartGroup = PlcGroupText(copy_.Word(address::kStartGroup), job.groupCount);
        view_.ContinuousCount = Decimal(copy_.Word(address::kContinuousGroups));
    }
    // The group count is written only while a download is active or the job is ready; otherwise
    // the last text stays.
    if (document_.DownloadActive() || job.ready) {
        view_.GroupCount = Decimal(job.groupCount);
    }
}

void AutomaticCutting::UpdateScenePositions() {
    const CuttingJob& job = document_.Job();
    const CuttingGroup* group = job.GroupAt(run_.Progress().currentGroup);
    // Until the image shows the block sent, its strokes are the previous group's.
    if (job.ready && document_.DownloadActive() && group != nullptr && run_.SentBlockInImage()) {
        run_.Progress().groupBoard = group->boardIndex;
        // At most kPlcMainCuts main cuts have counts in the PLC, so later cuts are ignored.
        const int cuts = std::min(kPlcMainCuts, static_cast<int>(group->mainCuts.size()));
        ShowCutProgress(*group, cuts);
    }

    auto& target = axes_.Target;
    const auto& start = axes_.Start;
    // The saw target is the PLC position offset from the scene start; an unreadable position
    // leaves the target as it was.
    if (const auto saw = Metres(copy_.Real(address::kSawPosition))) {
        target[SawCarriage] = *saw + start[SawCarriage];
    }
    if (const auto clamp = Metres(copy_.Real(address::kClampPosition))) {
        MoveGripper(*clamp);
    }
    // The stroke marker sets the returning flag and cutDone, and the done marker clears the flag;
    // with both set, the flag ends cleared in the same pass.
    if (Marker(kSawStroke)) {
        run_.Progress().motion |= CutProgress::kSawReturning;
        run_.Progress().cutDone = 1;
    }
    if (Marker(kStrokeDone)) {
        run_.Progress().motion &= ~CutProgress::kSawReturning;
    }
    // With both outputs on, the up output wins, being checked second.
    if (copy_.Output(kBladeDownOutput[0], kBladeDownOutput[1])) {
        target[SawBlade] = kBladeDown;
    }
    if (copy_.Output(kBladeUpOutput[0], kBladeUpOutput[1])) {
        target[SawBlade] = start[SawBlade];
    }
}

// Finds the main cut and repeat under way from the strokes left. E.g. counts 3, 2, 4 with 0, 1, 4
// left give 4 done; the running sum reaches 5 at cut 1, so itemIndex is 1 and repeatIndex 2 - 1 -
// 1 = 0. Any unreadable count returns with the progress untouched.
void AutomaticCutting::ShowCutProgress(const CuttingGroup& group, int cuts) {
    int total = 0;
    int left = 0;
    for (int i = 0; i < cuts; ++i) {
        const auto strokesLeft = CheckedPlcCount(copy_.Real(kCutCountsLeft + 4 * i), kMostStrokes);
        if (!strokesLeft) {
            return;
        }
        total += group.mainCuts[i].Count;
        left += *strokesLeft;
    }
    const int done = total - left;
    int sum = 0;
    for (int i = 0; i < cuts; ++i) {
        sum += group.mainCuts[i].Count;
        if (done <= sum) {
            run_.Progress().itemIndex = i;
            run_.Progress().repeatIndex = group.mainCuts[i].Count - (sum - done) - 1;
            break;
        }
    }
    // With nothing done, cut 0 gives repeatIndex 3 - 3 - 1 = -1, and the item index is then
    // cleared too.
    if (run_.Progress().repeatIndex == -1) {
        run_.Progress().itemIndex = -1;
    }
}

// The gripper stands at start minus the clamp position, e.g. start 2.0 and clamp 0.5 give 1.5; a
// clamp at 0 shows at half the start. With no boards on the table it just follows. Boards on the
// table first set the table stack to its start and take the boards per push. Moving up, the table
// stack follows unless held; moving down, it is capped at the gripper.
void AutomaticCutting::MoveGripper(double clampPosition) {
    auto& target = axes_.Target;
    const auto& start = axes_.Start;
    double gripper = start[Gripper] - clampPosition;
    if (std::fabs(gripper - start[Gripper]) < kSameGripperPosition) {
        gripper = start[Gripper] / 2;
    }
    if (!Marker(kBoardsOnTable)) {
        target[Gripper] = gripper;
        run_.Progress().tableBoards = 0;
    } else {
        if (run_.Progress().tableBoards == 0) {
            target[TableStack] = kTableStackStart;
            run_.Progress().tableBoards = run_.Progress().boardsPerPush;
            run_.Progress().pushedBoards = 0;
        }
        if (gripper > target[Gripper]) {
            target[Gripper] = gripper;
            if (!Marker(kTableHeld)) {
                target[TableStack] = target[Gripper];
            }
        } else if (gripper < target[Gripper]) {
            target[Gripper] = gripper;
            target[TableStack] = std::min(target[TableStack], target[Gripper]);
        }
    }
}

// At a download's start the scene goes back to the machine's positions. VD2076 and VD2128 have no
// item: the image holds 0 there, and the slots stay at their starts.
void AutomaticCutting::RefreshAfterDownload() {
    // Runs once per started download: downloadsShown_ records the count already shown.
    if (!Linked() || downloadsShown_ == run_.DownloadsStarted()) {
        return;
    }
    downloadsShown_ = run_.DownloadsStarted();
    CopyImage();
    auto& target = axes_.Target;
    const auto& start = axes_.Start;
    // The push feed moves back from its start, while the lift and pushed stacks both move up by
    // the same lift offset.
    if (const auto pushFeed = Metres(copy_.Real(kPushFeedOffset))) {
        target[PushFeed] = start[PushFeed] - *pushFeed;
    }
    if (const auto liftStack = Metres(copy_.Real(kLiftStackOffset))) {
        target[LiftStackY] = *liftStack + start[LiftStackY];
        target[PushedStack] = *liftStack + start[PushedStack];
    }
    if (const auto saw = Metres(copy_.Real(address::kSawPosition))) {
        target[SawCarriage] = *saw + start[SawCarriage];
    }
    // Clears every motion flag, so no saw return is shown across a new download.
    run_.Progress().motion = 0;
    sceneChanged_ = true;
}

// Buttons --------------------------------------------------------------------------------------

void AutomaticCutting::WriteMarker(int writerTag, PlcMarker marker, bool value,
                                   std::function<void(bool)> then) {
    // One marker written through the run's queue under the writer's tag; then, when given, is
    // called with whether the PLC took it.
    run_.WriteInTurn(writerTag, {{marker, value ? 1 : 0}}, std::move(then));
}

// A mode the PLC did not take stands on the fault line, and in the log, until the PLC shows a
// mode asked: the operator must not take the machine for switched.
void AutomaticCutting::OnManualMode() {
    if (!Linked()) {
        return;
    }
    // The boxes are enabled at once; the next marker refresh sets them from what the PLC actually
    // shows.
    run_.SwitchToManualMode();
    view_.ModeBoxesEnabled = true;
}

void AutomaticCutting::OnAutoMode() {
    if (!Linked()) {
        return;
    }
    CopyImage();
    // Checked first on the current image, so no confirmation is asked when no switch is needed.
    // The image is taken again after the confirmation, so the writes follow the PLC as it is at
    // that moment.
    if (AutomaticModeSwitch(Marker(address::kManualMode), Marker(address::kAutomaticMode))
            .Writes.empty()) {
        return;
    }
    if (!run_.ConfirmChangedData()) {
        return;
    }
    CopyImage();
    const ModeSwitch change =
        AutomaticModeSwitch(Marker(address::kManualMode), Marker(address::kAutomaticMode));
    if (!change.Writes.empty()) {
        WriteModeSwitch(document_.Plc(), change, FailedWriteLogText(kAutomaticModeText, "1"));
    }
    view_.ModeBoxesEnabled = false;
}

void AutomaticCutting::OnSawStart() {
    if (!Linked()) {
        return;
    }
    CopyImage();
    // Toggles the start: when on, the hold is cleared before the start; when off, the start is set
    // before the hold.
    if (Marker(address::kSawStart)) {
        run_.WriteInTurn(kCuttingScreenWriter,
                         {{address::kSawStartHold, 0}, {address::kSawStart, 0}});
    } else {
        run_.WriteInTurn(kCuttingScreenWriter,
                         {{address::kSawStart, 1}, {address::kSawStartHold, 1}});
    }
}

void AutomaticCutting::OnFenceSelect() {
    if (Linked()) {
        CopyImage();
        WriteMarker(kManualControlWriter, address::kFenceSelection,
                    !Marker(address::kFenceSelection));
    }
}

void AutomaticCutting::OnFanToggle() {
    if (Linked()) {
        CopyImage();
        WriteMarker(kManualControlWriter, address::kFan, !Marker(address::kFan));
    }
}

void AutomaticCutting::OnSawSpeed(const std::string& text) {
    double value = 0.0;
    // Nothing is sent while unlinked or when the text does not parse. The value goes straight to
    // the reals area, not through the run's WriteInTurn.
    if (Linked() && ParseDouble(text, value)) {
        document_.Plc().WriteValue(kCuttingScreenWriter, kPlcReals, address::kSawSpeed.Address,
                                   value);
    }
}

// The groups are built again once the PLC has taken the marker; a download under way keeps them,
// as a rebuild would renumber the groups the PLC asks for.
void AutomaticCutting::OnRemnantFirst(bool checked) {
    // A box that matches the PLC's marker does nothing. Otherwise the view goes back to the PLC's
    // state until the write is taken; during a download nothing is written and the box stays as it
    // was.
    if (!Linked() || checked == (remnantFirst_ != 0)) {
        return;
    }
    view_.RemnantFirst = remnantFirst_ != 0;
    if (document_.DownloadActive()) {
        return;
    }
    WriteMarker(kCuttingScreenWriter, address::kRemnantFirst, checked, [this, checked](bool taken) {
        if (!taken) {
            return;
        }
        // Only a taken write changes the local flag and rebuilds the groups; sceneChanged_ stays
        // set if it already was.
        remnantFirst_ = checked ? 1 : 0;
        view_.RemnantFirst = checked;
        sceneChanged_ = run_.RebuildGroups(checked) || sceneChanged_;
    });
}

void AutomaticCutting::OnPauseAfterFirstCut(bool checked) {
    if (!Linked() || checked == (pauseAfterFirstCut_ != 0)) {
        return;
    }
    // The flag and view change before the write, and no callback follows to check that the PLC
    // took it.
    pauseAfterFirstCut_ = checked ? 1 : 0;
    view_.PauseAfterFirstCut = checked;
    WriteMarker(kCuttingScreenWriter, address::kFirstCutPause, checked);
}

void AutomaticCutting::OnFirstInFirstCut(bool checked) {
    if (!Linked() || checked == (firstOutFirstCut_ != 0)) {
        return;
    }
    // Nothing is written to the PLC here; the scene is marked changed only when the run reports a
    // change.
    firstOutFirstCut_ = checked ? 1 : 0;
    if (run_.SetFirstOutFirstCut(checked)) {
        sceneChanged_ = true;
    }
}

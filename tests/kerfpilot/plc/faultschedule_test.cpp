// Whole download runs of the automatic cutting screen's controller against the simulated S7-200,
// each under its own seeded random schedule of faults: refused writes of an item (M14.1 among
// them) or of the next few writes, link drops and PLC restarts at random updates (warm ones that
// keep the retentive memory, and power cuts that lose it while the saw cuts a group or waits for
// the next), the saw taking
// 0 to 4 updates a stroke and several sheets a load. Whatever the schedule, every block reaches
// the PLC once, in order, with its values; every block's labels are printed once, while it is
// the last block the PLC took, for the sheets of its load; no sheet is counted off before the saw
// has cut its load's last group, and the load is counted off in the file, the job and on the
// screen alike; the run ends by itself, announced only once the PLC has cut the last group; and
// no label request the station served stays set after the run, though nothing changes any more.
// A power cut stops the download; the operator switches to manual mode and downloads again, which
// goes on with the group the PLC lost: that group's block is taken again, nothing else.
// The same runs with the operator pressing 跳过当前组 at random updates around a group's end:
// every group's labels are printed once, in order, whether the skip came while the saw cut the
// group (which replaces it) or just after the PLC had cut it (which skips nothing).
// A share of the schedules runs again over the S7 link: the station's server of a real S7-200
// polling over TCP the simulated PLC that S7200Sim serves, which scans on a thread of its own,
// five times faster than the station polls; a refusal or a failure lasts
// some updates instead of some writes, and a drop or a restart closes the connections for some
// updates, the link coming back by itself.
// A failing run names its seed: KP_FAULT_SEED=<seed> runs that one alone (over S7 its timing
// may differ from run to run).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/opc/plcaddress.h"
#include "platform/opc/simulateds7200.h"
#include "tests/kerfpilot/cutting/cuttingtestpattern.h"
#include "tests/kerfpilot/plc/cuttingscreenrecorders.h"
#include "tests/support/s7saw.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeeds = 300;
// Over the S7 link every 15th seed runs: an update there takes the 50 ms of a real one.
constexpr int kS7SeedStep = 15;
constexpr int kMostUpdates = 4000;
// A run over S7 ends within a few hundred updates of 50 ms.
constexpr int kMostUpdatesOverS7 = 1200;
// The station's clock writes again the clears the PLC missed, once a second: every 20 updates.
constexpr int kUpdatesPerClockTick = 20;

// The PLC a run drives, and the link the station reaches it by.
class RunPlc {
public:
    virtual ~RunPlc() = default;
    // The PLC as the last update left it.
    virtual const opc::SimulatedPlc& Plc() const = 0;
    // The blocks the PLC has taken by now, between two updates as well.
    virtual std::size_t TakenNow() const = 0;
    virtual void SetUpdatesPerStroke(int updates) = 0;
    virtual void SetMarker(int byte, int bit, bool value) = 0;
    // One update of the station's link.
    virtual void Update() = 0;
    virtual bool LinkDropped() const = 0;
    // Faults, lasting some writes or updates.
    virtual void RefuseWrites(const std::string& item, int count) = 0;
    virtual void FailWrites(int count) = 0;
    virtual void DropLinkFor(int updates) = 0;
    virtual void Restart(int downUpdates) = 0;
    // A power cut that loses the PLC's memory, only where the station has seen all the PLC did:
    // while the saw cuts a group, or while it asks for the next with its labels served. Whether
    // it came, and whether the PLC lost a group it had taken.
    virtual bool ColdRestart(int downUpdates, bool* groupLost) = 0;
};

// Whether the PLC is at such a moment; groupLost: a power cut now loses the group in hand.
bool PowerCutMoment(const opc::SimulatedPlc& plc, bool* groupLost) {
    const std::uint16_t handshake = plc.Word(10);
    *groupLost = handshake == 1;
    return *groupLost || (handshake == 2 && !plc.Marker(14, 1) && !plc.Marker(30, 0));
}

// The simulated S7-200 in this process, one scan an update.
class InProcessPlc : public RunPlc {
public:
    InProcessPlc() { plc_->SetPlaysDownload(true); }
    const opc::SimulatedPlc& Plc() const override { return *plc_; }
    std::size_t TakenNow() const override { return plc_->TakenGroups().size(); }
    void SetUpdatesPerStroke(int updates) override { plc_->SetUpdatesPerStroke(updates); }
    void SetMarker(int byte, int bit, bool value) override { plc_->SetMarker(byte, bit, value); }
    void Update() override { plc_->Pump(); }
    bool LinkDropped() const override { return plc_->LinkDropped(); }
    void RefuseWrites(const std::string& item, int count) override {
        plc_->RefuseWrites(item, count);
    }
    void FailWrites(int count) override { plc_->FailWrites(count); }
    void DropLinkFor(int updates) override { plc_->DropLinkFor(updates); }
    void Restart(int downUpdates) override { plc_->Restart(downUpdates); }
    bool ColdRestart(int downUpdates, bool* groupLost) override {
        if (!PowerCutMoment(*plc_, groupLost)) {
            return false;
        }
        plc_->ColdRestart(downUpdates);
        return true;
    }

private:
    std::shared_ptr<opc::SimulatedS7200> plc_ = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration_ = plc_->Register();
};

// The same PLC served over S7, scanning faster than the station polls, as a real one: an update
// is 50 ms of the station's message loop.
class S7Plc : public RunPlc {
public:
    static constexpr std::chrono::milliseconds kUpdate{50};
    static constexpr std::chrono::milliseconds kScan{10};

    explicit S7Plc(const fs::path& appFolder) {
        s7test::SawOverS7::NameIn(appFolder);
        Snapshot();
    }
    bool Serving() const { return saw_.Serving(); }

    const opc::SimulatedPlc& Plc() const override { return snapshot_; }
    std::size_t TakenNow() const override { return saw_.TakenGroups(); }
    // A stroke takes as long as in this process, in scans.
    void SetUpdatesPerStroke(int updates) override {
        saw_.Plc().WithPlc(
            [&](opc::SimulatedPlc& plc) { plc.SetUpdatesPerStroke(updates * (kUpdate / kScan)); });
    }
    void SetMarker(int byte, int bit, bool value) override {
        saw_.Plc().WithPlc([&](opc::SimulatedPlc& plc) { plc.SetMarker(byte, bit, value); });
        Snapshot();
    }
    void Update() override {
        saw_.Loop().RunFor(kUpdate);
        ++update_;
        std::erase_if(pending_, [this](const auto& later) {
            if (later.first > update_) {
                return false;
            }
            later.second();
            return true;
        });
        Snapshot();
    }
    bool LinkDropped() const override { return update_ < outageEnd_; }
    void RefuseWrites(const std::string& item, int count) override {
        const opc::PlcAddress address = *opc::ParsePlcAddress(item);
        saw_.Plc().RefuseWrites(address);
        Later(count, [this, address] { saw_.Plc().AcceptWrites(address); });
    }
    // Every write to V memory and the markers.
    void FailWrites(int count) override {
        for (const auto area : {opc::SimulatedPlc::kVArea, opc::SimulatedPlc::kMarkerArea}) {
            const opc::PlcAddress whole{area, 0, opc::SimulatedPlc::kAreaBytes[area], -1};
            saw_.Plc().RefuseWrites(whole);
            Later(count, [this, whole] { saw_.Plc().AcceptWrites(whole); });
        }
    }
    void DropLinkFor(int updates) override {
        saw_.Plc().DropConnections(updates * kUpdate);
        NoteOutage(updates);
    }
    void Restart(int downUpdates) override {
        saw_.Plc().Interrupt(downUpdates * kUpdate, [](opc::SimulatedPlc& plc) {
            plc.Restart();
            return true;
        });
        NoteOutage(downUpdates);
    }
    bool ColdRestart(int downUpdates, bool* groupLost) override {
        // Under the lock of the PLC, which scans on a thread of its own.
        const bool restarted =
            saw_.Plc().Interrupt(downUpdates * kUpdate, [&](opc::SimulatedPlc& plc) {
                if (!PowerCutMoment(plc, groupLost)) {
                    return false;
                }
                plc.ColdRestart();
                return true;
            });
        if (restarted) {
            NoteOutage(downUpdates);
        }
        return restarted;
    }

private:
    void NoteOutage(int updates) { outageEnd_ = std::max(outageEnd_, update_ + updates); }
    void Later(int updates, std::function<void()> action) {
        pending_.emplace_back(update_ + updates, std::move(action));
    }
    void Snapshot() {
        saw_.Plc().WithPlc([this](opc::SimulatedPlc& plc) { snapshot_ = plc; });
    }

    mutable s7test::SawOverS7 saw_{kScan, 0};
    opc::SimulatedPlc snapshot_;
    int update_ = 0;
    int outageEnd_ = 0;
    std::vector<std::pair<int, std::function<void()>>> pending_;
};

// A print of a load's labels: the group printed, the sheets of its load and how many blocks the
// PLC had taken by then.
struct LabelPrint {
    int Group;
    int Sheets;
    std::size_t Taken;
    bool operator==(const LabelPrint&) const = default;
};

class RecordingDocument : public DocumentForCutting {
public:
    RecordingDocument(CKerfpilotDoc& document, const RunPlc& plc)
        : DocumentForCutting(document), plc_(plc) {}
    int PrintLoadLabels(const LoadLabelSource& source, bool, const LabelJobs&) override {
        Prints.push_back({source.Group, source.Job.sheetsPerLoad, plc_.TakenNow()});
        return 1;
    }

    std::vector<LabelPrint> Prints;

private:
    const RunPlc& plc_;
};

// A sheet cut into three strips, each across into two parts: four groups.
TestPattern ThreeStrips() {
    TestPattern pattern = SheetWithCuts({{WidthCut, 3, 300.0}});
    for (int strip = 0; strip < 3; ++strip) {
        pattern.AddChild(
            Board("S" + std::to_string(strip), 0, 2440.0, 300.0, {{LengthCut, 1, 900.0}}));
    }
    return pattern;
}

enum class Trouble { Faults, Skips };
enum class Link { InProcess, S7 };

// One station with its link, and the run the seed chose.
class SeededRun {
public:
    SeededRun(unsigned seed, Trouble trouble, Link link)
        : random_(seed),
          trouble_(trouble),
          mostUpdates_(link == Link::S7 ? kMostUpdatesOverS7 : kMostUpdates),
          plc_(MakePlc(link)) {
        doc_.AppFolder = folder_.Path();
        doc_.NCDataRoot = folder_.Path() / "NCData";
        fs::create_directories(doc_.NCDataRoot / "Plan1");
        plc_->SetUpdatesPerStroke(Pick(0, 4));
        sheets_ = Pick(2, 6);
        sheetsPerLoad_ = Pick(1, 3);
        path_ = doc_.NCDataRoot / "Plan1" / "p.ncp";
    }

    // Returns what went wrong, empty when nothing did.
    std::string Run() {
        if (!Start()) {
            return "the download did not start";
        }
        const CuttingJob job = doc_.Job;
        std::vector<int> expectedGroups;
        std::vector<int> expectedSheets;
        // After each group the saw cuts: the sheets left once the loads it completes are off.
        std::vector<int> remainingAfterGroup;
        for (int left = sheets_; left > 0; left -= std::min(left, sheetsPerLoad_)) {
            for (int group = job.startGroup; group <= job.startGroup + job.continuousCount;
                 ++group) {
                expectedGroups.push_back(group);
                expectedSheets.push_back(std::min(left, sheetsPerLoad_));
                remainingAfterGroup.push_back(group == job.startGroup + job.continuousCount
                                                  ? left - std::min(left, sheetsPerLoad_)
                                                  : left);
            }
        }
        std::ostringstream faults;
        int update = 0;
        std::ostringstream failure;
        for (; update < mostUpdates_ && Running(); ++update) {
            const bool downloading = doc_.DownloadActive != 0;
            if (trouble_ == Trouble::Faults) {
                MaybeInjectFault(faults);
                Update(update);
                DownloadAgainAfterPowerCut();
                CheckSheetsLeft(remainingAfterGroup);
            } else {
                MaybeSkip(faults);
                Update(update);
            }
            if (downloading && !doc_.DownloadActive && !stoppedByPowerCut_) {
                CheckEndAnnounced(expectedGroups.size(), failure);
            }
        }
        if (Running()) {
            failure << "the run did not end after " << update << " updates (the PLC shows VW10 "
                    << Plc().Word(10) << ", M14.1 " << Plc().Marker(14, 1) << ", M30.0 "
                    << Plc().Marker(30, 0) << "); ";
        }
        // The PLC rests: only the station's clock is left to clear a request it served.
        for (int rest = 0; rest < 5 * kUpdatesPerClockTick && Plc().Marker(14, 1); ++rest) {
            Update(++update);
        }
        if (Plc().Marker(14, 1)) {
            failure << "a served label request stays set after the run; ";
        }
        std::vector<LabelPrint> expectedPrints;
        for (std::size_t i = 0; i < expectedGroups.size(); ++i) {
            expectedPrints.push_back({expectedGroups[i], expectedSheets[i], i + 1});
        }
        if (trouble_ == Trouble::Skips || !lostBlocks_.empty()) {
            // A skipped group's block may be replaced before the PLC took it; one lost in a power
            // cut is taken again.
            for (LabelPrint& print : document_.Prints) {
                print.Taken = 0;
            }
            for (LabelPrint& print : expectedPrints) {
                print.Taken = 0;
            }
        }
        if (trouble_ == Trouble::Faults) {
            CheckBlocks(job, expectedGroups, failure);
        }
        if (document_.Prints != expectedPrints) {
            failure << "labels printed: " << Describe(document_.Prints) << " instead of "
                    << Describe(expectedPrints) << "; ";
        }
        failure << sheetsFailure_.str();
        if (failure.str().empty()) {
            return {};
        }
        return failure.str() + "(" + std::to_string(sheets_) + " sheets, " +
               std::to_string(sheetsPerLoad_) + " a load; faults:" + faults.str() + ")";
    }

private:
    const opc::SimulatedPlc& Plc() const { return plc_->Plc(); }

    std::unique_ptr<RunPlc> MakePlc(Link link) {
        fs::create_directories(folder_.Path() / "ini");
        if (link == Link::InProcess) {
            return std::make_unique<InProcessPlc>();
        }
        auto plc = std::make_unique<S7Plc>(folder_.Path());
        if (!plc->Serving()) {
            ADD_FAILURE() << "the simulated PLC does not serve";
        }
        return plc;
    }

    // As the shell does, started again while the PLC has not answered the first connect.
    bool StartLink() {
        for (int tries = 0; tries < 200; ++tries) {
            if (doc_.Plc.Init(
                    &relay_, {&doc_.Image, &doc_.Job, &doc_.DownloadActive, doc_.AppFolder}) == 1) {
                return true;
            }
            if (!doc_.Plc.ConnectPending()) {
                return false;
            }
            plc_->Update();  // the connect goes on meanwhile
        }
        return false;
    }

    int Pick(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

    bool Start() {
        if (doc_.CreatePattern(path_) != 1) {
            return false;
        }
        doc_.Pattern.Boards = ThreeStrips().Boards;
        doc_.Pattern.PlannedCount = sheets_;
        doc_.Pattern.RemainingCount = sheets_;
        doc_.Pattern.Layers.assign(1, LayerRecord{sheets_, {"S0,a"}});
        doc_.Pattern.Modified = 1;
        if (doc_.WritePattern() != 1 || !StartLink()) {
            return false;
        }
        relay_.Screen = &screen_;
        plc_->SetMarker(6, 0, true);
        // Until the station has seen the manual mode: a download is refused in another.
        for (int update = 0; update < 200 && (doc_.Image.MB[6] & 1) == 0; ++update) {
            plc_->Update();
        }
        screen_.Start();
        if (!screen_.Run().LoadPatternForCutting()) {
            return false;
        }
        window_.Prepare = [this](PrepareCuttingValues& values) {
            values.StartGroup = 0;
            values.ContinuousCount = values.GroupCount - 1;
            values.SheetsPerLoad = sheetsPerLoad_;
            return true;
        };
        screen_.OnDownloadData();
        // The run starts once the PLC took its counters.
        for (int update = 0; update < 200 && doc_.DownloadActive != 1; ++update) {
            plc_->Update();
        }
        return doc_.DownloadActive == 1;
    }

    // The download runs, or the PLC still cuts.
    bool Running() const {
        return doc_.DownloadActive || Plc().Word(10) != 2 || Plc().Marker(30, 0) ||
               plc_->LinkDropped() || stoppedByPowerCut_;
    }

    // The PLC lost its memory and the station stopped the download: the operator switches the
    // fresh PLC to manual mode and downloads again, taking the group the dialog proposes.
    void DownloadAgainAfterPowerCut() {
        for (; messagesSeen_ < window_.Messages.size(); ++messagesSeen_) {
            stoppedByPowerCut_ =
                stoppedByPowerCut_ || window_.Messages[messagesSeen_].starts_with("PLC断电重启");
        }
        // The download starts once the PLC took the run's counters.
        stoppedByPowerCut_ = stoppedByPowerCut_ && !doc_.DownloadActive;
        if (!stoppedByPowerCut_ || plc_->LinkDropped()) {
            return;
        }
        if (!Plc().Marker(6, 0)) {
            plc_->SetMarker(6, 0, true);
        } else if (doc_.Image.MB[6] & 1) {
            screen_.OnDownloadData();
        }
    }

    void ColdRestart(int downUpdates, std::ostringstream& faults) {
        bool groupLost = false;
        if (!doc_.DownloadActive || !plc_->ColdRestart(downUpdates, &groupLost)) {
            return;
        }
        if (groupLost) {
            lostBlocks_.push_back(plc_->TakenNow() - 1);
        }
        faults << "power cut " << downUpdates << (groupLost ? " lost a group" : "");
    }

    // The blocks taken but those a power cut lost.
    std::vector<opc::GroupBlock> BlocksCut() const {
        std::vector<opc::GroupBlock> blocks;
        const auto& taken = Plc().TakenGroups();
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (std::find(lostBlocks_.begin(), lostBlocks_.end(), i) == lostBlocks_.end()) {
                blocks.push_back(taken[i]);
            }
        }
        return blocks;
    }

    void Update(int update) {
        plc_->Update();
        if (update % kUpdatesPerClockTick == 0) {
            doc_.Plc.RetryHoldReleases();
        }
    }

    // Around a group's end: its last two strokes (the PLC refuses a skip in the last), or the PLC
    // done with it and not yet under way with the next.
    void MaybeSkip(std::ostringstream& skips) {
        int strokesLeft = 0;
        for (int cut = 0; cut < kPlcMainCuts; ++cut) {
            strokesLeft += static_cast<int>(Plc().Real(556 + 4 * cut));
        }
        const bool aroundTheEnd = strokesLeft <= 2 || Plc().Word(10) != 1;
        if (aroundTheEnd && Pick(0, 2) == 0) {
            skips << " skip@" << Plc().TakenGroups().size() << "/" << Plc().FinishedGroups();
            screen_.OnSkipGroup();
        }
        // The window posts the next-pattern handling of a skip that left no sheet.
        if (window_.NextPatternPosts > nextPatternsHandled_) {
            ++nextPatternsHandled_;
            screen_.Run().OnNextPattern();
        }
    }

    void MaybeInjectFault(std::ostringstream& faults) {
        if (Pick(0, 99) >= 6) {
            return;
        }
        static const char* const kItems[] = {"M14.1", "M30.0", "VD500", "VD512", "VD556"};
        const int count = Pick(1, 4);
        faults << " ";
        switch (Pick(0, 4)) {
            case 0: {
                const char* item = kItems[Pick(0, 4)];
                plc_->RefuseWrites(item, count);
                faults << "refuse " << item << " x" << count;
                break;
            }
            case 1:
                plc_->FailWrites(count);
                faults << "fail next " << count;
                break;
            case 2:
                plc_->DropLinkFor(count);
                faults << "drop " << count;
                break;
            case 3:
                plc_->Restart(count);
                faults << "restart " << count;
                break;
            default:
                ColdRestart(count, faults);
                break;
        }
        faults << " @" << Plc().TakenGroups().size();
    }

    // The job, the file and the screen show the same count: the one before the saw's last cut
    // group, or, once its report came through, after it.
    void CheckSheetsLeft(const std::vector<int>& remainingAfterGroup) {
        const int cut = Plc().FinishedGroups();
        const int cutBefore = std::max(cut - 1, 0);
        const auto leftAfter = [&](int groups) {
            return groups == 0 ? sheets_
                               : remainingAfterGroup.at(std::min<std::size_t>(
                                     groups - 1, remainingAfterGroup.size() - 1));
        };
        const int inFile = ReadPatternCounts(path_).value_or(PatternCounts{-1, -1}).Remaining;
        const int left = doc_.Job.remainingSheets;
        const bool agree = inFile == left && screen_.View().SheetsRemaining == std::to_string(left);
        if (sheetsFailure_.str().empty() &&
            (!agree || (left != leftAfter(cut) && left != leftAfter(cutBefore)))) {
            sheetsFailure_ << "with " << cut << " groups cut " << left << " sheets left, " << inFile
                           << " in the file, " << screen_.View().SheetsRemaining
                           << " shown instead of " << leftAfter(cut) << "; ";
        }
    }

    // The end comes in the update in which the PLC reports the last group cut: every block
    // taken and cut to its last stroke, no group waiting or under the saw, every label printed.
    void CheckEndAnnounced(std::size_t blocks, std::ostringstream& failure) const {
        bool strokesLeft = false;
        for (int cut = 0; cut < kPlcMainCuts; ++cut) {
            strokesLeft = strokesLeft || Plc().Real(556 + 4 * cut) != 0.0f;
        }
        const bool allTaken = trouble_ == Trouble::Skips || BlocksCut().size() == blocks;
        if (window_.WorkState != "全部数据加工完毕！" || !allTaken || strokesLeft ||
            Plc().Marker(30, 0) || Plc().Word(10) == 1 || document_.Prints.size() != blocks) {
            failure << "the end was announced (\"" << window_.WorkState << "\") with "
                    << Plc().TakenGroups().size() << " of " << blocks << " blocks taken, "
                    << (strokesLeft ? "strokes left, " : "") << "VW10 " << Plc().Word(10) << ", "
                    << document_.Prints.size() << " labels printed; ";
        }
    }

    void CheckBlocks(const CuttingJob& job, const std::vector<int>& groups,
                     std::ostringstream& failure) const {
        const auto taken = BlocksCut();
        if (taken.size() != groups.size()) {
            failure << taken.size() << " blocks taken instead of " << groups.size() << "; ";
        }
        for (std::size_t i = 0; i < std::min(taken.size(), groups.size()); ++i) {
            for (const PlcRealValue& value : GroupPlcValues(job.groups[groups[i]], job.kerf)) {
                const auto found = taken[i].find(value.Address);
                if (found == taken[i].end() || found->second != value.Value) {
                    failure << "block " << i << " is not group " << groups[i] << " at VD"
                            << value.Address << "; ";
                    break;
                }
            }
        }
    }

    static std::string Describe(const std::vector<LabelPrint>& prints) {
        std::string text;
        for (const LabelPrint& print : prints) {
            text += " " + std::to_string(print.Group) + "x" + std::to_string(print.Sheets) + "@" +
                    std::to_string(print.Taken);
        }
        return "[" + text + " ]";
    }

    std::mt19937 random_;
    Trouble trouble_;
    int mostUpdates_;
    int nextPatternsHandled_ = 0;
    TempAppFolder folder_;
    std::unique_ptr<RunPlc> plc_;
    DefaultSettings defaults_;
    CKerfpilotDoc doc_{defaults_};
    RecordingDocument document_{doc_, *plc_};
    RecordingWindow window_;
    CuttingRun screenRun_{document_, &window_};
    AutomaticCutting screen_{screenRun_};
    Relay relay_;
    fs::path path_;
    int sheets_ = 0;
    int sheetsPerLoad_ = 0;
    std::ostringstream sheetsFailure_;
    // Indices in the PLC's taken blocks of the groups power cuts lost.
    std::vector<std::size_t> lostBlocks_;
    bool stoppedByPowerCut_ = false;
    std::size_t messagesSeen_ = 0;
};

void RunSeeds(Trouble trouble, Link link) {
    unsigned first = 1;
    unsigned last = kSeeds;
    const unsigned step = link == Link::S7 ? kS7SeedStep : 1;
    if (const char* seed = std::getenv("KP_FAULT_SEED")) {
        first = last = static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    }
    int failed = 0;
    for (unsigned seed = first; seed <= last; seed += step) {
        const std::string failure = SeededRun(seed, trouble, link).Run();
        if (!failure.empty()) {
            ADD_FAILURE() << "seed " << seed << " (KP_FAULT_SEED=" << seed << "): " << failure;
            if (++failed == 5) {
                break;
            }
        }
    }
}

TEST(FaultSchedules, EveryBlockAndItsLabelsOnceInOrderAndTheRunEndsByItself) {
    RunSeeds(Trouble::Faults, Link::InProcess);
}

TEST(SkipSchedules, EveryGroupsLabelsOnceWheneverTheSkipComes) {
    RunSeeds(Trouble::Skips, Link::InProcess);
}

TEST(FaultSchedulesOverS7, EveryBlockAndItsLabelsOnceInOrderAndTheRunEndsByItself) {
    RunSeeds(Trouble::Faults, Link::S7);
}

TEST(SkipSchedulesOverS7, EveryGroupsLabelsOnceWheneverTheSkipComes) {
    RunSeeds(Trouble::Skips, Link::S7);
}

}  // namespace

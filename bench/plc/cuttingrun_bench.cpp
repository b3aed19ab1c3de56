// A cutting run of 100 groups against the simulated S7-200 cutting each group at once: per
// group the PLC's updates, the handshake's writes, the automatic cutting screen's controller
// following every update, and the label request served with a label text file. In this process
// the updates are driven back to back; over the S7 link the PLC scans every 10 ms behind
// snap7's server on 127.0.0.1 and the station polls it at its 50 ms update, as at a real saw.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "platform/opc/simulateds7200.h"
#include "tests/support/s7saw.h"

namespace {

constexpr int kGroups = 100;

// The operator: every question answered, nothing shown.
class QuietWindow : public CuttingRunOperator {
public:
    std::string ScreenText(int, std::string_view builtIn) const override {
        return std::string(builtIn);
    }
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    Answer AskYesNoCancel(const std::string&, const std::string&) override { return Answer::No; }
    bool PrepareCutting(PrepareCuttingValues&) override { return true; }
    void PostNextPattern() override {}
    void ShowWorkState(const std::string&) override {}
};

// The labels printed, one print a group cut.
class CountingDocument : public DocumentForCutting {
public:
    using DocumentForCutting::DocumentForCutting;
    int PrintLoadLabels(const LoadLabelSource& source, bool logFailures,
                        const LabelJobs& jobs) override {
        ++Prints;
        return DocumentForCutting::PrintLoadLabels(source, logFailures, jobs);
    }
    int Prints = 0;
};

// The main frame's relay of the link's messages to the cutting run and the cutting screen.
class Relay : public PlcNotifyWindow {
public:
    station::LParam SendPlcMessage(station::MessageId message, station::WParam,
                                   station::LParam lParam) override {
        if (Cutting == nullptr) {
            return 0;
        }
        if (message == plc_message::kPlcUpdate) {
            Cutting->Run().OnPlcUpdate();
            Cutting->OnPlcUpdate();
        } else {
            Cutting->Run().OnHandshakeNotice(message, lParam);
        }
        return 0;
    }
    AutomaticCutting* Cutting = nullptr;
};

// The PLC of a run and the link the station reaches it by.
class BenchPlc {
public:
    virtual ~BenchPlc() = default;
    virtual void Prepare(const std::filesystem::path& appFolder) = 0;
    virtual void SetManualMode() = 0;
    // Updates until done() holds; false when it did not in the time a run may take.
    virtual bool RunUntil(const std::function<bool()>& done) = 0;
    virtual std::size_t Taken() = 0;
    // Requests the PLC answered the link so far; 0 in process.
    virtual std::uint64_t Requests() const { return 0; }
    // How late the PLC's answers are on the line.
    virtual std::chrono::milliseconds Late() const { return {}; }
    virtual void Update() = 0;
    // Until the station has had its first data change.
    virtual void Settle() = 0;
    virtual void ClearTakenGroups() = 0;
    // The longest the window's thread went without turning to its timers during RunUntil; none
    // in this process, whose updates run back to back.
    virtual std::chrono::milliseconds LongestGap() const { return {}; }
};

class InProcessPlc : public BenchPlc {
public:
    void Prepare(const std::filesystem::path&) override { plc_->SetPlaysDownload(true); }
    void SetManualMode() override { plc_->SetMarker(6, 0, true); }
    bool RunUntil(const std::function<bool()>& done) override {
        while (!done()) {
            plc_->Pump();
        }
        return true;
    }
    std::size_t Taken() override { return plc_->TakenGroups().size(); }
    void Update() override { plc_->Pump(); }
    void Settle() override { plc_->Pump(); }
    void ClearTakenGroups() override { plc_->ClearJournal(); }

private:
    std::shared_ptr<opc::SimulatedS7200> plc_ = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration_ = plc_->Register();
};

class S7Plc : public BenchPlc {
public:
    // Every answer of the PLC late by that much on the line when given.
    explicit S7Plc(std::chrono::milliseconds late = {})
        : late_(late),
          saw_(std::chrono::milliseconds(10), 0,
               late > std::chrono::milliseconds{} ? std::optional(s7test::Garbling::LateBy(late))
                                                  : std::nullopt) {}
    void Prepare(const std::filesystem::path& appFolder) override {
        s7test::SawOverS7::NameIn(appFolder);
    }
    void SetManualMode() override {
        saw_.Plc().WithPlc([](opc::SimulatedPlc& plc) { plc.SetMarker(6, 0, true); });
    }
    bool RunUntil(const std::function<bool()>& done) override {
        auto last = std::chrono::steady_clock::now();
        const auto watch = saw_.Loop().StartTimer(std::chrono::milliseconds(1), [&] {
            const auto now = std::chrono::steady_clock::now();
            longestGap_ = std::max(
                longestGap_, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
            last = now;
        });
        // A group takes a few dozen of the PLC's answers at most.
        return saw_.Loop().RunUntil(done, kGroups * (20 * kUpdate + 40 * late_));
    }
    std::uint64_t Requests() const override { return saw_.LinkRequests(); }
    std::chrono::milliseconds Late() const override { return late_; }
    std::chrono::milliseconds LongestGap() const override { return longestGap_; }
    std::size_t Taken() override { return saw_.TakenGroups(); }
    void Update() override { saw_.Loop().RunFor(kUpdate); }
    void Settle() override { saw_.Loop().RunFor(10 * kUpdate); }
    void ClearTakenGroups() override {
        saw_.Plc().WithPlc([](opc::SimulatedPlc& plc) { plc.ClearTakenGroups(); });
    }

private:
    static constexpr std::chrono::milliseconds kUpdate{50};
    std::chrono::milliseconds late_;
    s7test::SawOverS7 saw_;
    std::chrono::milliseconds longestGap_{};
};

struct RunBench {
    explicit RunBench(std::unique_ptr<BenchPlc> link) : plc(std::move(link)) {
        std::string name = (std::filesystem::temp_directory_path() / "kp-run-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            return;
        }
        document.AppFolder = name;
        CuttingJob& job = document.Job;
        for (int n = 0; n < kGroups; ++n) {
            CuttingGroup group;
            group.feedLength = 1220.0;
            group.cutLength = 2440.0;
            group.mainCuts[0] = {0, 3, 300.0 + n};
            group.mainCutCount = 1;
            job.groups.push_back(group);
            job.codeTexts.push_back("CODE: P" + std::to_string(n));
            job.sizeTexts.push_back("SIZE: 2440.00,300.00 2440.00,300.00 2440.00,300.00");
        }
        job.groupCount = kGroups;
        job.continuousCount = kGroups - 1;
        // More sheets than the runs cut: every run is one load of the same pattern.
        job.totalSheets = job.remainingSheets = 1'000'000;
        job.ready = 1;
        document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
        plc->Prepare(name);
        plc->SetManualMode();  // a download may start and stop
        relay.Cutting = &cutting;
        // As the shell does, the link is started again while the PLC has not answered yet.
        for (int tries = 0; tries < 200 && !connected; ++tries) {
            connected = document.Plc.Init(
                            &relay, {&document.Image, &job, &document.DownloadActive, name}) != 0;
            if (!connected && !document.Plc.ConnectPending()) {
                break;
            }
            plc->Update();
        }
        plc->Settle();
    }
    ~RunBench() {
        relay.Cutting = nullptr;
        document.Plc.Disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(document.AppFolder, ignored);
    }

    // The whole run: started by the download button, the first group at once, then every one
    // the PLC asks for, the last one's labels, and the button again to stop.
    bool Run() {
        document.Job.currentGroup = 0;
        cutting.OnDownloadData();
        // The run starts once the PLC has taken its counters.
        if (!plc->RunUntil([&] { return document.DownloadActive != 0; })) {
            return false;
        }
        const bool allCut = plc->RunUntil(
            [&] { return plc->Taken() >= kGroups && cuttingDocument.Prints >= kGroups; });
        cutting.OnDownloadData();
        cuttingDocument.Prints = 0;
        return allCut;
    }

    std::unique_ptr<BenchPlc> plc;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CountingDocument cuttingDocument{document};
    QuietWindow window;
    CuttingRun cuttingRun{cuttingDocument, &window};
    AutomaticCutting cutting{cuttingRun};
    Relay relay;
    bool connected = false;
};

int LabelFiles(const std::filesystem::path& folder) {
    std::error_code error;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "QLprint", error)) {
        files += entry.is_regular_file();
    }
    return files;
}

void RunOf100Groups(benchmark::State& state, std::unique_ptr<BenchPlc> plc) {
    RunBench bench(std::move(plc));
    if (!bench.connected) {
        state.SkipWithError("no link");
        return;
    }
    int labelFiles = 0;
    const std::uint64_t requestsBefore = bench.plc->Requests();
    for (auto _ : state) {
        if (!bench.Run()) {
            state.SkipWithError("the run stopped");
            break;
        }
        state.PauseTiming();
        labelFiles = LabelFiles(bench.document.AppFolder);
        bench.plc->ClearTakenGroups();
        std::error_code ignored;
        std::filesystem::remove_all(bench.document.AppFolder / "QLprint", ignored);
        state.ResumeTiming();
    }
    state.counters["label_files"] = labelFiles;
    if (bench.plc->LongestGap() > std::chrono::milliseconds{}) {
        state.counters["window_longest_gap_ms"] =
            static_cast<double>(bench.plc->LongestGap().count());
    }
    // Time per group, against the PLC's update period of 50 ms.
    state.counters["per_group"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kGroups),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The floor a late PLC sets: the requests a group takes (polls and writes), each one answer.
    const double groups = static_cast<double>(state.iterations() * kGroups);
    if (const std::uint64_t requests = bench.plc->Requests() - requestsBefore; requests > 0) {
        state.counters["requests_per_group"] = static_cast<double>(requests) / groups;
        state.counters["round_trip_floor_ms"] =
            static_cast<double>(requests) / groups * static_cast<double>(bench.plc->Late().count());
    }
}

void BM_CuttingRunOf100Groups(benchmark::State& state) {
    RunOf100Groups(state, std::make_unique<InProcessPlc>());
}
BENCHMARK(BM_CuttingRunOf100Groups)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CuttingRunOf100GroupsOverS7(benchmark::State& state) {
    RunOf100Groups(state, std::make_unique<S7Plc>());
}
// One run: the PLC, faster than the station, holds the next block by the time the download
// stops, so a second run would not start where the first did.
BENCHMARK(BM_CuttingRunOf100GroupsOverS7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The same run against a PLC that answers every request late, at an S7-200's pace: the window's
// longest gap stays that of the station's own work, however late the answers, and a group takes
// about the requests it needs times the answer's time (round_trip_floor_ms).
void BM_CuttingRunOf100GroupsOverS7AnswersLate(benchmark::State& state) {
    RunOf100Groups(state, std::make_unique<S7Plc>(std::chrono::milliseconds(state.range(0))));
}
BENCHMARK(BM_CuttingRunOf100GroupsOverS7AnswersLate)
    ->Arg(0)
    ->Arg(50)
    ->Arg(120)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

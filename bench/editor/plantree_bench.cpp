// The plan tree's rebuild on every switch to the editor screens: scan and tree items for one plan
// of 200 pattern files of 100 boards each, and for 20 such plans, on the nesting screen F2.
// Needs a display (Xvfb).

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <memory>

#include "bench/editor/benchplans.h"
#include "bench/support/wxbenchmain.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/shell/kerfpilotdoc.h"

namespace {

CKerfpilotDoc* document = nullptr;
CFormViewF2* screen = nullptr;

void Rebuild(benchmark::State& state, const std::filesystem::path& root) {
    document->NCDataRoot = root;
    for (auto _ : state) {
        screen->RefreshPlanTree();
    }
    state.counters["items"] = static_cast<double>(screen->PlanTree().GetCount());
}

void BM_TreeRebuildOnePlanOf200Patterns(benchmark::State& state) {
    Rebuild(state, bench_plans::Data().OnePlan());
}
BENCHMARK(BM_TreeRebuildOnePlanOf200Patterns)->Unit(benchmark::kMillisecond);

void BM_TreeRebuildTwentyPlansOf200Patterns(benchmark::State& state) {
    Rebuild(state, bench_plans::Data().TwentyPlans());
}
BENCHMARK(BM_TreeRebuildTwentyPlansOf200Patterns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunUnderWx(argc, argv, [] {
        bench_plans::Data();  // the undo store goes to the data's temporary folder
        DefaultSettings defaults;
        auto doc = std::make_unique<CKerfpilotDoc>(defaults);
        document = doc.get();
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("plan tree"), wxPoint(0, 0),
                                  wxSize(1024, 768));
        screen = new CFormViewF2(frame, *document);
        screen->OnInitialUpdate();
        frame->Show();
        benchmark::RunSpecifiedBenchmarks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        return 0;
    });
}

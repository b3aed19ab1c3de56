// The machine screens' refresh on PLC memory images made of the input, as a PLC (or whatever
// answers in its place) may send them: the automatic cutting screen's controller and its scene
// during a download, the value fields of the manual control and machine parameter screens and
// their lamps, and the status lines every screen carries. Rules: no value ends the program (the
// sanitizers watch every conversion), and every field shows a number of a field's width or "----",
// and the scene stays finite.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kerfpilot/controls/statustexts.h"
#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/kerfpilot/plc/cuttingscreenrecorders.h"
#include "tests/kerfpilot/plc/onegroupdownload.h"

namespace {

// A station in the middle of a download of one group of three cuts; its link is marked up but
// has no server, so every write fails as on a lost link.
struct Station {
    Station() {
        doc.AppFolder = FuzzFolder();
        doc.PrintSettings.PrintMode = PrintSettings::kNoLabels;
        doc.Plc.Connected = 1;
        StartOneGroupDownload(doc);
    }

    DefaultSettings defaults;
    CKerfpilotDoc doc{defaults};
    DocumentForCutting cuttingDoc{doc};
    RecordingWindow window;
    CuttingRun cuttingRun{cuttingDoc, &window};
    AutomaticCutting cutting{cuttingRun};
};

// The input fills the image from its start, area by area; what it lacks stays 0.
void FillImage(PlcImage& image, const std::uint8_t* data, std::size_t size) {
    image = PlcImage{};
    auto take = [&](void* area, std::size_t bytes) {
        const std::size_t n = std::min(bytes, size);
        std::memcpy(area, data, n);
        data += n;
        size -= n;
    };
    // The reals the screens show come first, so that short inputs reach them.
    take(&image.VD[100], 100 * sizeof(float));
    take(image.MB.data(), sizeof(image.MB));
    take(image.QB.data(), sizeof(image.QB));
    take(image.IB.data(), sizeof(image.IB));
    take(image.VW.data(), 64 * sizeof(std::uint16_t));
    take(&image.VD[512], 8 * sizeof(float));  // VD2048 .. VD2076 and beyond
    take(&image.VD[532], 4 * sizeof(float));  // VD2128 ..
}

void RequireShownValue(const std::string& text) {
    if (text == kNoPlcValueText) {
        return;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    Require(end != text.c_str() && *end == '\0' && std::isfinite(value) && text.size() <= 12,
            "a field shows a number of a field's width or ----");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Station station;
    FillImage(station.doc.Image, data, size);
    station.doc.DownloadActive = 1;
    station.window.Messages.clear();

    station.cutting.OnPlcUpdate();
    for (const double target : station.cutting.Axes().Target) {
        Require(std::isfinite(target), "the scene's parts stay at finite places");
    }
    const CuttingScreenView& view = station.cutting.View();
    for (const std::string* shown : {&view.GripperPosition, &view.GripperTarget, &view.SawPosition,
                                     &view.FencePosition, &view.SawSpeed, &view.SawSpeedSetting}) {
        RequireShownValue(*shown);
    }

    const PlcImage& image = station.doc.Image;
    for (const MachineParameterRow& row : MachineParameterRows(station.defaults)) {
        RequireShownValue(PlcFieldText(row.Field, image.VW, image.VD));
    }
    for (const PlcValueField& field : ManualValueFields(station.defaults)) {
        RequireShownValue(PlcFieldText(field, image.VW, image.VD));
    }
    for (const PlcReadOnlyField& field : ManualReadOnlyFields()) {
        RequireShownValue(PlcRealText(image.VD.at(field.Address / 4), "%.1f"));
    }
    StatusWords statusWords;
    const std::vector<std::string> texts{"", "一", "二"};
    const SecondStateWord second{image.VW[PlcImage::kStateWord1994], &texts, "正常"};
    statusWords.FaultChange(image.VW[PlcImage::kFaultWord], texts, kBuiltInStatusFormats);
    statusWords.WorkStateChange(image.VW[PlcImage::kWorkStateWord], texts, kBuiltInStatusFormats);
    SecondStateText(second);
    for (const ManualLamp& lamp : ManualLamps()) {
        const auto& bytes = lamp.Source.Area == PlcBit::kOutput ? image.QB.data() : image.MB.data();
        LampLookFor(lamp.Rule, (bytes[lamp.Source.Byte] >> lamp.Source.Bit) & 1);
    }
    return 0;
}

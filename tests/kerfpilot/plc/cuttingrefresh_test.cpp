// The automatic cutting screen's refresh on values of the PLC that no saw holds: what the PLC
// sends is input from the wire.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/opc/simulateds7200.h"
#include "tests/kerfpilot/plc/cuttingscreenrecorders.h"
#include "tests/kerfpilot/plc/onegroupdownload.h"
#include "tests/support/tempappfolder.h"

namespace {

// A download under way of one group of three cuts of 1, 2 and 3 strokes.
class CuttingRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        doc.AppFolder = folder.Path();
        ASSERT_EQ(doc.Plc.Init(&relay, {&doc.Image, &doc.Job, &doc.DownloadActive, doc.AppFolder}),
                  1);
        relay.Screen = &screen;
        StartOneGroupDownload(doc);
    }

    void StrokesLeft(float first, float second, float third) {
        plc->SetReal(556, first);
        plc->SetReal(560, second);
        plc->SetReal(564, third);
    }

    TempAppFolder folder;
    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration = plc->Register();
    Relay relay;
    DefaultSettings defaults;
    CKerfpilotDoc doc{defaults};
    DocumentForCutting cuttingDoc{doc};
    RecordingWindow window;
    CuttingRun screenRun{cuttingDoc, &window};
    AutomaticCutting screen{screenRun};
};

// A count or position no saw holds (VD556 = 3000000000 overflowed the stroke count) leaves the
// cut under the saw and the scene where they were, and the fields show no number.
TEST_F(CuttingRefresh, ValuesNoSawHoldsLeaveProgressAndSceneAsTheyWere) {
    StrokesLeft(0.0f, 1.0f, 3.0f);  // 2 of 6 strokes done: the second cut's first stroke
    plc->SetReal(plc_address::kClampPosition, 1200.0f);
    plc->SetReal(plc_address::kSawPosition, 300.0f);
    plc->Pump();
    ASSERT_EQ(screen.Run().Progress().itemIndex, 1);
    ASSERT_EQ(screen.Run().Progress().repeatIndex, 0);
    const AxisSlots before = screen.Axes();
    EXPECT_EQ(screen.View().GripperPosition, "1200.0");

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    for (const float wrong : {3.0e9f, -3.0e9f, kNaN, kInfinity, -1.0f}) {
        SCOPED_TRACE(wrong);
        StrokesLeft(0.0f, wrong, 3.0f);
        plc->SetReal(plc_address::kClampPosition, wrong == -1.0f ? kNaN : wrong);
        plc->SetReal(plc_address::kSawPosition, wrong == -1.0f ? kInfinity : wrong);
        plc->Pump();
        EXPECT_EQ(screen.Run().Progress().itemIndex, 1);
        EXPECT_EQ(screen.Run().Progress().repeatIndex, 0);
        EXPECT_EQ(screen.Axes().Target, before.Target);
        EXPECT_EQ(screen.View().GripperPosition, "----");
        EXPECT_EQ(screen.View().SawPosition, "----");
    }
}

}  // namespace

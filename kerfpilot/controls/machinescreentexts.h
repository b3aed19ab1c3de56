#pragma once
// What the machine screens (cutting, simulation, signals, commissioning, manual control,
// parameters) differ in for their common furniture: their language file and where its messages
// hold the status row's texts.

#include <string_view>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/base/stationmessages.h"
#include "kerfpilot/controls/statustexts.h"

struct MachineScreenParams {
    station::ScreenId Id;
    std::string_view LanguageFile;  // "F3" .. "F10"
    int FaultMessage;               // then no fault, work state
    int RecoveryMessage;            // started, then stopped
    int FirstToolTipMessage;        // fifteen: F1..F10, 1022, 1198, 1199, 1072, 1073
    bool HasSceneView;              // the wheel over the 3-D view zooms it
};

// The machine screen's parameters; none for another screen.
const MachineScreenParams* MachineScreenParamsOf(station::ScreenId id);

// The status row's texts: each message replaces the built-in text when the file gave it.
StatusRowTexts MachineStatusTexts(const LanguageTable& table, const MachineScreenParams& params);

/*
 * Holds each machine screen's language file and message numbers in a fixed table. It builds that
 * screen's status-row texts from its language table by reading consecutive messages from those
 * numbers.
 */
#include "kerfpilot/controls/machinescreentexts.h"

#include <array>

using station::ScreenId;

namespace {

constexpr std::array<MachineScreenParams, 6> kMachineScreens{{
    {ScreenId::F3, "F3", 11, 20, 22, true},
    {ScreenId::F4, "F4", 14, 20, 22, true},
    {ScreenId::F6, "F6", 0, 4, 6, false},
    {ScreenId::F7, "F7", 0, 4, 6, false},
    {ScreenId::F9, "F9", 0, 13, 15, false},
    {ScreenId::F10, "F10", 0, 3, 5, false},
}};

}  // namespace

const MachineScreenParams* MachineScreenParamsOf(ScreenId id) {
    for (const MachineScreenParams& params : kMachineScreens) {
        if (params.Id == id) {
            return &params;
        }
    }
    return nullptr;
}

StatusRowTexts MachineStatusTexts(const LanguageTable& table, const MachineScreenParams& params) {
    StatusRowTexts texts;
    const int fault = params.FaultMessage;
    // Messages sit in fixed runs after each base, and the current default is passed as the
    // fallback. For F3, 11..13 give the fault, no-fault and work-state formats, 20 and 21 the
    // recovery texts, and 22..36 the fifteen tool tips.
    texts.Formats.Fault = table.Message(fault, texts.Formats.Fault);
    texts.Formats.NoFault = table.Message(fault + 1, texts.Formats.NoFault);
    texts.Formats.WorkState = table.Message(fault + 2, texts.Formats.WorkState);
    texts.RecoveryStarted = table.Message(params.RecoveryMessage, texts.RecoveryStarted);
    texts.RecoveryStopped = table.Message(params.RecoveryMessage + 1, texts.RecoveryStopped);
    for (std::size_t i = 0; i < texts.ToolTips.size(); ++i) {
        texts.ToolTips[i] = table.Message(params.FirstToolTipMessage + i, texts.ToolTips[i]);
    }
    return texts;
}

/*
 * Gives the machine screens their shared start-up and refresh. The constructor looks up the
 * screen's parameters and binds the full-refresh message. OnInitialUpdate applies the language
 * file's control texts, then fills the status row from the same table.
 */
#include "kerfpilot/shell/ui/machinescreen.h"

#include <stdexcept>

#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/win/controltemplate.h"

namespace {

const MachineScreenParams& ParamsOf(station::ScreenId id) {
    const MachineScreenParams* params = MachineScreenParamsOf(id);
    if (!params) {
        // An id with no machine parameters throws from the constructor, so no screen exists
        // without parameters.
        throw std::invalid_argument("not a machine screen");
    }
    return *params;
}

}  // namespace

CMachineScreen::CMachineScreen(wxWindow* parent, CKerfpilotDoc& document, station::ScreenId id)
    : CStatusScreen(parent, document, id), params_(ParamsOf(id)) {
    win::BindMessage(*this, station::kRefreshAll, [this](win::WParam, win::LParam) {
        RefreshAll();
        return win::LResult{0};
    });
}

void CMachineScreen::OnInitialUpdate() {
    LoadLanguageTexts();
    InitialiseStatusRow();
}

std::string CMachineScreen::Message(int index, std::string_view builtIn) const {
    return texts_.Message(index, builtIn);
}

void CMachineScreen::LoadLanguageTexts() {
    // When the file cannot be read, the status row is still initialised from texts_, with its
    // built-in texts.
    if (texts_.Read(Document().AppFolder, params_.LanguageFile)) {
        win::ApplyControlTexts(*this, texts_.TextsToApply().ControlTexts);
    }
}

void CMachineScreen::InitialiseStatusRow() {
    StatusRow().Initialise(MachineStatusTexts(texts_, params_));
}

void CMachineScreen::RefreshAll() {
    StatusRow().RefreshWordValues();
}

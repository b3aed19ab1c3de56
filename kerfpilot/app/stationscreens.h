#pragma once
// The screens the station's frame creates, each on first use.

#include "kerfpilot/shell/ui/mainframe.h"

// The nesting, manual-layout and log screens, and the simulation screen as a status-row screen
// until its own window replaces it.
ScreenCreators StationScreens();

#pragma once
// The screens the station's frame creates, each on first use.

#include "kerfpilot/shell/ui/mainframe.h"

// The nesting, manual-layout and log screens, the simulation screen as a status-row screen
// until its own window replaces it, and where the site runs the PLC link the machine screens.
ScreenCreators StationScreens();

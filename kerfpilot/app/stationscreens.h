#pragma once
// The screens the station's frame creates, each on first use.

#include "kerfpilot/shell/ui/mainframe.h"

// The log screen, and the nesting, simulation and manual-layout screens as status-row screens
// until their own windows replace them.
ScreenCreators StationScreens();

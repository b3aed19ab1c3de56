#pragma once
// The machine screens that the station creates when its site runs the PLC link.

#include "kerfpilot/shell/ui/mainframe.h"

// Creators of the automatic cutting, I/O signal, M-signal, manual control and machine parameter
// screens. Each creates its screen only where the site's link setting is on; elsewhere the key
// stays idle.
void AddMachineScreens(ScreenCreators& creators);

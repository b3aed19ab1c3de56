#pragma once
// The mouse wheel turned on the X server, as a user turns it over the window under the pointer
// (the toolkit's action simulator has no wheel): X buttons 4 (away from the user) and 5.

// notches > 0 turns it away from the user (up), < 0 towards the user (down). False when the
// display or its XTEST extension is missing.
bool TurnMouseWheel(int notches);

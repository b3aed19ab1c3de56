#pragma once
// Pointer buttons pressed on the X server itself, as a user presses them over the window under
// the pointer: the wheel (the toolkit's action simulator has none) and a double click the server
// stamps as one, whatever the load on the test's own process. And the keyboard's focus as a
// station finds it on its own X server.

// notches > 0 turns it away from the user (up), < 0 towards the user (down). False when the
// display or its XTEST extension is missing.
bool TurnMouseWheel(int notches);

// Two clicks of the left button where the pointer is, flushed together so that their times lie
// within any double-click time. Waits first until a double click made before cannot turn this
// one into a triple click. False when the display or its XTEST extension is missing.
bool DoubleClickLeftButton();

// The keyboard's focus back where an X server without a window manager starts it and leaves it
// when a focused window goes: with the window under the pointer. False when the display or its
// XTEST extension is missing.
bool LetKeyboardFollowPointer();

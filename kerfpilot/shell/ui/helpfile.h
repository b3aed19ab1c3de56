#pragma once
// The station's help: the help file beside the program and the machine's manual in hlp/.

#include <filesystem>

class wxWindow;

// The help finder's file: the program's name with ".CHM", beside it.
std::filesystem::path HelpFinderFile();

// Opens the file in the desktop's viewer without waiting for it, so every screen stays live
// meanwhile; a missing file, or one no viewer takes, gives a message.
void OpenHelpFile(wxWindow* parent, const std::filesystem::path& file);

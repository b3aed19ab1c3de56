#pragma once
// The station's help: the help file beside the program and the machine's manual in hlp/.

#include <filesystem>

class wxWindow;

// The help finder's file: the program's name with ".CHM", beside it.
std::filesystem::path HelpFinderFile();

// Opens the file in the desktop's viewer without waiting for it, so every screen stays live
// meanwhile; a missing file, a type no program on this machine opens, or a program that will not
// start gives a message naming the file.
void OpenHelpFile(wxWindow* parent, const std::filesystem::path& file);

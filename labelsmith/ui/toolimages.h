#pragma once
// The 16 x 15 button images of the tool bars and the application's icon, drawn here.

#include <wx/bitmap.h>

wxBitmap ToolImage(int commandId);
wxBitmap ApplicationIcon();

#pragma once
// The program's numbered bitmaps, kept as PNG files in the program folder's "bmp" folder.

#include <wx/bitmap.h>

#include <filesystem>

std::filesystem::path ResourceBitmapPath(int bitmapId);
// An invalid bitmap when the file is missing or unreadable.
wxBitmap LoadResourceBitmap(int bitmapId);

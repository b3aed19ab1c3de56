#pragma once
// The program's numbered bitmaps, kept as PNG files in the program folder's "bmp" folder.

#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include <filesystem>
#include <initializer_list>

std::filesystem::path ResourceBitmapPath(int bitmapId);
// An invalid bitmap when the file is missing or unreadable.
wxBitmap LoadResourceBitmap(int bitmapId);
// The 16 x 16 images of a tree, light grey transparent; a missing bitmap keeps its place.
wxImageList* LoadTreeImages(std::initializer_list<int> bitmapIds);

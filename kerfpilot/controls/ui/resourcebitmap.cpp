/*
 * Loads numbered PNG files from the bmp folder under the program folder. A missing or unreadable
 * file yields an invalid bitmap. It also builds 16×16 image lists from these files.
 */
#include "kerfpilot/controls/ui/resourcebitmap.h"

#include <wx/image.h>
#include <wx/log.h>

#include <string>

#include "kerfpilot/base/appfolder.h"

std::filesystem::path ResourceBitmapPath(int bitmapId) {
    // For example, id 152 gives AppFolder()/bmp/152.png.
    return AppFolder() / "bmp" / (std::to_string(bitmapId) + ".png");
}

wxBitmap LoadResourceBitmap(int bitmapId) {
    // Registers the PNG handler the first time it is needed.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    const auto path = ResourceBitmapPath(bitmapId);
    std::error_code error;
    // The error_code overload makes a filesystem error count as a missing file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return wxNullBitmap;
    }
    // A damaged file leaves the button empty instead of raising wx's error box.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG)) {
        return wxNullBitmap;
    }
    return wxBitmap(image);
}

wxImageList* LoadTreeImages(std::initializer_list<int> bitmapIds) {
    // Mask enabled, with an initial capacity of 0.
    auto* images = new wxImageList(16, 16, true, 0);
    for (const int bitmapId : bitmapIds) {
        wxBitmap picture = LoadResourceBitmap(bitmapId);
        if (!picture.IsOk()) {
            // A blank 16×16 placeholder keeps each image index equal to its id's position in the
            // list.
            picture = wxBitmap(16, 16);
        }
        // Pixels of this grey become the mask, so they are transparent.
        images->Add(picture, wxColour(192, 192, 192));
    }
    return images;
}

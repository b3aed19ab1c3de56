#pragma once
// Reads back what a control draws: its drawing into a bitmap, pixel by pixel.

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <functional>

class DrawnPicture {
public:
    DrawnPicture(const wxSize& size, const std::function<void(wxDC&)>& draw,
                 const wxColour& background = *wxWHITE)
        : bitmap_(size.x, size.y, 24) {
        wxMemoryDC dc(bitmap_);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        draw(dc);
        dc.SelectObject(wxNullBitmap);
        image_ = bitmap_.ConvertToImage();
    }

    wxColour At(int x, int y) const {
        return wxColour(image_.GetRed(x, y), image_.GetGreen(x, y), image_.GetBlue(x, y));
    }

    // How many pixels of the colour the picture holds.
    int Count(const wxColour& colour) const {
        int count = 0;
        for (int y = 0; y < image_.GetHeight(); ++y) {
            for (int x = 0; x < image_.GetWidth(); ++x) {
                count += At(x, y) == colour;
            }
        }
        return count;
    }

    // Pixels of text drawn dark, anti-aliased edges left out.
    int CountDark() const {
        int count = 0;
        for (int y = 0; y < image_.GetHeight(); ++y) {
            for (int x = 0; x < image_.GetWidth(); ++x) {
                const wxColour c = At(x, y);
                count += c.Red() < 100 && c.Green() < 100 && c.Blue() < 100;
            }
        }
        return count;
    }

private:
    wxBitmap bitmap_;
    wxImage image_;
};

#pragma once
// An off-screen drawing context over a rectangle of a target: everything is drawn into a bitmap
// and copied to the target once, when the context goes, so that repaints do not flicker.

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

class CMemoryDC : public wxMemoryDC {
public:
    // Drawing uses the target's coordinates; only the rectangle is kept.
    CMemoryDC(wxDC& target, const wxRect& rect);
    ~CMemoryDC() override;
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    CMemoryDC* operator->() { return this; }

private:
    wxBitmap bitmap_;
    wxDC& target_;
    wxRect rect_;
};

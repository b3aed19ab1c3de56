/*
 * Draws into a bitmap the size of the rectangle and copies it to the target when the context is
 * destroyed.
 */
#include "kerfpilot/controls/ui/memorydc.h"

#include <algorithm>

CMemoryDC::CMemoryDC(wxDC& target, const wxRect& rect)
    : wxMemoryDC(&target),
      bitmap_(std::max(rect.width, 1), std::max(rect.height, 1), target),
      target_(target),
      rect_(rect) {
    SelectObject(bitmap_);
    // Maps the target point (rect.x, rect.y) to bitmap pixel (0,0).
    SetDeviceOrigin(-rect.x, -rect.y);
}

CMemoryDC::~CMemoryDC() {
    if (!rect_.IsEmpty()) {
        target_.Blit(rect_.x, rect_.y, rect_.width, rect_.height, this, rect_.x, rect_.y, wxCOPY);
    }
    // Deselects the bitmap before the member bitmap_ is destroyed.
    SelectObject(wxNullBitmap);
}

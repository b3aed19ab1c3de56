/*
 * Draws the tool bar button images and the application icon at run time instead of loading them
 * from files. ToolImage makes a 16 x 15 bitmap, clears it to light grey and hands a memory DC to
 * DrawImage, which picks the shapes to draw from the command id. ApplicationIcon separately draws
 * a 32 x 32 rounded outline filled with vertical bars.
 */
#include "labelsmith/ui/toolimages.h"

#include <wx/dcmemory.h>

#include "labelsmith/ui/labelsmithview.h"

namespace {

// The size of every bitmap ToolImage returns, whatever the id.
constexpr int kWidth = 16;
constexpr int kHeight = 15;

// Draws a blank page 9 wide and 11 high with its top left at x, y, outlined in the current pen.
// Copy overlaps two of these, offset by 5 and 2.
void Page(wxDC& dc, int x, int y) {
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(x, y, 9, 11);
}

void DrawImage(wxDC& dc, int id) {
    using namespace command_id;
    // Each call starts from a black pen and a white brush on a fresh DC, so a case that changes
    // the brush affects only its own image.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    switch (id) {
        case kNew:
            Page(dc, 3, 2);
            break;
        case kOpen:
            dc.SetBrush(wxBrush(wxColour(230, 190, 60)));
            dc.DrawRectangle(1, 4, 13, 9);
            dc.DrawRectangle(1, 3, 5, 2);
            break;
        case kSave:
            dc.SetBrush(wxBrush(wxColour(40, 70, 160)));
            dc.DrawRectangle(1, 1, 14, 13);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(4, 2, 8, 5);
            break;
        case kCut:
            dc.DrawLine(4, 1, 11, 10);
            dc.DrawLine(11, 1, 4, 10);
            dc.DrawCircle(4, 11, 2);
            dc.DrawCircle(11, 11, 2);
            break;
        case kCopy:
            Page(dc, 1, 1);
            Page(dc, 6, 3);
            break;
        case kPaste:
            dc.SetBrush(wxBrush(wxColour(160, 110, 50)));
            dc.DrawRectangle(1, 2, 10, 12);
            Page(dc, 6, 4);
            break;
        case kPrint:
            Page(dc, 4, 1);
            dc.SetBrush(*wxLIGHT_GREY_BRUSH);
            dc.DrawRectangle(1, 6, 14, 6);
            break;
        case kAbout:
            dc.SetTextForeground(wxColour(0, 0, 160));
            dc.DrawText(wxASCII_STR("?"), 5, 0);
            break;
        case kSelect:
            dc.SetBrush(*wxBLACK_BRUSH);
            {
                const wxPoint arrow[] = {{4, 1},   {4, 12}, {7, 9}, {10, 14},
                                         {11, 13}, {9, 8},  {12, 8}};
                // The count of 7 must match the seven points, which close into the filled black
                // arrow.
                dc.DrawPolygon(7, arrow);
            }
            break;
        case kHorizontalLine:
            dc.DrawLine(1, 7, 15, 7);
            break;
        case kVerticalLine:
            dc.DrawLine(8, 1, 8, 14);
            break;
        case kRectangle:
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(2, 3, 12, 9);
            break;
        case kStaticText:
        case kDynamicText:
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(wxASCII_STR("A"), 4, 0);
            // Dynamic text shares the letter of static text and adds an underline at row 13 to
            // tell the two apart.
            if (id == kDynamicText) {
                dc.DrawLine(1, 13, 15, 13);
            }
            break;
        case kBarcode:
            for (const int x : {2, 3, 5, 8, 9, 11, 13}) {
                dc.DrawLine(x, 2, x, 13);
            }
            break;
        // Ids with no picture leave only the grey background, so a full-size bitmap is still
        // returned.
        default:
            break;
    }
}

}  // namespace

wxBitmap ToolImage(int commandId) {
    wxBitmap bitmap(kWidth, kHeight);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
    // Paints the whole bitmap grey before DrawImage adds any shapes.
    dc.Clear();
    DrawImage(dc, commandId);
    return bitmap;
}

wxBitmap ApplicationIcon() {
    wxBitmap bitmap(32, 32);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRoundedRectangle(1, 5, 30, 22, 3);
    // Twelve lines from row 9 to row 23, inside the rounded outline, form the bar pattern.
    for (const int x : {5, 6, 8, 11, 12, 14, 17, 19, 20, 23, 25, 26}) {
        dc.DrawLine(x, 9, x, 23);
    }
    return bitmap;
}

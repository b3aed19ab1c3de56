#include "labelsmith/ui/labeldrawing.h"

#include <wx/dcclient.h>

#include "labelsmith/ean13renderer.h"
#include "platform/win/fonts.h"

namespace {

const wxColour kBackground(128, 128, 128);
const wxColour kDashedGrip(128, 128, 128);
constexpr const char* kTextFace = "Arial";

wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.data(), text.size());
}

wxRect ToWx(const LabelRect& r) {
    return {r.Left, r.Top, r.Width(), r.Height()};
}

wxPoint ToWx(LabelPoint p) {
    return {p.X, p.Y};
}

// Keeps the font of the context and gives it back when done.
class FontSelection {
public:
    FontSelection(wxDC& dc, const wxFont& font) : dc_(dc), previous_(dc.GetFont()) {
        dc.SetFont(font);
    }
    ~FontSelection() { dc_.SetFont(previous_); }

private:
    wxDC& dc_;
    wxFont previous_;
};

void DrawText(wxDC& dc, const CLabelItem& item, const std::string& shown, bool clip) {
    const int fontHeight = TextFontHeight(item);
    if (fontHeight <= 0 || item.Rotation < 0 || item.Rotation > 3) {
        return;
    }
    const FontSelection font(dc, win::MakeFont(kTextFace, fontHeight));
    dc.SetTextForeground(*wxBLACK);
    const wxString text = FromUtf8(shown);
    if (item.Rotation == 0) {
        const int align = (item.TextFormat & kTextCentred) ? wxALIGN_CENTRE_HORIZONTAL : 0;
        const wxRect box = ToWx(item.Rect.Ordered());
        if (clip) {
            wxDCClipper clipper(dc, box);
            dc.DrawLabel(text, box, align | wxALIGN_TOP);
        } else {
            dc.DrawLabel(text, box, align | wxALIGN_TOP);
        }
        return;
    }
    if (const auto start = RotatedTextStart(item, dc.GetTextExtent(text).x)) {
        dc.DrawRotatedText(text, ToWx(*start), item.Rotation * 90.0);
    }
}

// Bars as filled rectangles on whole pixels, so that the symbol stays sharp.
void DrawBarcode(wxDC& dc, CLabelItem& item, const std::string& digits) {
    CEan13Renderer renderer;
    renderer.SetRotation(item.Rotation);
    renderer.SetDigitsFlag(item.DigitsFlag);
    renderer.SetDigits(digits);
    renderer.FitToRect(item.Rect);
    const Ean13Drawing drawing = renderer.Draw();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    for (const BarLine& bar : drawing.Bars) {
        const int half = bar.Width / 2;
        if (bar.From.X == bar.To.X) {
            dc.DrawRectangle(bar.From.X - half, std::min(bar.From.Y, bar.To.Y), bar.Width,
                             std::abs(bar.To.Y - bar.From.Y));
        } else {
            dc.DrawRectangle(std::min(bar.From.X, bar.To.X), bar.From.Y - half,
                             std::abs(bar.To.X - bar.From.X), bar.Width);
        }
    }
    if (drawing.Texts.empty() || drawing.FontHeight <= 0) {
        return;
    }
    const FontSelection font(dc, win::MakeFont(Ean13Drawing::kFontFace, drawing.FontHeight));
    dc.SetTextForeground(*wxBLACK);
    for (const TextRun& run : drawing.Texts) {
        dc.DrawRotatedText(FromUtf8(run.Text), ToWx(run.Start), drawing.Escapement / 10.0);
    }
}

// A barcode whose sample value is no EAN-13 code: crossed out and said, not another number.
void DrawUnprintable(wxDC& dc, const LabelRect& r) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(ToWx(r));
    dc.DrawLine(r.Left, r.Top, r.Right, r.Bottom);
    dc.DrawLine(r.Left, r.Bottom, r.Right, r.Top);
    const FontSelection font(dc, win::MakeFont("WenQuanYi Micro Hei", -14));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawLabel(FromUtf8(kUnprintableBarcodeText), ToWx(r), wxALIGN_CENTER);
}

void DrawRectangleEdges(wxDC& dc, const LabelRect& r, int width) {
    dc.SetPen(wxPen(*wxBLACK, width));
    dc.DrawLine(r.Left, r.Top, r.Right, r.Top);
    dc.DrawLine(r.Right, r.Top, r.Right, r.Bottom);
    dc.DrawLine(r.Right, r.Bottom, r.Left, r.Bottom);
    dc.DrawLine(r.Left, r.Bottom, r.Left, r.Top);
}

void DrawGrips(wxDC& dc, const CLabelItem& item) {
    for (int i = 0; i < item.GripCount(); ++i) {
        dc.DrawRectangle(ToWx(item.Grips[i]));
    }
}

void DrawRulers(wxDC& dc, const PageLayout& page, const CPrintTemplate& layout) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(ToWx(page.HorizontalRuler));
    dc.DrawRectangle(ToWx(page.VerticalRuler));
    for (const TickLine& tick : HorizontalRulerTicks(page.HorizontalRuler, layout.Width)) {
        dc.DrawLine(ToWx(tick.From), ToWx(tick.To));
    }
    for (const TickLine& tick : VerticalRulerTicks(page.VerticalRuler, layout.Height)) {
        dc.DrawLine(ToWx(tick.From), ToWx(tick.To));
    }
}

}  // namespace

void DrawItem(wxDC& dc, CLabelItem& item, const std::vector<std::string>& values) {
    switch (item.Kind) {
        case ItemKind::HorizontalLine:
        case ItemKind::VerticalLine:
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.DrawRectangle(ToWx(item.Rect.Ordered()));
            break;
        case ItemKind::Rectangle:
            DrawRectangleEdges(dc, item.Rect, item.BorderWidth);
            break;
        case ItemKind::StaticText:
        case ItemKind::DynamicText:
            if (const auto shown = ShownText(item, values)) {
                const bool ownDynamicText =
                    item.Kind == ItemKind::DynamicText && item.FieldIndex < 0;
                DrawText(dc, item, *shown, ownDynamicText);
            }
            break;
        case ItemKind::Barcode:
            if (IsUnprintableBarcode(item, values)) {
                DrawUnprintable(dc, item.Rect);
            } else if (const auto digits = ShownBarcodeText(item, values)) {
                if (item.FieldIndex >= 0) {
                    item.Text = *digits;
                }
                DrawBarcode(dc, item, *digits);
            }
            break;
        case ItemKind::Unset:
            break;
    }
}

void DrawScene(wxDC& dc, const wxSize& client, LabelEditor& editor) {
    CPrintTemplate& layout = editor.Layout();
    const PageLayout& page = editor.Page();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kBackground));
    dc.DrawRectangle(wxPoint(0, 0), client);
    DrawRulers(dc, page, layout);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const int corner = page.Page.Width() / 20;
    dc.DrawRoundedRectangle(ToWx(page.Page), corner / 2.0);
    for (CLabelItem& item : layout.Items) {
        DrawItem(dc, item, editor.Fields().Values);
    }
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    if (const CLabelItem* current = layout.GetCurItem()) {
        DrawGrips(dc, *current);
    }
    dc.SetPen(wxPen(kDashedGrip, 1, wxPENSTYLE_SHORT_DASH));
    for (const int index : editor.MultiSelection()) {
        if (index != layout.Current && index < static_cast<int>(layout.Items.size())) {
            DrawGrips(dc, layout.Items[index]);
        }
    }
}

void DrawRubberBand(wxDC& dc, const LabelEditor::RubberBand& band) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const wxPoint from = ToWx(band.From);
    const wxPoint to = ToWx(band.To);
    switch (band.Tool) {
        case tool::kHorizontalLine:
            dc.DrawLine(from, wxPoint(to.x, from.y));
            break;
        case tool::kVerticalLine:
            dc.DrawLine(from, wxPoint(from.x, to.y));
            break;
        case tool::kRectangle:
            DrawRectangleEdges(dc, {from.x, from.y, to.x, to.y}, 1);
            break;
        default:
            dc.DrawRectangle(wxRect(from, to));
            break;
    }
}

bool DrawPrinter(wxDC& dc, const CPrintTemplate& layout, const std::vector<std::string>& values,
                 double dpx, double dpy) {
    for (const CLabelItem& stored : layout.Items) {
        auto scaled = ScaleForPrinter(layout, stored, dpx, dpy);
        if (!scaled) {
            return false;
        }
        DrawItem(dc, *scaled, values);
    }
    return !layout.LabelRectangle.IsEmpty();
}

/*
 * Implements label item geometry and the item's 424-byte record. LabelRect orders, bounds, clips
 * and moves integer rects. In CLabelItem, Offset moves the rect with its grips, and SetRect
 * recomputes the grips. SetExactRect keeps unrounded edges beside the rect so that repeated
 * rescaling does not drift. EncodeRecord and DecodeRecord share one field order, and decoding
 * bounds out-of-range values instead of rejecting the record.
 */
#include "labelsmith/labelitem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "platform/text/bytecodec.h"
#include "platform/text/encoding.h"

namespace {

constexpr std::int32_t kMinBorderWidth = 1;
constexpr std::int32_t kMaxBorderWidth = 20;

// The integer is cast first and each enumerator is listed, so any other value falls through to
// false; Unset counts as known here.
bool IsKnownKind(std::int32_t kind) {
    switch (static_cast<ItemKind>(kind)) {
        case ItemKind::Unset:
        case ItemKind::HorizontalLine:
        case ItemKind::VerticalLine:
        case ItemKind::Rectangle:
        case ItemKind::StaticText:
        case ItemKind::DynamicText:
        case ItemKind::Barcode:
            return true;
    }
    return false;
}

bool IsTextOrBarcode(ItemKind kind) {
    return kind == ItemKind::StaticText || kind == ItemKind::DynamicText ||
           kind == ItemKind::Barcode;
}

void PutRect(text::ByteWriter& out, const LabelRect& r) {
    out.PutInt32(r.Left);
    out.PutInt32(r.Top);
    out.PutInt32(r.Right);
    out.PutInt32(r.Bottom);
}

// Rounds halves up (2.5 to 3, -2.5 to -2) and stops one short of kMaxLabelCoordinate, so the
// one-pixel widening in Rounded stays within the bound.
int RoundEdge(double edge) {
    return static_cast<int>(std::clamp(std::floor(edge + 0.5), double(-kMaxLabelCoordinate),
                                       double(kMaxLabelCoordinate - 1)));
}

// The pixel rect of exact edges; an extent that rounds to nothing keeps one pixel, so that a
// thin line survives a small window and comes back whole.
LabelRect Rounded(const ExactRect& exact) {
    // Example: exact Left 10.2 and Right 10.4 both round to 10, so Right becomes 11.
    LabelRect rect{RoundEdge(exact.Left), RoundEdge(exact.Top), RoundEdge(exact.Right),
                   RoundEdge(exact.Bottom)};
    if (exact.Right > exact.Left && rect.Right <= rect.Left) {
        rect.Right = rect.Left + 1;
    }
    if (exact.Bottom > exact.Top && rect.Bottom <= rect.Top) {
        rect.Bottom = rect.Top + 1;
    }
    return rect;
}

}  // namespace

void LabelRect::Offset(int dx, int dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
}

// Decode and DecodeRecord apply this to each rect they read, so later differences of edges fit in
// int.
LabelRect LabelRect::Bounded() const {
    const auto bound = [](std::int32_t edge) {
        return std::clamp(edge, -kMaxLabelCoordinate, kMaxLabelCoordinate);
    };
    return {bound(Left), bound(Top), bound(Right), bound(Bottom)};
}

LabelRect LabelRect::Ordered() const {
    LabelRect r = *this;
    if (r.Left > r.Right) {
        std::swap(r.Left, r.Right);
    }
    if (r.Top > r.Bottom) {
        std::swap(r.Top, r.Bottom);
    }
    return r;
}

LabelRect LabelRect::ClippedTo(const LabelRect& bounds) const {
    const LabelRect r = Ordered();
    return {std::max(r.Left, bounds.Left), std::max(r.Top, bounds.Top),
            std::min(r.Right, bounds.Right), std::min(r.Bottom, bounds.Bottom)};
}

// Example: with bounds 0..100, a rect 90..120 keeps its width 30 and moves to 70..100; a rect
// 0..150 is first cut to width 100 and becomes 0..100.
LabelRect LabelRect::MovedInto(const LabelRect& bounds) const {
    const LabelRect r = Ordered();
    const int width = std::min(r.Width(), bounds.Width());
    const int height = std::min(r.Height(), bounds.Height());
    const int left = std::clamp(r.Left, bounds.Left, bounds.Right - width);
    const int top = std::clamp(r.Top, bounds.Top, bounds.Bottom - height);
    return {left, top, left + width, top + height};
}

int CLabelItem::HitTestGrip(LabelPoint point) const {
    for (int i = 0; i < GripCount(); ++i) {
        if (Grips[i].Contains(point)) {
            return i;
        }
    }
    return -1;
}

void CLabelItem::Offset(int dx, int dy) {
    Rect.Offset(dx, dy);
    for (int i = 0; i < GripCount(); ++i) {
        Grips[i].Offset(dx, dy);
    }
}

void CLabelItem::MoveTo(int x, int y) {
    Offset(x - Rect.Left, y - Rect.Top);
}

// Out-of-order edges are swapped; then a width of 20 or less becomes 20 and a height of 10 or less
// becomes 10, so 0..5 wide becomes 0..20. The grips are not recomputed here.
void CLabelItem::Normalize() {
    if (Rect.Left >= Rect.Right) {
        std::swap(Rect.Left, Rect.Right);
    }
    if (Rect.Top >= Rect.Bottom) {
        std::swap(Rect.Top, Rect.Bottom);
    }
    if (Rect.Width() <= 20) {
        Rect.Right = Rect.Left + 20;
    }
    if (Rect.Height() <= 10) {
        Rect.Bottom = Rect.Top + 10;
    }
}

// Positive deltas move the edges inward, so a positive dr pulls the right edge left. A change that
// would leave no area is ignored whole, not partly applied.
void CLabelItem::AdjustRect(int dl, int dt, int dr, int db) {
    const LabelRect adjusted{Rect.Left + dl, Rect.Top + dt, Rect.Right - dr, Rect.Bottom - db};
    if (adjusted.IsEmpty()) {
        return;
    }
    SetRect(adjusted);
}

// Grips 0 to 3 are 5-pixel squares just outside the four corners. Grips 4 to 7 sit at the middles
// of the top, right, bottom and left edges, each a corner grip shifted by half the extent.
void CLabelItem::ComputeGrips() {
    const auto [l, t, r, b] = Rect;
    const int halfWidth = Rect.Width() / 2;
    const int halfHeight = Rect.Height() / 2;
    Grips[0] = {l - kGripSize, t - kGripSize, l, t};
    Grips[1] = {r, t - kGripSize, r + kGripSize, t};
    Grips[2] = {l - kGripSize, b, l, b + kGripSize};
    Grips[3] = {r, b, r + kGripSize, b + kGripSize};
    // A line keeps its old grips 4 to 7, which HitTestGrip and Offset never touch because both
    // stop at GripCount, which is 4 for lines.
    if (IsLine()) {
        return;
    }
    Grips[4] = Grips[0];
    Grips[4].Offset(halfWidth, 0);
    Grips[5] = Grips[1];
    Grips[5].Offset(0, halfHeight);
    Grips[6] = Grips[2];
    Grips[6].Offset(halfWidth, 0);
    Grips[7] = Grips[0];
    Grips[7].Offset(0, halfHeight);
}

void CLabelItem::SetRect(const LabelRect& rect) {
    Rect = rect;
    ComputeGrips();
}

void CLabelItem::SetExactRect(const ExactRect& exact) {
    SetRect(Rounded(exact));
    // Stored after SetRect, so the rect is exactly the rounding of these edges.
    exact_ = exact;
}

ExactRect CLabelItem::GetExactRect() const {
    // A later Offset or SetRect that changes the rect breaks the match, and the integer edges are
    // returned instead.
    if (exact_ && Rect == Rounded(*exact_)) {
        return *exact_;
    }
    return {double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom)};
}

std::string CLabelItem::EncodeRecord() const {
    std::string bytes;
    text::ByteWriter out(bytes);
    // Record bytes: 4 written as zero and skipped on read, 16 for the rect, 128 for the eight
    // grips, 4 for the kind, 256 for the text, 4 for the field index, 2 for the digits flag, 2
    // more zero, and two 4-byte slots at 416 and 420, making 424 in all.
    out.PutInt32(0);
    PutRect(out, Rect);
    for (const LabelRect& grip : Grips) {
        PutRect(out, grip);
    }
    out.PutInt32(static_cast<std::int32_t>(Kind));
    out.PutUtf16Field(Text, kTextUnits);
    out.PutInt32(FieldIndex);
    out.PutUint16(Kind == ItemKind::Barcode ? DigitsFlag : 0);
    out.PutUint16(0);
    // Slot 416 holds a rectangle's border width or a text's or barcode's rotation, and slot 420 a
    // barcode's symbology or a text's format. Other kinds write 0.
    out.PutInt32(Kind == ItemKind::Rectangle ? BorderWidth : IsTextOrBarcode(Kind) ? Rotation : 0);
    out.PutInt32(Kind == ItemKind::Barcode                                       ? Symbology
                 : Kind == ItemKind::StaticText || Kind == ItemKind::DynamicText ? TextFormat
                                                                                 : 0);
    return bytes;
}

std::optional<CLabelItem> CLabelItem::DecodeRecord(std::string_view record) {
    // A short buffer yields nothing, and only the first kRecordSize bytes of a longer one are
    // read.
    if (record.size() < kRecordSize) {
        return std::nullopt;
    }
    text::ByteReader in(record.substr(0, kRecordSize));
    CLabelItem item;
    auto readRect = [&in](LabelRect& r) {
        r.Left = in.GetInt32();
        r.Top = in.GetInt32();
        r.Right = in.GetInt32();
        r.Bottom = in.GetInt32();
        r = r.Bounded();
    };
    in.Skip(4);
    readRect(item.Rect);
    for (LabelRect& grip : item.Grips) {
        readRect(grip);
    }
    const std::int32_t kind = in.GetInt32();
    const std::u16string text = in.GetUtf16Units(kTextUnits);
    item.FieldIndex = in.GetInt32();
    const std::uint16_t digitsFlag = in.GetUint16();
    in.Skip(2);
    const std::int32_t attribute416 = in.GetInt32();
    const std::int32_t attribute420 = in.GetInt32();

    item.Kind = IsKnownKind(kind) ? static_cast<ItemKind>(kind) : ItemKind::Unset;
    // A record without a terminator keeps the 127 units a writer could have stored.
    item.Text = text::Utf16ToUtf8(text.substr(0, kTextUnits - 1));
    // Any negative index becomes -1, the value pagelayout treats as unbound.
    item.FieldIndex = std::max(item.FieldIndex, -1);
    if (item.Kind == ItemKind::Barcode) {
        item.DigitsFlag = static_cast<char16_t>(digitsFlag);
        // Kept as it stands: one outside the table prints as Code 128 AUTO.
        item.Symbology = attribute420;
    }
    if (item.Kind == ItemKind::Rectangle) {
        // Example: a stored width of 0 becomes 1, and 50 becomes 20.
        item.BorderWidth = std::clamp(attribute416, kMinBorderWidth, kMaxBorderWidth);
    }
    if (IsTextOrBarcode(item.Kind)) {
        item.Rotation = attribute416 >= 0 && attribute416 <= 3 ? attribute416 : 0;
    }
    if (item.Kind == ItemKind::StaticText || item.Kind == ItemKind::DynamicText) {
        item.TextFormat = attribute420;
    }
    return item;
}

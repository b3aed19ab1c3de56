#pragma once
// One item of a label layout and its 424-byte record, shared by the editor, its files, the
// clipboard and the station.

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LabelPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const LabelPoint&) const = default;
};

// Far beyond any window: edges read from a file or rescaled are held within it, so that grips,
// moves and differences of edges stay within int.
constexpr std::int32_t kMaxLabelCoordinate = 1 << 24;

struct LabelRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    // Saturated, so that a rect of extreme edges read from a file cannot overflow.
    int Width() const { return Extent(Left, Right); }
    int Height() const { return Extent(Top, Bottom); }
    // True when the rectangle covers no area (also when its edges are out of order).
    bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    bool Contains(LabelPoint p) const {
        return Left <= p.X && p.X < Right && Top <= p.Y && p.Y < Bottom;
    }
    void Offset(int dx, int dy);
    // The same rectangle with its edges in order.
    LabelRect Ordered() const;
    // The same rectangle with every edge held within kMaxLabelCoordinate.
    LabelRect Bounded() const;
    // The part of the rectangle (its edges put in order) within bounds; empty when they do not
    // meet.
    LabelRect ClippedTo(const LabelRect& bounds) const;
    // The rectangle (its edges put in order) moved the least way to lie within bounds; first cut
    // to their size where it is larger.
    LabelRect MovedInto(const LabelRect& bounds) const;
    bool operator==(const LabelRect&) const = default;

private:
    static int Extent(std::int32_t from, std::int32_t to) {
        return static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t{to} - from, INT32_MIN, INT32_MAX));
    }
};

enum class ItemKind : std::int32_t {
    Unset = 0,
    HorizontalLine = 2,
    VerticalLine = 4,
    Rectangle = 8,
    StaticText = 16,
    DynamicText = 32,
    Barcode = 64,
};

constexpr std::int32_t kTextSingleLine = 0x20;
constexpr std::int32_t kTextCentred = 0x01;
constexpr char16_t kBarcodeDigitsShown = u'B';
constexpr char16_t kBarcodeDigitsHidden = u'N';
constexpr int kBarcodeSymbologyCount = 22;
// The clipboard format that carries one item record between editor windows.
constexpr const char* kClipboardFormatName = "LABEL_CUSTOM_FORMAT";

// Exact edges of a rescaled item, so that repeated rescaling does not drift by rounding.
struct ExactRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

class CLabelItem {
public:
    static constexpr std::size_t kRecordSize = 424;
    static constexpr std::size_t kTextUnits = 128;  // with the terminator
    static constexpr int kGripCount = 8;
    static constexpr int kGripSize = 5;

    LabelRect Rect;
    std::array<LabelRect, kGripCount> Grips{};
    ItemKind Kind = ItemKind::Unset;
    std::string Text;  // UTF-8; the record holds at most 127 UTF-16 units
    std::int32_t FieldIndex = -1;
    char16_t DigitsFlag = 0;
    std::int32_t BorderWidth = 0;  // rectangles
    std::int32_t Rotation = 0;     // texts and barcodes: 0..3, quarter turns counter-clockwise
    std::int32_t TextFormat = 0;   // texts
    std::int32_t Symbology = 0;    // barcodes

    bool IsLine() const {
        return Kind == ItemKind::HorizontalLine || Kind == ItemKind::VerticalLine;
    }
    int GripCount() const { return IsLine() ? 4 : kGripCount; }

    bool PtInItem(LabelPoint point) const { return Rect.Contains(point); }
    int HitTestGrip(LabelPoint point) const;
    void Offset(int dx, int dy);
    void MoveTo(int x, int y);
    void Normalize();
    void AdjustRect(int dl, int dt, int dr, int db);
    void ComputeGrips();
    // Sets the rect and its grips.
    void SetRect(const LabelRect& rect);

    // Sets the rect to the rounded exact edges (an extent that rounds to nothing keeps one
    // pixel) and keeps them for the next rescale.
    void SetExactRect(const ExactRect& exact);
    // The exact edges of the rect: those of the last rescale while the rect still matches them.
    ExactRect GetExactRect() const;

    std::string EncodeRecord() const;
    // Decodes a record; fields out of range are bounded (unknown kind: unset; rotation outside
    // 0..3: 0; field index below -1: -1; border width to 1..20; edges to kMaxLabelCoordinate).
    // A symbology stays as it stands.
    static std::optional<CLabelItem> DecodeRecord(std::string_view record);

private:
    std::optional<ExactRect> exact_;
};

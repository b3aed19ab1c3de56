/*
 * Turns a pattern model into draw items for the canvas. The first board is drawn as the whole
 * sheet filling the box from -ScaleX to ScaleX and from -ScaleY to ScaleY; each later board
 * becomes a box placed by its X and Y within the fit's length and width. For each board, Painter
 * draws its code and size texts, walks its cuts while adding up offsets along its length (A) and
 * width (B), then adds tool marks and a stippled preview of the pending cut. Plain items go to
 * picture.Items, while marks, the picked cut and previews go to picture.Marks; out_ switches
 * between the two and is switched back after each use. DrawPattern returns an empty picture when
 * the pattern, view, fit or sheet size cannot be drawn.
 */
#include "kerfpilot/editor/patterndrawing.h"

#include <algorithm>
#include <cmath>

#include "kerfpilot/pattern/patternmodel.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

using namespace canvas_colour;

namespace {

// Offsets of the texts in canvas box units.
constexpr double kEdgeOffset = 0.042;
constexpr double kUsableWidthRise = 0.035;
constexpr double kUsableLengthRise = 0.005;
constexpr double kHalfNumber = 0.06774;  // half the length of a "%6.1f" text
constexpr double kCodeCharWidth = 0.02258;
constexpr double kCodeHalfHeight = 0.021;
// A code keeps this share of its board free around it.
constexpr double kCodeFill = 0.9;
// Codes are made smaller in steps of this, so that the font draws few sizes.
constexpr double kCodeScaleStep = 0.05;
// Boards smaller than this (mm) carry no code and sizes.
constexpr double kMinTextWidth = 60.0;
// Also the least cut distance, and least usable length and width, that still get a text.
constexpr double kMinTextLength = 80.0;

// Edges in canvas units.
struct Box {
    double Left, Right, Bottom, Top;
};

bool HasPreview(const PatternBoard& board) {
    // Every kind from LengthCut to WidthTrim, in enum order, counts as a preview.
    return board.PreviewCut.Kind >= LengthCut && board.PreviewCut.Kind <= WidthTrim;
}

class Painter {
public:
    Painter(const PatternDrawing& drawing, PatternPicture& picture)
        : drawing_(drawing), fit_(drawing.Fit), picture_(picture) {}

    void Sheet(const PatternBoard& sheet, int currentBoard);
    void Board(const PatternBoard& board, int index, int currentBoard);

private:
    // The running cut offsets of one board, a along its length and b along its width.
    struct Offsets {
        double A = 0.0, B = 0.0;
    };

    // Offsets grow leftwards from the right edge. With ScaleX at 1, a length of 2000 and a of 500,
    // x is Right minus 0.5. Boards pass the sheet's length, so their offsets are scaled like the
    // sheet's.
    double X(const Box& box, double a, double length) const {
        return box.Right - 2.0 * fit_.ScaleX * a / length;
    }
    // Offsets grow upwards from the bottom edge.
    double Y(const Box& box, double b, double width) const {
        return box.Bottom + 2.0 * fit_.ScaleY * b / width;
    }

    void Line(CanvasPoint from, CanvasPoint to, Rgb colour) {
        // Every line carries the current stipple, so lines drawn while a preview is set come out
        // stippled.
        out_->push_back(DrawLine{from, to, colour, stipple_});
    }
    void Vertical(const Box& box, double x, Rgb colour) {
        Line({x, box.Bottom}, {x, box.Top}, colour);
    }
    void Horizontal(const Box& box, double y, Rgb colour) {
        Line({box.Left, y}, {box.Right, y}, colour);
    }
    void Number(double value, CanvasPoint at, bool rotated, Rgb colour) {
        Text(text::FormatFixed(value, 6, 1), false, at, rotated, colour);
    }
    void Text(std::string text, bool wide, CanvasPoint at, bool rotated, Rgb colour,
              double scale = 1.0) {
        // Texts are left out when the drawing asks for none, and during the picked cut's redraw.
        if (drawing_.WithTexts && withTexts_) {
            out_->push_back(DrawText{std::move(text), wide, at, rotated, colour, scale});
        }
    }
    void Code(const std::string& code, const Box& box);
    void Outline(const Box& box, Rgb colour, bool filled = false) {
        out_->push_back(DrawQuad{{CanvasPoint{box.Left, box.Top},
                                  {box.Right, box.Top},
                                  {box.Right, box.Bottom},
                                  {box.Left, box.Bottom}},
                                 colour,
                                 filled});
    }
    // A cut counts as picked only while the delete-line tool is active.
    bool PickedCut(int board, int entry) const {
        const ToolMarks& marks = drawing_.Marks;
        return marks.ActiveTool == canvas_tool::kDeleteLine && board == marks.PickedLineBoard &&
               entry == marks.PickedLine;
    }
    // Draws a cut entry with draw(colour, offsets); the picked one again over the picture in
    // the picked colour.
    template <class DrawEntry>
    void CutEntry(int board, int entry, Offsets& at, DrawEntry draw);

    // Kind 0 or 1 repeated: the distance text and both kerf edges of each cut. The sheet
    // remembers where its last length cut ended, for its width-cut texts.
    void Cuts(const PatternBoard& board, const Box& box, const CutItem& cut, int repeats,
              Offsets& at, Rgb colour, double widthTextX, double length, double width);
    void Trim(const PatternBoard& board, const Box& box, const CutItem& cut, Offsets& at, Rgb first,
              Rgb second, double length, double width);
    void Marks(const Box& box, int index, int currentBoard);

    const PatternDrawing& drawing_;
    const SheetFit& fit_;
    PatternPicture& picture_;
    std::vector<DrawItem>* out_ = &picture_.Items;
    bool withTexts_ = true;
    std::uint16_t stipple_ = 0;
    double lastLengthCutX_ = 0.0;  // the sheet's p
    bool isSheet_ = false;
};

template <class DrawEntry>
void Painter::CutEntry(int board, int entry, Offsets& at, DrawEntry draw) {
    // The offsets and the last length-cut position are saved so that the picked redraw starts
    // where the first draw began.
    const Offsets before = at;
    const double lastLengthCutBefore = lastLengthCutX_;
    draw(kCut, at);
    if (!PickedCut(board, entry)) {
        return;
    }
    Offsets again = before;
    const double lastLengthCut = lastLengthCutX_;
    // After the redraw, the position from the first draw is put back, so later entries go on as if
    // the cut had been drawn once; at was advanced only by the first draw.
    lastLengthCutX_ = lastLengthCutBefore;
    out_ = &picture_.Marks;
    withTexts_ = false;
    draw(kPickedCut, again);
    withTexts_ = true;
    out_ = &picture_.Items;
    lastLengthCutX_ = lastLengthCut;
}

// Centred in its board, and smaller where it would not fit, so that every character stays
// within the board.
void Painter::Code(const std::string& code, const Box& box) {
    const double em = kTextScaleX * kFontScale;
    // The advance is in em units: measured by TextAdvance when the drawing gives one, otherwise
    // estimated from the UTF-16 length.
    const double advance = drawing_.TextAdvance
                               ? drawing_.TextAdvance(code)
                               : static_cast<double>(text::Utf16Length(code)) * kCodeCharWidth / em;
    const double width = advance * em;
    const double height = kTextScaleY * kFontScale;
    // The smaller ratio of 90 percent of the box to the text's size. For a box 0.2 wide and text
    // 0.3 wide, room is 0.6 and the scale is 0.6.
    const double room = std::min((box.Right - box.Left) * kCodeFill / width,
                                 (box.Top - box.Bottom) * kCodeFill / height);
    double scale = 1.0;
    if (room < 1.0) {
        // Rounded down to a step of 0.05, never below one step: a room of 0.63 gives 12 steps,
        // which is 0.6.
        scale = std::max(kCodeScaleStep, std::floor(room / kCodeScaleStep) * kCodeScaleStep);
    }
    const double middleX = (box.Left + box.Right) / 2;
    const double middleY = (box.Bottom + box.Top) / 2;
    // Centred horizontally by half the scaled width, and vertically by the scaled half height.
    Text(code, true, {middleX - scale * width / 2, middleY - scale * kCodeHalfHeight}, false,
         kBlack, scale);
}

void Painter::Cuts(const PatternBoard& board, const Box& box, const CutItem& cut, int repeats,
                   Offsets& at, Rgb colour, double widthTextX, double length, double width) {
    const double k = drawing_.Pattern->Kerf;
    // Only boards without children, and cuts longer than 80 mm, get a distance text.
    const bool withText = board.ChildCount == 0 && cut.Distance > kMinTextLength;
    for (int r = 0; r < repeats; ++r) {
        if (cut.Kind == LengthCut) {
            const double x0 = X(box, at.A, length);
            // A cut draws its first edge at the end of its distance and its second after the kerf.
            // With a distance of 500 and a kerf of 4, the edges fall at 500 and 504, then 1004 and
            // 1008 on the next repeat.
            at.A += cut.Distance;
            const double x = X(box, at.A, length);
            if (withText) {
                // The number is centred between the previous offset and the new edge, just below
                // the top.
                Number(cut.Distance, {x0 + (x - x0) / 2 - kHalfNumber, box.Top - kEdgeOffset},
                       false, kBlue);
            }
            Vertical(box, x, colour);
            // On the sheet, the first edge of the latest length cut is kept for placing width-cut
            // texts.
            if (isSheet_) {
                lastLengthCutX_ = x;
            }
            at.A += k;
            Vertical(box, X(box, at.A, length), colour);
        } else {
            const double y0 = Y(box, at.B, width);
            at.B += cut.Distance;
            const double y = Y(box, at.B, width);
            if (withText) {
                // Width texts are rotated and drawn beside widthTextX.
                Number(cut.Distance, {widthTextX + kEdgeOffset, y0 + (y - y0) / 2 - kHalfNumber},
                       true, kBlue);
            }
            Horizontal(box, y, colour);
            at.B += k;
            Horizontal(box, Y(box, at.B, width), colour);
        }
    }
}

void Painter::Trim(const PatternBoard&, const Box& box, const CutItem& cut, Offsets& at, Rgb first,
                   Rgb second, double length, double width) {
    const double k = drawing_.Pattern->Kerf;
    if (cut.Kind == LengthTrim) {
        // A trim ends exactly at its distance: with 10 and a kerf of 4, its edges fall at 6 and
        // 10.
        at.A += cut.Distance - k;
        Vertical(box, X(box, at.A, length), first);
        at.A += k;
        Vertical(box, X(box, at.A, length), second);
    } else {
        at.B += cut.Distance - k;
        Horizontal(box, Y(box, at.B, width), first);
        at.B += k;
        Horizontal(box, Y(box, at.B, width), second);
    }
}

void Painter::Marks(const Box& box, int index, int currentBoard) {
    out_ = &picture_.Marks;
    const ToolMarks& marks = drawing_.Marks;
    const int tool = marks.ActiveTool;
    const bool picksBoards = tool == canvas_tool::kSelectBoard || tool == canvas_tool::kNameBoard;
    const bool toolOwnsMark = picksBoards || tool == canvas_tool::kMergeBoards;
    // Tools that pick boards outline the picked board; tools that mark nothing of their own
    // outline the current board instead.
    if ((picksBoards && index == marks.PickedBoard) || (!toolOwnsMark && index == currentBoard)) {
        Outline(box, kYellow);
    }
    if (tool == canvas_tool::kMergeBoards && !isSheet_) {
        if (index == marks.MergeFirst) {
            // The first board of a merge is filled, and the sheet is never marked this way.
            Outline(box, kCut, true);
        }
        if (index == marks.PickedBoard) {
            Outline(box, kYellow);
        }
    }
    if (tool == canvas_tool::kDeleteLine && index == marks.PickedLineBoard) {
        Outline(box, kRed);
    }
    out_ = &picture_.Items;
}

void Painter::Sheet(const PatternBoard& sheet, int currentBoard) {
    isSheet_ = true;
    // Reset for each sheet, so the width texts start at the left edge until a length cut is drawn.
    lastLengthCutX_ = 0.0;
    const double sx = fit_.ScaleX;
    const double sy = fit_.ScaleY;
    const Box box{-sx, sx, -sy, sy};
    const double length = sheet.Length;
    const double width = sheet.Width;
    out_->push_back(
        DrawQuad{{CanvasPoint{sx, sy}, {sx, -sy}, {-sx, -sy}, {-sx, sy}}, kSheet, true});
    // Usable sizes are shown only on a sheet without children whose usable length and width both
    // exceed 80 mm.
    if (sheet.ChildCount == 0 && sheet.UsableWidth > kMinTextLength &&
        sheet.UsableLength > kMinTextLength) {
        Number(sheet.UsableWidth, {-sx + kEdgeOffset, -sy + kUsableWidthRise}, true, kBlack);
        Number(sheet.UsableLength, {-sx + kEdgeOffset, -sy + kUsableLengthRise}, false, kBlack);
        if (sheet.CutCount == 0 && !sheet.Code.empty()) {
            Code(sheet.Code, box);
        }
    }
    Offsets at;
    const auto cuts = UsedCuts(sheet);
    for (std::size_t j = 0; j < cuts.size(); ++j) {
        const CutItem& cut = cuts[j];
        CutEntry(0, static_cast<int>(j), at, [&](Rgb colour, Offsets& offsets) {
            if (IsTrim(cut.Kind)) {
                Trim(sheet, box, cut, offsets, colour, kSheetTrimSecond, length, width);
            } else if (cut.Kind == LengthCut || cut.Kind == WidthCut) {
                // Width texts go either at the sheet's edge or beside the latest length cut.
                const double widthTextX = drawing_.WidthTextsAtSheetEdge ? -sx : lastLengthCutX_;
                Cuts(sheet, box, cut, cut.Count, offsets, colour, widthTextX, length, width);
            }
        });
    }
    Marks(box, 0, currentBoard);
    const CutItem& preview = sheet.PreviewCut;
    if (!HasPreview(sheet)) {
        return;
    }
    stipple_ = kPreviewStipple;
    out_ = &picture_.Marks;
    if (IsTrim(preview.Kind)) {
        // A trim preview starts from the sheet's edge with fresh offsets, while a cut preview goes
        // on from the offsets left after all the cuts.
        Offsets fromEdge;
        Trim(sheet, box, preview, fromEdge, kSheetTrimPreview, kSheetTrimPreview, length, width);
    } else {
        Cuts(sheet, box, preview, 1, at, kCut, lastLengthCutX_, length, width);
    }
    out_ = &picture_.Items;
    stipple_ = 0;
}

void Painter::Board(const PatternBoard& board, int index, int currentBoard) {
    isSheet_ = false;
    const double sx = fit_.ScaleX;
    const double sy = fit_.ScaleY;
    const double length = fit_.Length;
    const double width = fit_.Width;
    Box box{};
    // X is measured from the right edge and Y from the bottom. With ScaleX at 1, a sheet length of
    // 2000, X at 0 and a board length of 500, Right is 1 and Left is 0.5.
    box.Right = sx * (1.0 - 2.0 * board.X / length);
    box.Left = box.Right - 2.0 * sx * board.Length / length;
    box.Bottom = sy * (2.0 * board.Y / width - 1.0);
    box.Top = box.Bottom + 2.0 * sy * board.Width / width;
    const double middleX = box.Right + (box.Left - box.Right) / 2;
    const double middleY = box.Bottom + (box.Top - box.Bottom) / 2;
    const bool leaf = board.ChildCount == 0;
    // A leaf with neither cuts nor a preview shows its own width and length in blue; any other
    // leaf shows its usable sizes in black.
    const bool plainPart = leaf && board.CutCount == 0 && !HasPreview(board);
    const bool bigEnough = board.Width > kMinTextWidth && board.Length > kMinTextLength;
    if (leaf && board.CutCount == 0 && bigEnough && !board.Code.empty()) {
        Code(board.Code, box);
    }
    if (plainPart && bigEnough) {
        Number(board.Width, {box.Left + kEdgeOffset, middleY - kHalfNumber}, true, kBlue);
        Number(board.Length, {middleX - kHalfNumber, box.Top - kEdgeOffset}, false, kBlue);
    } else if (leaf && !plainPart && board.UsableWidth > kMinTextLength &&
               board.UsableLength > kMinTextLength) {
        Number(board.UsableWidth, {box.Left + kEdgeOffset, box.Bottom + kUsableWidthRise}, true,
               kBlack);
        Number(board.UsableLength, {box.Left + kEdgeOffset, box.Bottom + kUsableLengthRise}, false,
               kBlack);
    }
    Offsets at;
    const auto cuts = UsedCuts(board);
    for (std::size_t j = 0; j < cuts.size(); ++j) {
        const CutItem& cut = cuts[j];
        CutEntry(index, static_cast<int>(j), at, [&](Rgb colour, Offsets& offsets) {
            if (IsTrim(cut.Kind)) {
                // The trim keeps a green of 0.8 over the given colour's red and blue, in the
                // normal draw as well as the picked one.
                const Rgb trim{colour.R, 0.8f, colour.B};
                Trim(board, box, cut, offsets, trim, trim, length, width);
            } else if (cut.Kind == LengthCut || cut.Kind == WidthCut) {
                Cuts(board, box, cut, cut.Count, offsets, colour, box.Left, length, width);
            }
        });
    }
    Marks(box, index, currentBoard);
    const CutItem& preview = board.PreviewCut;
    if (!HasPreview(board)) {
        return;
    }
    stipple_ = kPreviewStipple;
    out_ = &picture_.Marks;
    if (IsTrim(preview.Kind)) {
        // On a board, a trim preview goes on from the offsets left by its cuts, unlike on the
        // sheet.
        Trim(board, box, preview, at, kCut, kCut, length, width);
    } else {
        Cuts(board, box, preview, 1, at, kCut, box.Left, length, width);
    }
    out_ = &picture_.Items;
    stipple_ = 0;
}

}  // namespace

PatternPicture DrawPattern(const PatternDrawing& drawing) {
    PatternPicture picture;
    const PatternModel* pattern = drawing.Pattern;
    if (pattern == nullptr || drawing.View == nullptr || !drawing.Fit.Usable() ||
        pattern->Boards.empty()) {
        return picture;
    }
    const PatternBoard& sheet = pattern->Boards.front();
    // The sheet's own size is tested with scales of 1, so a sheet of zero size draws nothing.
    if (!SheetFit{sheet.Length, sheet.Width, 1.0, 1.0}.Usable()) {
        return picture;
    }
    picture.Zoom = drawing.View->Zoom();
    Painter painter(drawing, picture);
    for (std::size_t i = 0; i < pattern->Boards.size(); ++i) {
        if (i == 0) {
            // Board 0 is drawn first as the sheet, so every later board is drawn over it.
            painter.Sheet(sheet, pattern->CurrentBoard);
        } else {
            painter.Board(pattern->Boards[i], static_cast<int>(i), pattern->CurrentBoard);
        }
    }
    picture.Crosshair = CrosshairLines(*drawing.View);
    return picture;
}

std::vector<DrawLine> CrosshairLines(const CanvasView& view) {
    const CanvasPoint at = view.MouseInDrawing();
    // The vertical line spans the full height from -1 to 1, and the horizontal one the full width
    // given by the view's aspect.
    return {DrawLine{{at.X, -1.0}, {at.X, 1.0}, kGreen, kCrosshairStipple},
            DrawLine{{-view.Aspect(), at.Y}, {view.Aspect(), at.Y}, kGreen, kCrosshairStipple}};
}

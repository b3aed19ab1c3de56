/*
 * Builds the lists of coloured shapes (quads, outlines, lines, loops and texts) that the machine
 * scene draws. These are the 3-D board stacks with the strip under the saw and its cut lines, the
 * upper panel's sheet with every board of the pattern, and the lower panel's diagram of the
 * current group with its codes and the load icon. Everything is read from a SceneSource (job,
 * progress, axes, loaded pattern) and the screen's SceneConstants, and no state is kept between
 * calls. CutWalk replays the finished cuts and the cut under way, shared by the 3-D strip and the
 * diagram; its subclasses decide how each line looks. Sizes come in mm and become scene metres
 * (divided by 1000) in 3-D, or are scaled into a panel of half size 1.
 */
#include "kerfpilot/cutting/sceneshapes.h"

#include <algorithm>
#include <optional>
#include <span>

#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "labelsmith/postekprinting.h"
#include "platform/text/numbers.h"

namespace {

constexpr SceneRgb kBoardTop{0.78f, 0.65f, 0.35f};
constexpr SceneRgb kBoardSide{0.68f, 0.55f, 0.5f};
constexpr SceneRgb kBoardEnd{0.78f, 0.65f, 0.5f};
constexpr SceneRgb kJoint{0.5f, 0.5f, 0.5f};
constexpr SceneRgb kCutLine{0.2f, 0.2f, 0.7f};
constexpr SceneRgb kCutInProgress{1.0f, 0.0f, 0.0f};
constexpr SceneRgb kOutline{0.1f, 0.8f, 0.0f};
constexpr SceneRgb kSheet{0.0f, 0.0f, 0.44f};
constexpr SceneRgb kAmber{0.775f, 0.647f, 0.1f};
constexpr SceneRgb kGreen{0.0f, 0.65f, 0.0f};
constexpr SceneRgb kWhite{1.0f, 1.0f, 1.0f};
constexpr SceneRgb kBlack{0.0f, 0.0f, 0.0f};
constexpr SceneRgb kDistanceText{0.7f, 0.7f, 1.0f};
constexpr SceneRgb kCutDoneLine{0.0f, 0.0f, 0.7f};
constexpr SceneRgb kCutInProgressText{0.8f, 0.0f, 0.8f};
constexpr SceneRgb kIconFront{1.0f, 0.75f, 0.6f};
constexpr SceneRgb kIconText{0.0f, 0.99f, 0.99f};

// The x of the stack centres, in scene metres.
constexpr double kStackCentreX = 1.65;
constexpr double kStripZ0 = 0.00001;
constexpr double kCutLineLift = 0.005;     // cut lines float above the strip's top
constexpr double kMinTrim = 0.001;         // mm; a smaller trim is no cut
constexpr double kSizeTextMinimum = 80.0;  // mm; narrower pieces get no size text
constexpr float kValueTextScaleX = 0.1f;
constexpr float kValueTextScaleY = 0.12f;
// The byte limit passed to ToPrinterText for each code.
constexpr std::size_t kMaxCodeBytes = 63;

// The returned reference points into shapes and only holds until the next shape is added, so
// callers set any extra fields at once.
SceneShape& AddShape(ShapeList& shapes, ShapeKind kind, SceneRgb colour, std::vector<Vec3> points) {
    SceneShape& shape = shapes.emplace_back();
    shape.Kind = kind;
    shape.Colour = colour;
    shape.Points = std::move(points);
    return shape;
}

void AddQuad(ShapeList& shapes, ShapeKind kind, SceneRgb colour, std::vector<Vec3> corners) {
    AddShape(shapes, kind, colour, std::move(corners));
}

// A rectangle about the origin of the panel.
void AddRect(ShapeList& shapes, ShapeKind kind, SceneRgb colour, double x1, double y1, double x2,
             double y2) {
    // Corners run (x1,y1), (x2,y1), (x2,y2), (x1,y2); callers pass hx, hy, -hx, -hy, which goes
    // counter-clockwise as seen from +z.
    AddQuad(shapes, kind, colour, {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}});
}

void AddLine(ShapeList& shapes, SceneRgb colour, const Vec3& from, const Vec3& to,
             float width = 1.0f) {
    AddShape(shapes, ShapeKind::Lines, colour, {from, to}).LineWidth = width;
}

void AddText(ShapeList& shapes, SceneRgb colour, double x, double y, std::string text, float scaleX,
             float scaleY, bool turned = false, bool filled = false) {
    SceneShape& shape = AddShape(shapes, ShapeKind::Text, colour, {{x, y, 0}});
    shape.Text = std::move(text);
    shape.ScaleX = scaleX;
    shape.ScaleY = scaleY;
    shape.Turned = turned;
    shape.Filled = filled;
}

void AddValueText(ShapeList& shapes, SceneRgb colour, double x, double y, double value) {
    // One decimal, left-aligned: 600 gives "600.0".
    AddText(shapes, colour, x, y, text::FormatC("%-.1f", value), kValueTextScaleX,
            kValueTextScaleY);
}

// The texts of a rectangle's length along its top edge and its width up its left edge.
void AddSizeTexts(ShapeList& shapes, const SceneTextStyle& style, double hx, double hy,
                  double length, double width) {
    // The length is written just above the top edge near the middle, the width turned and left of
    // the left edge.
    AddText(shapes, style.Colour, -0.1, hy + 0.02, text::FormatC("%-.1f", length), style.ScaleX,
            style.ScaleY);
    AddText(shapes, style.Colour, -hx - 0.04, -0.1, text::FormatC("%-.1f", width), style.ScaleX,
            style.ScaleY, true);
}

// A box of count sheets spanning x, y from -width to 0, z from z0 to count * thickness + z1
// (metres), its faces counter-clockwise from outside and a loop at every joint.
void AddSheetBox(ShapeList& shapes, const Vec3& offset, double xMin, double xMax, double width,
                 int count, double thickness, double z0, double z1) {
    // The box's front lies at offset.Y - width and its back at offset.Y; z0 and z1 are the
    // screen's small z offsets.
    const Vec3 min = offset + Vec3{xMin, -width, z0};
    const Vec3 max = offset + Vec3{xMax, 0.0, count * thickness + z1};
    const auto faces = BoxFaces(min, max);
    // Top and bottom take the board top colour, back and front the side colour, right and left the
    // end colour.
    for (int i : {kBoxTop, kBoxBottom, kBoxBack, kBoxFront, kBoxRight, kBoxLeft}) {
        const SceneRgb colour = i == kBoxTop || i == kBoxBottom   ? kBoardTop
                                : i == kBoxBack || i == kBoxFront ? kBoardSide
                                                                  : kBoardEnd;
        const auto& c = faces[i].Corners;
        AddQuad(shapes, ShapeKind::Quad, colour, {c[0], c[1], c[2], c[3]});
    }
    // One loop between each pair of sheets: 3 sheets 0.018 m thick with z1 0 give loops at 0.018
    // and 0.036 above offset.Z.
    for (int k = 1; k < count; ++k) {
        const double z = offset.Z + k * thickness + z1;
        AddShape(shapes, ShapeKind::LineLoop, kJoint,
                 {{min.X, min.Y, z}, {max.X, min.Y, z}, {max.X, max.Y, z}, {min.X, max.Y, z}});
    }
}

std::span<const CutItem> MainCuts(const CuttingGroup& group) {
    // The count is clamped to 0..kMaxCutEntries, so a negative count gives no cuts and a larger
    // one stops at the last entry.
    return std::span(group.mainCuts).first(std::clamp(group.mainCutCount, 0, kMaxCutEntries));
}

std::span<const CutItem> SideCuts(const CuttingGroup& group) {
    return std::span(group.sideCuts).first(std::clamp(group.sideCutCount, 0, kMaxCutEntries));
}

bool HasSideCuts(const CuttingGroup& group) {
    return group.combination == kSideCutsWidthBoard || group.combination == kSideCutsLengthBoard;
}

// The group the run stands at, when the job has it.
const CuttingGroup* CurrentGroup(const SceneSource& source) {
    // Null when the job has no group at that index; every caller checks.
    return source.Job().GroupAt(source.Progress().currentGroup);
}

bool SawReturning(const CutProgress& progress) {
    return (progress.motion & CutProgress::kSawReturning) != 0;
}

// Where the finished cuts and the cut in progress of a strip lie. Both drawings walk the same
// cuts; they differ in how they show a line.
class CutWalk {
public:
    virtual ~CutWalk() = default;

    void Walk(const CuttingGroup& group, const CutProgress& progress) {
        // Trims of kMinTrim or less are not drawn. Once the main cuts have begun (itemIndex >= 0)
        // the trim is finished; before that it is the cut in progress only when cutDone is set.
        if (group.trim > kMinTrim) {
            if (progress.itemIndex >= 0) {
                Finished(group.trim, false);
            } else if (progress.cutDone != 0) {
                Current(group.trim, false);
            }
        }
        const auto cuts = MainCuts(group);
        // Every cut item before itemIndex is finished, all its repeats included; an itemIndex past
        // the list finishes them all.
        const int finished = std::min<int>(static_cast<int>(cuts.size()), progress.itemIndex);
        for (int i = 0; i < finished; ++i) {
            for (int r = 0; r < cuts[i].Count; ++r) {
                Finished(cuts[i].Distance, true);
            }
        }
        // No cut is in progress before the main cuts or after the last one.
        if (progress.itemIndex < 0 || progress.itemIndex >= std::ssize(cuts)) {
            return;
        }
        const CutItem& cut = cuts[progress.itemIndex];
        // In the current item, repeats before repeatIndex are finished and the one at repeatIndex
        // is current only when cutDone is set: Count 4, repeatIndex 2 and cutDone set give two
        // finished lines, one current and none for the last.
        for (int r = 0; r < cut.Count && r <= progress.repeatIndex; ++r) {
            if (r < progress.repeatIndex) {
                Finished(cut.Distance, true);
            } else if (progress.cutDone != 0) {
                Current(cut.Distance, true);
            }
        }
    }

protected:
    // A cut at distance mm from the last one, or at the trim from the edge when not relative.
    virtual void Finished(double distance, bool relative) = 0;
    // The cut of the current stroke: the saw may still be on its way back.
    virtual void Current(double distance, bool relative) = 0;
};

// The strip's cut lines in 3-D: blue when made, red from the saw onwards while it returns.
class StripCutLines : public CutWalk {
public:
    StripCutLines(ShapeList& shapes, const CutProgress& progress, double sawX, double xMin,
                  double xMax, double feed, double z)
        : shapes_(shapes),
          progress_(progress),
          sawX_(sawX),
          xMin_(xMin),
          xMax_(xMax),
          feed_(feed),
          z_(z) {}

protected:
    // s_ is the cut's distance in metres, and the line lies that far from the strip's far-y edge,
    // across the strip's full x extent.
    void Finished(double distance, bool relative) override {
        s_ = Advance(distance, relative);
        AddLine(shapes_, kCutLine, {xMin_, s_ - feed_, z_}, {xMax_, s_ - feed_, z_});
    }

    // While the saw is not returning, the cut under way is drawn as made.
    void Current(double distance, bool relative) override {
        if (!SawReturning(progress_)) {
            Finished(distance, relative);
            return;
        }
        // Behind the saw the cut is not made yet.
        if (xMax_ < sawX_) {
            return;
        }
        s_ = Advance(distance, relative);
        // Red covers only the part from the saw to the strip's end, the part the saw has already
        // passed.
        AddLine(shapes_, kCutInProgress, {std::max(xMin_, sawX_), s_ - feed_, z_},
                {xMax_, s_ - feed_, z_});
    }

private:
    double Advance(double distance, bool relative) const {
        // The trim is measured from the strip's edge, every other cut from the previous one; mm
        // become metres.
        return (relative ? s_ : 0.0) + distance / 1000;
    }

    ShapeList& shapes_;
    const CutProgress& progress_;
    double sawX_, xMin_, xMax_, feed_, z_;
    double s_ = 0.0;
};

// The same cuts across the whole strip of the diagram; each is followed by the kerf.
class DiagramCutLines : public CutWalk {
public:
    DiagramCutLines(ShapeList& shapes, const CutProgress& progress, double hx, double hy,
                    double feed, double kerf)
        : shapes_(shapes), progress_(progress), hx_(hx), hy_(hy), feed_(feed), kerf_(kerf) {}

protected:
    void Finished(double distance, bool relative) override {
        Line(distance, relative, kCutDoneLine);
    }

    void Current(double distance, bool relative) override {
        if (!SawReturning(progress_)) {
            Finished(distance, relative);
            return;
        }
        const double y = Line(distance, relative, kCutInProgress);
        // The trim is named whatever its size, a cut only when its text fits.
        if (!relative || distance > kSizeTextMinimum) {
            AddValueText(shapes_, kCutInProgressText, hx_ + 0.01, y - 0.07, distance);
        }
    }

private:
    double Line(double distance, bool relative, SceneRgb colour) {
        // s_ runs in mm from the strip's edge, and y maps 0..feed onto -hy..hy: with feed 1000, hy
        // 0.8 and s_ 250, y is -0.4.
        s_ = relative ? s_ + distance : distance;
        const double y = 2 * hy_ * s_ / feed_ - hy_;
        AddLine(shapes_, colour, {-hx_, y, 0}, {hx_, y, 0});
        // After each cut the kerf is added so that the next distance starts past the saw's width;
        // the trim adds none.
        if (relative) {
            s_ += kerf_;
        }
        return y;
    }

    ShapeList& shapes_;
    const CutProgress& progress_;
    double hx_, hy_, feed_, kerf_;
    double s_ = 0.0;
};

// Half extents of a rectangle fitted into the square of half-size 1.
struct HalfExtents {
    double X, Y;
};

HalfExtents FitToPanel(double alongX, double alongY) {
    // A 2440 by 1220 rectangle gives 1.0 by 0.5; a square gives 1 by 1.
    return alongX > alongY ? HalfExtents{1.0, alongY / alongX} : HalfExtents{alongX / alongY, 1.0};
}

// The current strip's board, and the boards cut off before it; the others stay unfilled.
std::optional<SceneRgb> BoardFill(const SceneConstants& constants, const CutProgress& progress,
                                  const PatternBoard& board, int index) {
    const int current = progress.groupBoard;
    if (index == current) {
        // Only on screens with CurrentBoardGreenWhenEmpty does the current board turn green, once
        // no workpiece boards are left.
        const bool empty = constants.CurrentBoardGreenWhenEmpty && progress.workpieceBoards <= 0;
        return empty ? kGreen : kAmber;
    }
    // A board with no children whose parent comes before the current board is green when it comes
    // before the current board itself, or when it has no cuts.
    const bool cutFromEarlier =
        board.ChildCount == 0 && board.Parent >= 0 && board.Parent < current;
    if (cutFromEarlier && (index < current || board.CutCount == 0)) {
        return kGreen;
    }
    return std::nullopt;
}

// Both edges of the kerf of every cut of the board, in white.
void AddBoardCutLines(ShapeList& shapes, const PatternBoard& board, double x1, double y1, double x2,
                      double y2, double sx, double sy, double kerf) {
    double u = 0.0;  // along the length, from x1 leftwards
    double v = 0.0;  // along the width, from y1 upwards
    for (const CutItem& cut : UsedCuts(board)) {
        // Only kinds from LengthCut to WidthTrim are drawn.
        if (cut.Kind < LengthCut || cut.Kind > WidthTrim) {
            continue;
        }
        const bool alongLength = IsLengthDirection(cut.Kind);
        // offset refers to u or v, so a lengthwise cut advances only u and a widthwise one only v.
        double& offset = alongLength ? u : v;
        const auto line = [&] {
            if (alongLength) {
                const double x = x1 - sx * u;
                AddLine(shapes, kWhite, {x, y1, 0}, {x, y2, 0});
            } else {
                const double y = y1 + sy * v;
                AddLine(shapes, kWhite, {x2, y, 0}, {x1, y, 0});
            }
        };
        // A trim is drawn once whatever its Count.
        const int repeats = IsTrim(cut.Kind) ? 1 : cut.Count;
        for (int r = 0; r < repeats; ++r) {
            // A trim's distance includes one kerf: a trim of 10 with kerf 4 puts the edges at 6
            // and 10, while a cut of 500 puts them at u + 500 and u + 504.
            offset += IsTrim(cut.Kind) ? cut.Distance - kerf : cut.Distance;
            line();
            offset += kerf;
            line();
        }
    }
}

// The codes of one row of the diagram: a cell between each pair of side cuts, counted from the
// end the side cuts are measured from, then the last cell up to the other end.
void AddRowCodes(ShapeList& shapes, const CuttingGroup& group,
                 const std::vector<std::string>& codes, int rows, int row, double hx, double kerf,
                 double yMid) {
    const int n = static_cast<int>(codes.size());
    const auto addCode = [&](int index, double x) {
        AddText(shapes, kBlack, x, yMid, codes[index], kValueTextScaleX, kValueTextScaleY);
    };
    // Without side cuts a row holds one code, centred.
    if (group.combination == kNoSideCuts) {
        if (row < n) {
            addCode(row, 0.0);
        }
        return;
    }
    const double side = group.combination == kSideCutsWidthBoard ? 1.0 : -1.0;
    double x = side * hx;
    double u = 0.0;
    int column = 0;
    for (const CutItem& cut : SideCuts(group)) {
        if (cut.Kind != LengthCut && cut.Kind != WidthCut) {
            continue;
        }
        // Codes are laid out column by column: with 3 rows, row 1 of column 2 takes code 7. The
        // loop stops once the index reaches the number of codes.
        for (int r = 0; r < cut.Count && column * rows + row < n; ++r) {
            u += cut.Distance;
            // u in mm from the measuring end maps onto the panel, from side * hx at 0 to -side *
            // hx at the cut length.
            const double next = side * (1 - 2 * u / group.cutLength) * hx;
            // Each code sits midway between the previous side cut and this one.
            addCode(column * rows + row, (x + next) / 2);
            x = next;
            u += kerf;
            ++column;
        }
    }
    if (column * rows + row < n) {
        // The last cell runs from the last side cut to the other end, and its code sits at its
        // middle.
        addCode(column * rows + row, (x - side * hx) / 2);
    }
}

void AddDiagramSideCuts(ShapeList& shapes, const CuttingGroup& group, double hx, double hy,
                        double kerf) {
    // Measured from the right end for a width board, from the left for a length board.
    const double side = group.combination == kSideCutsWidthBoard ? 1.0 : -1.0;
    double s = 0.0;
    for (const CutItem& cut : SideCuts(group)) {
        if (cut.Kind != LengthCut && cut.Kind != WidthCut) {
            continue;
        }
        for (int r = 0; r < cut.Count; ++r) {
            s += cut.Distance;
            // The same mapping as the row codes, so lines and codes line up.
            const double x = side * (1 - 2 * s / group.cutLength) * hx;
            // At or past the strip's far end.
            if (side * x <= -hx) {
                // The break ends only this item's repeats; later items are still walked.
                break;
            }
            AddLine(shapes, kCutDoneLine, {x, hy, 0}, {x, -hy, 0});
            s += kerf;
        }
    }
}

}  // namespace

const std::array<double, kAxisSlotCount>& DrawnPositions(const SceneConstants& constants,
                                                         const AxisSlots& axes) {
    // One screen draws the targets, the other the current positions, chosen by the screen's
    // constants.
    return constants.DrawsTargetPositions ? axes.Target : axes.Current;
}

void DrawBoardStack(ShapeList& shapes, const SceneConstants& constants, const Vec3& offset,
                    int count, double length, double width, double thickness) {
    // An empty stack draws nothing.
    if (count <= 0) {
        return;
    }
    // mm become metres, and the stack is centred on kStackCentreX.
    const double l = length / 1000;
    AddSheetBox(shapes, offset, kStackCentreX - l / 2, kStackCentreX + l / 2, width / 1000, count,
                thickness / 1000, constants.StackZ0, constants.StackZ1);
}

void DrawWorkpiece(ShapeList& shapes, const SceneConstants& constants, const SceneSource& source,
                   const Vec3& offset, int count) {
    const CuttingGroup* group = CurrentGroup(source);
    if (count <= 0 || source.Job().ready == 0 || group == nullptr) {
        return;
    }
    const CutProgress& progress = source.Progress();
    const double a = group->feedLength / 1000;
    const double b = group->cutLength / 1000;
    const double t = group->thickness / 1000;
    // Before the first load, screens that centre the strip put it at kStackCentreX; otherwise it
    // spans x from 0 to its length, so a 2.44 m strip has its centre at 1.22.
    const double xc =
        constants.CentresStripBeforeLoad && progress.firstLoad == 0 ? kStackCentreX : b / 2;
    AddSheetBox(shapes, offset, xc - b / 2, xc + b / 2, a, count, t, kStripZ0, 0.0);

    // The lines are laid out on the strip's own frame, then moved with it.
    const double top = count * t + kCutLineLift;
    // The saw's x is moved into the strip's frame, where the lines are laid out.
    const double sawX = DrawnPositions(constants, source.Axes())[SawCarriage] - offset.X;
    ShapeList lines;
    // The lines go into their own list so that all of them can be shifted by offset below.
    StripCutLines(lines, progress, sawX, xc - b / 2, xc + b / 2, a, top).Walk(*group, progress);
    if (HasSideCuts(*group)) {
        double u = 0.0;
        const auto cuts = SideCuts(*group);
        for (std::size_t j = 0; j < cuts.size(); ++j) {
            // The first side item is skipped when its kind is LengthTrim or later.
            if (j == 0 && cuts[j].Kind >= LengthTrim) {
                continue;
            }
            for (int r = 0; r < cuts[j].Count; ++r) {
                u += cuts[j].Distance / 1000;
                const double x =
                    group->combination == kSideCutsWidthBoard ? xc + b / 2 - u : xc - b / 2 + u;
                AddLine(lines, kCutLine, {x, 0.0, top}, {x, -a, top});
            }
        }
    }
    for (SceneShape& line : lines) {
        for (Vec3& p : line.Points) {
            p = p + offset;
        }
        shapes.push_back(std::move(line));
    }
}

ShapeList SceneBoards(const SceneConstants& constants, const SceneSource& source) {
    const CutProgress& p = source.Progress();
    const AxisSlots& axes = source.Axes();
    const auto& at = DrawnPositions(constants, axes);
    // Screens with LiftStackAtStart keep the lift stack at its start y whatever the axes say.
    const double liftY = constants.LiftStackAtStart ? axes.Start[LiftStackY] : at[LiftStackY];
    ShapeList shapes;
    const auto stack = [&](const Vec3& offset, int count) {
        DrawBoardStack(shapes, constants, offset, count, p.boardLength, p.boardWidth,
                       p.boardThickness);
    };
    // The pushed stack sits on the floor, and the lift stack rides at the lift table's height.
    stack({0, at[PushedStack], 0}, p.pushedBoards);
    stack({0, liftY, at[LiftTable]}, p.liftBoards);
    const Vec3 table{0, at[TableStack], 0};
    // With DrawsTableStack the table's sheets and the workpiece are drawn as two stacks; otherwise
    // the workpiece alone stands for the table's sheets.
    if (constants.DrawsTableStack) {
        stack(table, p.tableBoards);
        DrawWorkpiece(shapes, constants, source, table, p.workpieceBoards);
    } else {
        DrawWorkpiece(shapes, constants, source, table, p.tableBoards);
    }
    return shapes;
}

void DrawBoardOutline(ShapeList& shapes, const SceneConstants& constants,
                      const SceneSource& source) {
    const PatternModel* pattern = source.LoadedPattern();
    if (pattern == nullptr || pattern->SheetLength <= 0 || pattern->SheetWidth <= 0) {
        return;
    }
    const double sl = pattern->SheetLength;
    const double sw = pattern->SheetWidth;
    const auto [hx, hy] = FitToPanel(sl, sw);
    // The outline lies 0.002 outside the sheet, so that it is not hidden by the sheet's fill.
    AddRect(shapes, ShapeKind::QuadOutline, kOutline, hx + 0.002, hy + 0.002, -hx - 0.002,
            -hy - 0.002);
    AddSizeTexts(shapes, constants.SheetSizeText, hx, hy, sl, sw);
    AddRect(shapes, ShapeKind::Quad, kSheet, hx, hy, -hx, -hy);

    // mm to panel units for each axis.
    const double sx = 2 * hx / sl;
    const double sy = 2 * hy / sw;
    for (int i = 0; i < std::ssize(pattern->Boards); ++i) {
        const PatternBoard& board = pattern->Boards[i];
        // X runs from the right edge leftwards, Y from the bottom upwards.
        const double x1 = hx - sx * board.X;
        const double y1 = -hy + sy * board.Y;
        // A board with X 0 has its x1 at the panel's right edge and extends leftwards.
        const double x2 = x1 - sx * board.Length;
        const double y2 = y1 + sy * board.Width;
        if (const auto fill = BoardFill(constants, source.Progress(), board, i)) {
            AddRect(shapes, ShapeKind::Quad, *fill, x1, y1, x2, y2);
        }
        // Cut lines are drawn for every board, filled or not.
        AddBoardCutLines(shapes, board, x1, y1, x2, y2, sx, sy, pattern->Kerf);
    }
}

void DrawGroupDiagram(ShapeList& shapes, const SceneConstants& constants,
                      const SceneSource& source) {
    const CuttingJob& job = source.Job();
    const CuttingGroup* group = CurrentGroup(source);
    const PatternModel* pattern = source.LoadedPattern();
    if (group == nullptr || pattern == nullptr ||
        (constants.DiagramNeedsReadyJob && job.ready == 0)) {
        return;
    }
    const int groupIndex = source.Progress().currentGroup;
    const double lf = group->feedLength;
    const double lc = group->cutLength;
    // A group of no length, or one without a code text, draws nothing.
    if (lf <= 0 || lc <= 0 || groupIndex >= std::ssize(job.codeTexts)) {
        return;
    }
    const double kerf = pattern->Kerf;
    // The cut length runs along x and the feed length along y.
    const auto [hx, hy] = FitToPanel(lc, lf);
    // hy by value: clang 14, which builds the fuzz targets, cannot capture a structured binding.
    const auto yAt = [&, hy = hy](double s) { return 2 * hy * s / lf - hy; };

    // The outline reaches 0.001 past the left edge.
    AddQuad(shapes, ShapeKind::QuadOutline, kOutline,
            {{hx, hy, 0}, {hx, -hy, 0}, {-hx - 0.001, -hy, 0}, {-hx - 0.001, hy, 0}});
    AddRect(shapes, ShapeKind::Quad, kBoardTop, hx, hy, -hx, -hy);
    AddSizeTexts(shapes, constants.StripSizeText, hx, hy, lc, lf);

    // The first main cut is measured from the trim line.
    double s = group->trim;
    double y = yAt(s);
    if (group->trim > kMinTrim) {
        AddLine(shapes, kWhite, {-hx, y, 0}, {hx, y, 0});
        AddValueText(shapes, kDistanceText, hx + 0.01, y - 0.07, group->trim);
    }

    const std::vector<std::string> codes =
        GroupCodes(job.codeTexts[groupIndex], source.FirstOutFirstCut());
    const auto cuts = MainCuts(*group);
    // One more row than there are cut repeats.
    int rows = 1;
    for (const CutItem& cut : cuts) {
        rows += cut.Count;
    }
    int row = 0;
    for (const CutItem& cut : cuts) {
        for (int r = 0; r < cut.Count; ++r) {
            const double previousY = y;
            s += cut.Distance;
            y = yAt(s);
            AddLine(shapes, kWhite, {-hx, y, 0}, {hx, y, 0});
            // The kerf is added after each cut, as in DiagramCutLines.
            s += kerf;
            if (cut.Distance > kSizeTextMinimum) {
                AddValueText(shapes, kDistanceText, hx + 0.01, y - 0.07, cut.Distance);
            }
            // This row's codes sit midway between the previous line and this one.
            AddRowCodes(shapes, *group, codes, rows, row, hx, kerf, (y + previousY) / 2);
            ++row;
        }
    }

    // The progress lines are drawn after the white lines, over them.
    DiagramCutLines(shapes, source.Progress(), hx, hy, lf, kerf).Walk(*group, source.Progress());
    if (HasSideCuts(*group)) {
        AddDiagramSideCuts(shapes, *group, hx, hy, kerf);
    }
}

void DrawLoadIcon(ShapeList& shapes, const SceneSource& source) {
    const int n = source.Progress().boardsPerPush;
    // The icon shows only during a download with at least one board per push.
    if (!source.DownloadActive() || n <= 0) {
        return;
    }
    constexpr double h = 0.18;
    const Vec3 at{-1.7, -0.9, 0};
    const auto p = [&](double x, double y) { return at + Vec3{x, y, 0}; };
    // The icon grows with the board count: 3 boards give a top at 0.34.
    const double top = n * h - 0.2;
    const std::vector<Vec3> front{p(0.3, top), p(-0.5, top), p(-0.5, -0.2), p(0.3, -0.2)};
    AddQuad(shapes, ShapeKind::Quad, kIconFront, front);
    AddQuad(shapes, ShapeKind::Quad, kBoardTop,
            {p(0.3, top), p(-0.5, top), p(-0.3, top + h), p(0.5, top + h)});
    AddQuad(shapes, ShapeKind::Quad, kIconFront,
            {p(0.3, top), p(0.3, -0.2), p(0.5, h - 0.2), p(0.5, top + h)});
    // One front edge and one slanted side edge per board.
    for (int i = 0; i < n; ++i) {
        const double y = i * h - 0.2;
        AddLine(shapes, kBlack, p(0.3, y), p(-0.5, y), 2.0f);
        AddLine(shapes, kBlack, p(0.3, y), p(0.5, y + h), 2.0f);
    }
    AddShape(shapes, ShapeKind::QuadOutline, kBlack, front).LineWidth = 2.0f;
    // The count is written in the top board's band.
    const Vec3 textAt = p(-0.2, (n - 1) * h + h / 2);
    AddText(shapes, kIconText, textAt.X, textAt.Y, text::FormatC("%d", n), 0.5f, 0.5f, false, true);
}

ShapeList UpperPanelShapes(const SceneConstants& constants, const SceneSource& source) {
    ShapeList shapes;
    // DrawBoardOutline checks the pattern again, with its sheet size.
    if (source.LoadedPattern() != nullptr) {
        DrawBoardOutline(shapes, constants, source);
    }
    return shapes;
}

ShapeList LowerPanelShapes(const SceneConstants& constants, const SceneSource& source) {
    ShapeList shapes;
    if (source.LoadedPattern() != nullptr) {
        DrawGroupDiagram(shapes, constants, source);
        // The load icon is drawn only on screens with ShowsLoadIcon.
        if (constants.ShowsLoadIcon) {
            DrawLoadIcon(shapes, source);
        }
    }
    return shapes;
}

std::vector<std::string> GroupCodes(const std::string& codeText, bool firstOutFirstCut) {
    // Codes follow the first colon; without a colon the whole text is codes.
    const std::size_t colon = codeText.find(':');
    const std::string_view rest =
        std::string_view(codeText).substr(colon == std::string::npos ? 0 : colon + 1);
    std::vector<std::string> codes;
    std::size_t start = 0;
    // A missing space gives end = rest.size(), and the loop ends after that piece. Empty pieces
    // from repeated spaces are skipped, so "G: A B  C" gives A, B, C.
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(' ', start), rest.size());
        if (end > start) {
            std::string code = ToPrinterText(rest.substr(start, end - start), kMaxCodeBytes);
            // Inserting at the front reverses the order: the same text gives C, B, A when
            // firstOutFirstCut is set.
            codes.insert(firstOutFirstCut ? codes.begin() : codes.end(), std::move(code));
        }
        start = end + 1;
    }
    return codes;
}

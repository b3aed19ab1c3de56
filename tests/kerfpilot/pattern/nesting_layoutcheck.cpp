/*
 * Checks a nested sheet's boards for a consistent cut tree and drives a job through every layout
 * it produces. SheetChecker first links each board to its parent, which must stand before it, and
 * stops there if a link is bad. It then checks each board's place and replays its cut entries
 * against its children, and finally checks the spacing between parts. Faults come back as text and
 * are capped at 20. NestEverything resets and runs the job until all boards are placed or a run
 * gives another result, checking every layout and tallying parts by size in tenths, each weighted
 * by the layout's repeat count.
 */
#include "tests/kerfpilot/pattern/nesting_layoutcheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

// The tolerance used in every position comparison below.
constexpr double kEps = 1e-6;  // mm; layouts built from whole tenths meet exactly
// Caps the fault list so that one broken layout cannot flood the output.
constexpr std::size_t kMaxFaults = 20;
// Caps the layouts NestEverything runs before it reports that the runs never end.
constexpr int kMaxLayouts = 100000;

struct Span {
    double Start;
    double End;
};

// A board's span along X (alongX) or Y.
Span SpanOf(const PatternBoard& board, bool alongX) {
    // Along X a board spans its Length, along Y its Width.
    return alongX ? Span{board.X, board.X + board.Length} : Span{board.Y, board.Y + board.Width};
}

bool Near(double a, double b) {
    return std::fabs(a - b) < kEps;
}

bool Contains(const PatternBoard& outer, const PatternBoard& inner) {
    for (bool alongX : {true, false}) {
        const Span o = SpanOf(outer, alongX);
        const Span i = SpanOf(inner, alongX);
        // This also rejects an inner board whose span ends before it starts, that is, one with a
        // negative size.
        if (i.Start < o.Start - kEps || i.End > o.End + kEps || i.End < i.Start)
            return false;
    }
    return true;
}

// The gap between two boards along the axis where they lie apart most.
double Gap(const PatternBoard& a, const PatternBoard& b) {
    // The gap starts at minus infinity so the first axis always replaces it. The gap is positive
    // when the boards lie apart on some axis and negative only when they overlap on both. Example:
    // X spans 0–100 and 104.8–200 with equal Y spans give 4.8.
    double gap = -std::numeric_limits<double>::infinity();
    for (bool alongX : {true, false}) {
        const Span sa = SpanOf(a, alongX);
        const Span sb = SpanOf(b, alongX);
        gap = std::max(gap, std::max(sb.Start - sa.End, sa.Start - sb.End));
    }
    return gap;
}

bool IsRemnant(const PatternBoard& board) {
    // A code beginning with '$' marks a remnant.
    return !board.Code.empty() && board.Code[0] == '$';
}

// Remnants and combined boards lie over their parent's free part or pieces; no cut makes them.
bool IsOverlay(const PatternBoard& board) {
    return IsRemnant(board) || board.CombineKind != 0;
}

bool IsPart(const PatternBoard& board) {
    // A part is a named leaf: no children, no cut entries, not combined, not a remnant.
    return board.ChildCount == 0 && board.CutCount == 0 && board.CombineKind == 0 &&
           !board.Code.empty() && !IsRemnant(board);
}

bool AlongX(std::int32_t kind) {
    // Kinds 0 and 2 lie along X and 1 and 3 along Y; CheckCuts treats kinds 2 and 3 as trims.
    return kind == 0 || kind == 2;
}

class SheetChecker {
public:
    // Keeps a reference to the boards, so the checker must not outlive them; CheckNestedSheet only
    // uses it as a temporary.
    SheetChecker(const std::vector<PatternBoard>& boards, double kerf)
        : boards_(boards), kerf_(kerf), children_(boards.size()) {}

    std::vector<std::string> Check() {
        if (boards_.empty()) {
            Fault(-1, "the layout has no boards");
            return faults_;
        }
        // A bad parent link ends the check, since the later steps index parents and children
        // through it.
        if (!CheckTree())
            return faults_;
        for (std::size_t i = 0; i < boards_.size(); ++i) {
            CheckPlace(static_cast<int>(i));
            if (boards_[i].CombineKind == 0 && boards_[i].CutCount > 0)
                CheckCuts(static_cast<int>(i));
        }
        CheckSpacing();
        return faults_;
    }

private:
    // Board -1 marks a fault of the whole layout, which gets no board prefix.
    void Fault(int board, const std::string& what) {
        if (faults_.size() >= kMaxFaults)
            return;
        std::ostringstream line;
        if (board >= 0)
            line << "board " << board << " (" << boards_[board].Code << "): ";
        line << what;
        faults_.push_back(line.str());
    }

    bool CheckTree() {
        const PatternBoard& sheet = boards_[0];
        // A sheet off the origin is reported, but the check goes on.
        if (sheet.Parent != -1 || sheet.X != 0.0 || sheet.Y != 0.0)
            Fault(0, "the sheet is not the root at (0, 0)");
        for (std::size_t i = 1; i < boards_.size(); ++i) {
            const int parent = boards_[i].Parent;
            // Requiring parent < i keeps the tree free of cycles and makes children_ hold every
            // board in index order.
            if (parent < 0 || parent >= static_cast<int>(i)) {
                Fault(static_cast<int>(i),
                      "parent " + std::to_string(parent) + " does not stand before it");
                return false;
            }
            children_[parent].push_back(static_cast<int>(i));
        }
        for (std::size_t i = 0; i < boards_.size(); ++i) {
            const PatternBoard& board = boards_[i];
            if (board.CutCount < 0 || board.CutCount > kMaxCutEntries)
                Fault(static_cast<int>(i), "cut count out of range");
            int cutChildren = 0;
            // Overlay children are not counted. A board with no children at all skips the
            // ChildCount comparison.
            for (int child : children_[i])
                cutChildren += IsOverlay(boards_[child]) ? 0 : 1;
            if (!children_[i].empty() && board.ChildCount != cutChildren)
                Fault(static_cast<int>(i), "child count " + std::to_string(board.ChildCount) +
                                               " but " + std::to_string(cutChildren) + " children");
        }
        return true;
    }

    void CheckPlace(int index) {
        const PatternBoard& board = boards_[index];
        if (!Contains(boards_[0], board))
            Fault(index, "lies outside the sheet");
        // index > 0 keeps the sheet from being looked up as its own parent; CheckTree has already
        // proved every Parent in range.
        if (index > 0 && !Contains(boards_[board.Parent], board))
            Fault(index, "lies outside its parent " + std::to_string(board.Parent));
        // A board may have children without cut entries only when its first child is a remnant.
        if (board.CombineKind == 0 && board.CutCount == 0 && !children_[index].empty() &&
            !IsRemnant(boards_[children_[index].front()]))
            Fault(index, "has children but no cut entries");
    }

    // Lays the cut entries out from the board's origin and matches every child to one piece, or
    // to the free part beyond the last one.
    void CheckCuts(int index) {
        const PatternBoard& board = boards_[index];
        // The first entry fixes the axis, and every later entry must run the same way.
        const bool alongX = AlongX(board.Cuts[0].Kind);
        const Span span = SpanOf(board, alongX);
        const Span across = SpanOf(board, !alongX);
        double next = span.Start;
        std::vector<Span> pieces;
        // Bounded by kMaxCutEntries as well, because an out-of-range CutCount is only reported and
        // does not stop the check.
        for (int e = 0; e < board.CutCount && e < kMaxCutEntries; ++e) {
            const CutItem& cut = board.Cuts[e];
            if (cut.Kind < 0 || cut.Kind > 3 || AlongX(cut.Kind) != alongX) {
                Fault(index, "entry " + std::to_string(e) + " runs the other way");
                return;
            }
            // A trim must be entry 0, with a count of 1 and a distance equal to the stored trim.
            // It moves the start forward without making a piece.
            if (cut.Kind >= 2) {
                const double trim = alongX ? board.LengthTrim : board.WidthTrim;
                if (e != 0 || cut.Count != 1 || !Near(trim, cut.Distance))
                    Fault(index, "trim entry " + std::to_string(e) + " is not a single first trim");
                next += cut.Distance;
                continue;
            }
            if (cut.Count < 1 || cut.Distance <= 0.0)
                Fault(index, "entry " + std::to_string(e) + " cuts nothing");
            for (int c = 0; c < cut.Count; ++c) {
                pieces.push_back({next, next + cut.Distance});
                // Each piece is followed by a kerf, so after the loop next is the end of the last
                // piece plus one kerf. Example: 800 with 2 × 397.6 gives pieces 0–397.6 and
                // 402.4–800, and next is 804.8.
                next += cut.Distance + kerf_;
            }
        }
        // Only the piece ends are measured against the board, so the final kerf may run past the
        // end.
        const double piecesEnd = pieces.empty() ? next : pieces.back().End;
        if (piecesEnd > span.End + kEps)
            Fault(index, "its cuts run past its end");
        const double usable = alongX ? board.UsableLength : board.UsableWidth;
        // Example: one 100 cut on an 800 board gives next = 104.8, so UsableLength must be 695.2.
        // A usable size of zero skips the comparison, so a kerf overrun is accepted.
        if (usable < 0.0 || (usable > kEps && !Near(span.End - usable, next)))
            Fault(index, "its free part does not start after its cuts");

        std::vector<bool> taken(pieces.size(), false);
        for (int child : children_[index]) {
            const PatternBoard& c = boards_[child];
            const Span own = SpanOf(c, alongX);
            const Span ownAcross = SpanOf(c, !alongX);
            if (!Near(ownAcross.Start, across.Start) || !Near(ownAcross.End, across.End)) {
                Fault(child, "does not span its parent across the cuts");
                continue;
            }
            if (c.CombineKind != 0) {
                CheckCombined(child, pieces, next, span.End);
                continue;
            }
            // A child that starts at or past the free start is a rest board or remnant and has no
            // piece to match.
            if (own.Start > next - kEps)
                continue;  // a rest board or remnant in the free part
            std::size_t p = 0;
            // A child claims the first piece whose start and end it matches; each piece may be
            // claimed once.
            while (p < pieces.size() &&
                   !(Near(own.Start, pieces[p].Start) && Near(own.End, pieces[p].End)))
                ++p;
            if (p == pieces.size())
                Fault(child, "is not freed by a cut of its parent");
            else if (taken[p])
                Fault(child, "shares its piece with another board");
            else
                taken[p] = true;
        }
    }

    // A combined board covers a run of whole pieces of its parent, the last of which may be the
    // rest board in its free part.
    void CheckCombined(int index, const std::vector<Span>& pieces, double freeStart,
                       double parentEnd) {
        const PatternBoard& board = boards_[index];
        // CombineKind 1 measures along X, any other kind along Y.
        const Span own = SpanOf(board, board.CombineKind == 1);
        const bool startsPiece = std::any_of(
            pieces.begin(), pieces.end(), [&](const Span& p) { return Near(p.Start, own.Start); });
        // The end may be the parent's end, which covers a rest board in the free part.
        const bool endsPiece = Near(own.End, parentEnd) ||
                               std::any_of(pieces.begin(), pieces.end(),
                                           [&](const Span& p) { return Near(p.End, own.End); });
        if (!(startsPiece || Near(own.Start, freeStart)) || !endsPiece)
            Fault(index, "does not cover whole pieces of its parent");
    }

    // Only pairs of parts must lie a full kerf apart. A remnant may touch a part (a gap of 0) but
    // not overlap it. Each pair is compared once, in quadratic time.
    void CheckSpacing() {
        std::vector<int> parts;
        std::vector<int> remnants;
        for (std::size_t i = 0; i < boards_.size(); ++i) {
            if (IsPart(boards_[i]))
                parts.push_back(static_cast<int>(i));
            else if (IsRemnant(boards_[i]))
                remnants.push_back(static_cast<int>(i));
        }
        for (std::size_t a = 0; a < parts.size(); ++a) {
            for (std::size_t b = a + 1; b < parts.size(); ++b) {
                if (Gap(boards_[parts[a]], boards_[parts[b]]) < kerf_ - kEps)
                    Fault(parts[a], "lies closer than a kerf to board " + std::to_string(parts[b]));
            }
            for (int remnant : remnants) {
                if (Gap(boards_[parts[a]], boards_[remnant]) < -kEps)
                    Fault(parts[a], "overlaps remnant " + std::to_string(remnant));
            }
        }
    }

    const std::vector<PatternBoard>& boards_;
    double kerf_;
    std::vector<std::vector<int>> children_;
    std::vector<std::string> faults_;
};

}  // namespace

PendingBoard MakePendingBoard(double length, double width, int quantity, const std::string& name) {
    PendingBoard board;
    // Goes through PendingBoard::Set, so name and quantity handling is the same as for boards
    // built elsewhere.
    board.Set(length, width, quantity, name);
    return board;
}

std::vector<std::string> CheckNestedSheet(const std::vector<PatternBoard>& boards, double kerf) {
    return SheetChecker(boards, kerf).Check();
}

PartSize SizeInTenths(double length, double width) {
    // Cut down: a part that spans its region may be a fraction of a tenth smaller than ordered.
    const auto tenths = [](double mm) { return static_cast<std::int64_t>(mm * 10.0 + 0.001); };
    return {tenths(length), tenths(width)};
}

NestingTally NestEverything(NestingJob& job, RunKind kind) {
    NestingTally tally;
    for (int layout = 0; layout < kMaxLayouts; ++layout) {
        const auto start = std::chrono::steady_clock::now();
        // Each layout starts from a reset job; only the reset and the run are timed.
        job.Reset();
        tally.LastResult = kind == RunKind::Opt ? job.RunOpt() : job.RunEopt();
        tally.NestingSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Any result other than these two ends the tally without checking that layout.
        if (tally.LastResult != RunResult::BoardsLeft && tally.LastResult != RunResult::AllPlaced)
            return tally;
        for (const std::string& fault : CheckNestedSheet(job.Boards, job.Kerf))
            tally.Faults.push_back("layout " + std::to_string(layout) + ": " + fault);
        if (job.BoardCount != static_cast<std::int32_t>(job.Boards.size()))
            tally.Faults.push_back("layout " + std::to_string(layout) + ": board count is off");
        for (const PatternBoard& board : job.Boards) {
            if (IsPart(board))
                tally.Parts[SizeInTenths(board.Length, board.Width)] += job.RepeatCount;
        }
        ++tally.Layouts;
        tally.Sheets += job.RepeatCount;
        // The area of each layout is weighted by its repeats, so dividing by Sheets gives the
        // average per sheet.
        tally.UtilisationSum += double{job.UsedArea} * job.RepeatCount;
        if (tally.LastResult == RunResult::AllPlaced)
            return tally;
    }
    // Reached only after kMaxLayouts layouts without AllPlaced.
    tally.Faults.push_back("the runs never end");
    return tally;
}

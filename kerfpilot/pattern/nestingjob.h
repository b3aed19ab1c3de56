#pragma once
// The guillotine nesting optimiser: the boards waiting to be cut, the sheet and saw settings of a
// run, and the board tree of the sheet being filled, in the same records as a pattern's boards so
// that a finished run can be copied into the open pattern.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/pattern/nestinggeometry.h"
#include "kerfpilot/pattern/patternboard.h"
#include "kerfpilot/pattern/pendingboard.h"
#include "kerfpilot/pattern/pendingindex.h"

// What a run did with the pending list.
enum class RunResult {
    NothingPending = 0,  // the list was empty; nothing was done
    BoardsLeft = 1,      // parts were placed and boards are left for further sheets
    AllPlaced = 2,       // no pending boards are left
    NothingPlaced = 3,   // boards are left and none of them could be placed
};

// The name the nesting gives a part or remnant of this size: "L600.0_W400.0".
std::string NestedSizeName(double length, double width);

// Which run a repeat count follows: OPT may have turned parts, EOPT never does.
enum class RunKind { Opt = 0, Eopt = 1 };

// Parts that a run took of one pending entry, over all the sheets of its layout.
struct TakenParts {
    double Length;
    double Width;
    std::int64_t Quantity;
};

class NestingJob {
public:
    explicit NestingJob(const DefaultSettings& defaults = StationDefaults());

    // Starts a sheet setting; a negative or non-numeric kerf or trim is refused (false) and
    // changes nothing. The pending list is kept.
    bool Init(double sheetLength, double sheetWidth, double kerf, double secondTrim, double trim);
    // One empty sheet for the next run; the pending list is kept.
    void Reset();
    void ResetPending();
    void ClearPending();
    int GetPendingCount() const { return static_cast<int>(Pending.size()) - usedUpCount_; }

    // A series of runs over one long list, as an import makes of a material's boards: until
    // EndSeries the entries used up may stay in Pending with quantity 0 and the lookups over the
    // list are kept from sheet to sheet, so that a sheet takes the same time however long the
    // list. In between, Pending is not to be read or changed: LastRunTaken says what each run
    // took.
    void BeginSeries();
    void EndSeries();
    const std::vector<TakenParts>& LastRunTaken() const { return taken_; }

    // 1 when added as a new entry, 0 when merged into an entry of the same name and size.
    int AddPending(PendingBoard board);
    // A board of a cutting list: merged by size (also turned unless keepGrain), else added under
    // a name made of its size. Always 1.
    int AddRemnant(PendingBoard board, bool keepGrain);
    // The boards of a cutting list at once, as AddRemnant would add them one after another to the
    // list in its order of falling area, in time linear in their number. For each board the index
    // in Pending of the entry that took it.
    std::vector<int> AddRemnants(const std::vector<PendingBoard>& boards, bool keepGrain);
    // 0 when the board fits the sheet less the trim as given, 1 when not.
    int CheckFitsSheet(const PendingBoard& board) const;
    // The same, also trying the board turned unless keepGrain.
    int CheckFitsSheetRotated(const PendingBoard& board, bool keepGrain) const;

    // mm by which sums of the same sizes may differ in floating point.
    static constexpr double kRoundingNoise = 1e-6;
    // Sizes saturate at 100 km, far beyond any sheet, so that the row arithmetic on tenths stays
    // within 64 bits for any repeat count.
    static constexpr double kGridLimit = 1e8;

    // Millimetres as whole tenths of a millimetre, truncated toward zero: the grid of every size
    // comparison of the optimiser. Inline, as the selectors ask it for every pending board.
    static std::int64_t ToGrid(double mm) {
        if (std::isnan(mm))
            return 0;
        return static_cast<std::int64_t>((std::clamp(mm, -kGridLimit, kGridLimit) + 0.0001) * 10.0);
    }
    // A size fits a room when it does on the grid and is not longer in fact: sizes finer than a
    // tenth would otherwise be cut up to a tenth past their board.
    static bool Fits(double size, double room) {
        return ToGrid(size) <= ToGrid(room) && size <= room + kRoundingNoise;
    }

    // Records a cut or trim on a board and takes its room from the free part; the board's new cut
    // count, or 0 when refused (the board is then unchanged).
    int AddCutToRegion(int region, double distance, int kind, int count);
    // Makes count parts of the given name as children of the region, in the row that the same
    // cut has just freed. Always 0.
    int InsertPieces(int region, double size, int kind, int count, const std::string& name);
    // After one board was inserted at index: later parent links at or behind it move on by one.
    int ShiftParentIndices(int index);

    // Places one row of a pending board into a region with placement code arrangetype (0..7) and
    // cuts it free. The board to fill next; -1 when nothing was placed; 0 for an index out of
    // range; regionIndex for an unknown code.
    int PlaceAndSplit(int pendingIndex, int regionIndex, int arrangetype);

    // Names every leaf by its size and turns each region's unused free part into a '$' remnant.
    void CollectRemnants();
    // Adds a combined board over each run of identical neighbouring strips. Always 0.
    int CombineStrips();
    // Takes as many further sheets of this layout as the pending quantities allow.
    void CountRepeats(RunKind kind);

    // One sheet's layout from the pending list; OPT may turn boards, EOPT never does.
    RunResult RunOpt();
    RunResult RunEopt();

    // The selectors: the pending index for the region and its placement code, or negative.
    int SelectPieceA(int region, int& arrangetype) const;
    int SelectPieceB(int region, int& arrangetype) const;
    int SelectPieceC(int region, int& arrangetype) const;
    int SelectPieceAE(int region, int& arrangetype) const;
    int SelectPieceBE(int region, int& arrangetype) const;
    int SelectPieceCE(int region, int& arrangetype) const;

    std::int32_t BoardCount = 0;
    double SheetLength;
    double SheetWidth;
    double UsableLength;
    double UsableWidth;
    double SheetArea;  // mm²; divisor of the utilisation
    double Trim = 20.0;
    double SecondTrim = 20.0;  // kept for the callers that set it; the optimiser does not read it
    float UsedArea = 0.0f;     // mm² of placed parts; after a run the utilisation as a fraction
    std::int32_t RepeatCount = 1;
    std::vector<PatternBoard> Boards;
    double Kerf;
    std::vector<PendingBoard> Pending;  // in order of falling area
    double MinRegion = 40.0;
    std::int32_t GroupLimit = 5;
    double StripLimit = 1500.0;
    std::array<double, 8> CombineSteps{53, 108, 108, 216, 232, 440, 540, 645};

private:
    // How a row of parts of a side below MinRegion ends.
    enum class NarrowEnd {
        None,     // every row is as long as fits
        Passes,   // the first row longer than the extent less MinRegion
        Reaches,  // the first row at least as long as the extent less MinRegion
    };
    // One row of a placement: the axis it runs along, the part's side along it and its depth.
    struct RowShape {
        Axis Row;
        double Side;
        double Depth;
    };
    static bool SideIsWidth(int arrangetype) {
        const int turn = arrangetype % 4;
        return turn == 0 || turn == 1;
    }
    static Axis RowAxisOf(int arrangetype) {
        const int turn = arrangetype % 4;
        return turn == 0 || turn == 3 ? Axis::Width : Axis::Length;
    }
    static RowShape ShapeOf(int arrangetype, const PendingBoard& board) {
        const bool sideIsWidth = SideIsWidth(arrangetype);
        return RowShape{
            .Row = RowAxisOf(arrangetype),
            .Side = sideIsWidth ? board.Width : board.Length,
            .Depth = sideIsWidth ? board.Length : board.Width,
        };
    }

    // Parts of the side that a row in the room (mm, less its trims) takes, at most quantity.
    int CountRow(double side, double room, std::int32_t quantity, NarrowEnd narrowEnd) const;
    int CountFitting(double side, double room, std::int32_t quantity) const;
    // Tenths that count parts of the side take with the kerfs between them.
    std::int64_t RowTenths(double side, std::int64_t count) const;
    double RowLength(double side, std::int64_t count) const {  // mm, kerfs between the parts
        const double parts = static_cast<double>(count);
        return parts * side + (parts - 1.0) * Kerf;
    }

    bool HasBoard(int index) const { return index >= 0 && index < std::ssize(Boards); }
    PatternBoard MakeRootBoard() const;
    // Where the pieces of the board's entries along the axis end, each with its kerf.
    double CutsEnd(const PatternBoard& board, Axis axis) const;
    void InsertInPendingOrder(PendingBoard board);
    // The lookups over Pending, made when first asked for; kept over a run, or a series.
    PendingIndex& Index() const;
    // Erases the used-up entries and drops the lookups, in a series only once the used-up
    // entries are a quarter of the list.
    void EndRun();
    // The first pending board that a room of that size may hold: the list falls in area, and
    // every board before it is larger than the room (with a fifth of a millimetre to spare for
    // the grid), so that no selector needs to look at them.
    int FirstPendingWithin(double length, double width) const;

    int PlaceStraightRow(int pendingIndex, int regionIndex, const RowShape& shape);
    int PlaceTwoStages(int pendingIndex, int regionIndex, const RowShape& shape);
    int PrepareRegion(int regionIndex, Axis firstAxis);
    int CutRowFirst(int cutBoard, const RowShape& shape, int count, int pendingIndex);
    int CutDepthFirst(int cutBoard, const RowShape& shape, int count, int pendingIndex);
    int CutStrip(int parent, Axis axis, double size);
    int InsertStrip(int parent, PatternBoard strip);
    bool TrimAndPlaceParts(int strip, const RowShape& shape, int count, int pendingIndex);
    bool PlaceParts(int board, Axis axis, double size, int count, int pendingIndex);
    void AbandonPlacement(int regionIndex, const PatternBoard& savedRegion, std::size_t savedSize);
    void TakePlaced(int pendingIndex, int count);
    bool UsedUp(int pendingIndex) const {
        return pendingIndex < std::ssize(usedUp_) && usedUp_[pendingIndex];
    }
    // After parts of the entry were taken in a run: the lookups see its quantity, and an entry
    // used up is marked.
    void NoteTaken(int pendingIndex);
    void EraseUsedUp();
    void RecordTaken(int pendingIndex, std::int64_t parts);
    int FirstLiveNamed(const std::string& code, bool turned);

    bool AddRemnantBoard(int region);
    std::vector<int> FindStripGroup(int first, Axis axis) const;
    std::size_t CountMembersPastThresholds(const std::vector<int>& group, Axis axis) const;
    void AddCombinedBoard(const std::vector<int>& group, Axis axis);

    RunResult Run(RunKind kind);
    void CountRepeatsInRun(RunKind kind);
    // A selector asked from outside a run sees the list as it is at the time.
    template <class Select>
    int SelectOutsideRun(Select select) const;
    int SelectStraightRow(int region, int& arrangetype, bool allowTurn) const;
    int SelectLongest(int region, int& arrangetype, bool allowTurn) const;
    int SelectSmallestRest(int region, int& arrangetype, bool allowTurn) const;

    // The smallest-rest search: a row of a placement code in a room (mm, less the trim), and the
    // best row found so far.
    struct RowRoom {
        int Code;
        double Row;    // along the row
        double Depth;  // across it
    };
    struct RestChoice {
        int Chosen = -1;
        std::int64_t Rest = 0;  // tenths
        int Code = 0;
        bool IsBeatenBy(std::int64_t rest, int pendingIndex) const {
            return Chosen < 0 || rest < Rest || (rest == Rest && pendingIndex < Chosen);
        }
    };
    // Lists this long and longer are searched by the number of parts in a row, up to this many.
    static constexpr int kFewForCountedSearch = 128;
    static constexpr int kMostCountedParts = 16;
    // Parts of the pending board in a row of the room; 0 when it does not fit.
    int CountInRow(int pendingIndex, const RowRoom& room) const;
    void Offer(int pendingIndex, int count, const RowRoom& room, RestChoice& best) const;
    void SeekSmallestRest(const RowRoom& room, RestChoice& best) const;
    void SeekRowsOf(int count, const SideOrder& order, int last, int lastOfMore,
                    const RowRoom& room, RestChoice& best) const;

    // The entries a run has used up, erased together when its sheet is done, or in a series
    // when they are a quarter of the list: an erase for each would move the rest of a long list
    // every time. Empty outside a run or series. The selectors never choose them.
    std::vector<bool> usedUp_;
    int usedUpCount_ = 0;
    bool inSeries_ = false;
    mutable std::optional<PendingIndex> index_;
    std::vector<TakenParts> taken_;
    std::vector<int> takenEntries_;  // the pending index of each of taken_
};

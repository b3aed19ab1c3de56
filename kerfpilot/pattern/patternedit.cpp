// Split, merge and line deletion on the board tree.

#include <algorithm>
#include <cmath>
#include <deque>

#include "kerfpilot/pattern/patternmodel.h"

namespace {

// Positions and sizes within this distance count as equal when merge members are measured, chained
// and turned into cut entries.
constexpr double kJoinTolerance = 0.001;

// One direction of the sheet, so that one routine serves length and width.
struct Axis {
    // These are pointers to members, so one routine can read and write X or Y, Length or Width
    // through board.*axis.Position and the like.
    double PatternBoard::*Position;
    double PatternBoard::*Size;
    double PatternBoard::*UsableSize;
    std::int32_t TrimKind;
};
constexpr Axis kLengthAxis{&PatternBoard::X, &PatternBoard::Length, &PatternBoard::UsableLength,
                           LengthTrim};
constexpr Axis kWidthAxis{&PatternBoard::Y, &PatternBoard::Width, &PatternBoard::UsableWidth,
                          WidthTrim};
// Decides by address, so an axis must be one of the two constants themselves: anything other than
// kLengthAxis yields kLengthAxis.
const Axis& OtherAxis(const Axis& axis) {
    return &axis == &kLengthAxis ? kWidthAxis : kLengthAxis;
}

// The boards a split makes at most: every piece of the entries and a remnant.
std::int64_t PiecesOf(const std::vector<CutItem>& entries) {
    // Each entry counts at least one piece, even with a count of zero or less, plus one for the
    // remnant. For example, entries with counts 3 and 0 give 1 + 3 + 1 = 5.
    std::int64_t pieces = 1;
    for (const CutItem& cut : entries)
        pieces += std::max(cut.Count, 1);
    return pieces;
}

std::string ChildCode(const std::string& parentCode, int n) {
    std::string code = kUnnamedBoardCode;
    PatternModel::MakeChildCode(parentCode, code, n);
    return code;
}

// The '$' before the child code marks the remnant. Its number is one past the last entry's index.
std::string RemnantCode(const std::string& parentCode, int entryCount) {
    return '$' + ChildCode(parentCode, entryCount);
}

// A piece of `source` along the axis: the source's extent across it, the given span along it.
PatternBoard MakePiece(const PatternBoard& source, const Axis& axis, std::string code,
                       double position, double size) {
    // Every other field keeps PatternBoard's defaults: Parent -1, no cut entries and CombineKind
    // 0. The usable size equals the size on both axes.
    const Axis& across = OtherAxis(axis);
    PatternBoard piece;
    piece.Code = std::move(code);
    piece.*axis.Position = position;
    piece.*axis.Size = piece.*axis.UsableSize = size;
    piece.*across.Position = source.*across.Position;
    piece.*across.Size = piece.*across.UsableSize = source.*across.Size;
    return piece;
}

// Cuts `source` along the entries: each entry's pieces, then the remnant, pushed to the front of
// the list; the pieces of entry 0 go to the back instead when firstToBack is set. A trim as
// entry 0 makes no piece.
void CutPieces(const PatternBoard& source, const std::vector<CutItem>& entries, const Axis& axis,
               bool firstToBack, const std::string& remnantCode, double kerf,
               std::deque<PatternBoard>& list) {
    // Pieces are laid from the source's start, each followed by one kerf, and a leading trim moves
    // the start by its width with no kerf. Example: X 0, Length 2440, kerf 4, entries trim 10 then
    // 2 × 600: pieces start at 10 and 614, and the remnant starts at 1218 with length 1222. The
    // remnant takes whatever is left, so it comes out zero or negative when the entries overrun
    // the board.
    double position = source.*axis.Position;
    for (std::size_t h = 0; h < entries.size(); ++h) {
        const CutItem& entry = entries[h];
        if (h == 0 && entry.Kind == axis.TrimKind) {
            position += entry.Distance;
            continue;
        }
        const std::string code = ChildCode(source.Code, static_cast<int>(h));
        // A count of zero or less adds no piece and no kerf.
        for (int i = 0; i < entry.Count; ++i) {
            PatternBoard piece = MakePiece(source, axis, code, position, entry.Distance);
            // Because push_front reverses the order, the finished list starts with the remnant,
            // followed by the last entry's pieces back to the first. With firstToBack, the pieces
            // of entry 0 instead stay at the back in cutting order.
            if (h == 0 && firstToBack)
                list.push_back(std::move(piece));
            else
                list.push_front(std::move(piece));
            position += entry.Distance + kerf;
        }
    }
    const double end = source.*axis.Position + source.*axis.Size;
    list.push_front(MakePiece(source, axis, remnantCode, position, end - position));
}

// The first pass of a combined split: sections for every entry (a trim too) and the rest.
std::vector<PatternBoard> CutSections(const PatternBoard& board,
                                      const std::vector<CutItem>& entries, const Axis& axis,
                                      const std::string& lastCode, double kerf) {
    // Unlike CutPieces, a leading trim becomes a section too, and the sections stay in cutting
    // order with the rest last under lastCode.
    std::vector<PatternBoard> sections;
    double position = board.*axis.Position;
    for (std::size_t h = 0; h < entries.size(); ++h) {
        const std::string code = ChildCode(board.Code, static_cast<int>(h));
        for (int i = 0; i < entries[h].Count; ++i) {
            sections.push_back(MakePiece(board, axis, code, position, entries[h].Distance));
            position += entries[h].Distance + kerf;
        }
    }
    const double end = board.*axis.Position + board.*axis.Size;
    sections.push_back(MakePiece(board, axis, lastCode, position, end - position));
    return sections;
}

// Each section, including the rest, is cut across by the second entries, and every section's
// pieces go to the front of one shared list, so later sections end up first. All sections share
// one remnant code, and the first pass's rest is named as a remnant only when remnantSection is
// set.
std::deque<PatternBoard> CombinedSplit(const PatternBoard& board,
                                       const std::vector<CutItem>& firstEntries,
                                       const Axis& firstAxis, bool remnantSection,
                                       const std::vector<CutItem>& secondEntries, double kerf) {
    const int firstCount = static_cast<int>(firstEntries.size());
    const std::string lastCode =
        remnantSection ? RemnantCode(board.Code, firstCount) : ChildCode(board.Code, firstCount);
    const std::string remnantCode = RemnantCode(board.Code, static_cast<int>(secondEntries.size()));
    std::deque<PatternBoard> list;
    for (const PatternBoard& section : CutSections(board, firstEntries, firstAxis, lastCode, kerf))
        CutPieces(section, secondEntries, OtherAxis(firstAxis), false, remnantCode, kerf, list);
    return list;
}

}  // namespace

// Parents are set before InsertChildBoards copies the pieces in after the parent. The current
// board then becomes the last inserted piece, at parent + number of pieces, and the undo state is
// pushed after the change.
void PatternModel::InsertSplitPieces(std::vector<PatternBoard>&& pieces) {
    const int parent = CurrentBoard;
    for (PatternBoard& piece : pieces)
        piece.Parent = parent;
    InsertChildBoards(Boards, parent, pieces);
    CurrentBoard = parent + static_cast<int>(pieces.size());
    SyncBoardCount();
    Modified = 1;
    PushUndoState();
}

// Returns 1 for a length split, 3 for a width split, 2 for a combined one and 0 when nothing was
// split. Only a board without children is split, and entries of other kinds are ignored.
int PatternModel::SplitBoards() {
    if (!HasBoard(CurrentBoard) || Boards[CurrentBoard].ChildCount != 0)
        return 0;
    const PatternBoard board = Boards[CurrentBoard];
    std::vector<CutItem> lengthEntries;
    std::vector<CutItem> widthEntries;
    for (const CutItem& cut : UsedCuts(board)) {
        if (IsLengthDirection(cut.Kind))
            lengthEntries.push_back(cut);
        else if (IsWidthDirection(cut.Kind))
            widthEntries.push_back(cut);
    }
    // A split beyond what any saw cuts is refused before anything changes: damaged counts would
    // otherwise make millions of boards.
    const bool combined = board.CombineKind != 0;
    // An ordinary board is cut in one direction only, so only that direction's entries count,
    // while a combined board is cut both ways. For example, a combined board with length counts
    // {2} and width counts {3} gives (1 + 2) × (1 + 3) = 12 boards.
    const std::int64_t pieces =
        combined ? PiecesOf(lengthEntries) * PiecesOf(widthEntries)
                 : PiecesOf(lengthEntries.empty() ? widthEntries : lengthEntries);
    if (static_cast<std::int64_t>(Boards.size()) + pieces > kMaxPatternCount)
        return 0;
    if (!lengthEntries.empty() || !widthEntries.empty())
        RemoveLabelEntriesOf(CurrentBoard);

    std::deque<PatternBoard> list;
    int result = 0;
    const bool both = !lengthEntries.empty() && !widthEntries.empty();
    // On an ordinary board length entries win and any width entries are left out of this split.
    // Length pieces keep entry 0 at the back of the list; width pieces do not.
    if (board.CombineKind == 0 && !lengthEntries.empty()) {
        CutPieces(board, lengthEntries, kLengthAxis, true,
                  RemnantCode(board.Code, static_cast<int>(lengthEntries.size())), Kerf, list);
        result = 1;
    } else if (board.CombineKind == 0 && !widthEntries.empty()) {
        CutPieces(board, widthEntries, kWidthAxis, false,
                  RemnantCode(board.Code, static_cast<int>(widthEntries.size())), Kerf, list);
        result = 3;
    } else if (board.CombineKind == 1 && both) {
        list = CombinedSplit(board, lengthEntries, kLengthAxis, true, widthEntries, Kerf);
        result = 2;
    } else if (board.CombineKind == 2 && both) {
        list = CombinedSplit(board, widthEntries, kWidthAxis, false, lengthEntries, Kerf);
        result = 2;
    }
    if (result != 0)
        InsertSplitPieces(std::vector<PatternBoard>(list.begin(), list.end()));
    return result;
}

// Returns 1 with the combined board appended and made current. Returns 0 when the two boards
// neither stack nor sit side by side, or when the members found cannot be joined; no board changes
// before the last of those checks passes.
int PatternModel::MergeBoards(int a, int b) {
    if (!HasBoard(a) || !HasBoard(b))
        return 0;
    const PatternBoard& boardA = Boards[a];
    const PatternBoard& boardB = Boards[b];
    // Stacked means the same X and Length within NearlyEqual, while side by side needs Y and Width
    // exactly equal.
    const bool stacked =
        NearlyEqual(boardA.X, boardB.X) && NearlyEqual(boardA.Length, boardB.Length);
    if (!stacked && !(boardA.Y == boardB.Y && boardA.Width == boardB.Width))
        return 0;
    // Stacked boards chain upwards along the width from the lower one; boards side by side
    // chain leftwards along the length from the right-hand one.
    const Axis& along = stacked ? kWidthAxis : kLengthAxis;
    const Axis& across = OtherAxis(along);
    // A stacked chain starts at the lower Y; a side-by-side chain starts at the larger X, the
    // right-hand board.
    const bool aFirst = stacked ? boardA.Y <= boardB.Y : boardA.X > boardB.X;
    const int first = aFirst ? a : b;
    const int last = aFirst ? b : a;
    const double low = std::min(boardA.*along.Position, boardB.*along.Position);
    const double high = std::max(boardA.*along.Position, boardB.*along.Position);

    // Between first and last go the leaf boards without cut entries that share the across position
    // and size and lie strictly between low and high. The strict bounds keep the two ends from
    // being taken twice.
    std::vector<int> members{first};
    for (int t = 0; t < std::ssize(Boards); ++t) {
        const PatternBoard& board = Boards[t];
        if (board.ChildCount <= 0 && board.CutCount <= 0 &&
            NearlyEqual(board.*across.Position, Boards[first].*across.Position) &&
            NearlyEqual(board.*across.Size, Boards[first].*across.Size) &&
            low < board.*along.Position && board.*along.Position < high)
            members.push_back(t);
    }
    members.push_back(last);
    const int n = static_cast<int>(members.size());
    auto size = [&](int m) { return Boards[members[m]].*along.Size; };
    auto position = [&](int m) { return Boards[members[m]].*along.Position; };

    // The members must fill the span from end to end with one kerf between neighbours.
    double span = (n - 1) * Kerf;
    for (int m = 0; m < n; ++m) {
        if (m != (stacked ? n - 1 : 0))
            span += size(m);
    }
    if (std::fabs(span + low - high) >= kJoinTolerance)
        return 0;

    // Orders the middle members into a chain. For each position m, the member lying one kerf
    // beyond m (above it when stacked, left of it otherwise) is swapped into m + 1. The last
    // member stays at the end.
    for (int m = 0; m + 2 < n; ++m) {
        for (int t = m + 1; t <= n - 2; ++t) {
            const double gap = stacked ? position(m) + size(m) + Kerf - position(t)
                                       : position(t) + size(t) + Kerf - position(m);
            if (std::fabs(gap) < kJoinTolerance) {
                std::swap(members[m + 1], members[t]);
                break;
            }
        }
    }

    // Leading members shorter than the first step are dropped, leaving at least one. A member is
    // then added only while the total so far is within StripLimit and the new total reaches a
    // threshold: the running sum of CombineSteps that first exceeds the previous total, over up to
    // GroupLimit steps. Example with steps 300 and 200: sizes 300 then 150 give previous 300,
    // threshold 500 and next 450, so one member stays and the merge is refused.
    while (members.size() > 1 && size(0) < CombineSteps[0])
        members.erase(members.begin());
    double accumulated = size(0);
    std::size_t kept = 1;
    for (; kept < members.size(); ++kept) {
        if (accumulated > StripLimit)
            break;
        const double previous = accumulated;
        const double next = accumulated + size(static_cast<int>(kept));
        double threshold = CombineSteps[0];
        for (int k = 1; k < GroupLimit && k < std::ssize(CombineSteps); ++k) {
            if (threshold > previous)
                break;
            threshold += CombineSteps[k];
        }
        if (next < threshold)
            break;
        accumulated = next;
    }
    members.resize(kept);
    if (members.size() < 2)
        return 0;

    // The combined board records the members' sizes as cut entries: all but the top one when
    // stacked, every member from the left-hand end when side by side.
    std::vector<CutItem> entries;
    // When stacked, the top member is left out of the entries. Side by side, all members are
    // recorded, reversed so they run from the left-hand end. Neighbours of equal size within
    // tolerance share one entry: sizes 300, 300, 200 give 300 × 2 and 200 × 1.
    std::vector<int> recorded(members.begin(), members.end() - (stacked ? 1 : 0));
    if (!stacked)
        std::reverse(recorded.begin(), recorded.end());
    const std::int32_t entryKind = stacked ? WidthCut : LengthCut;
    for (int index : recorded) {
        const double memberSize = Boards[index].*along.Size;
        if (!entries.empty() && std::fabs(memberSize - entries.back().Distance) < kJoinTolerance)
            entries.back().Count += 1;
        else
            entries.push_back(CutItem{entryKind, 1, memberSize});
    }
    // Cuts holds only 22 entries, so the merge is refused here before any board changes.
    if (entries.size() > static_cast<std::size_t>(kMaxCutEntries))
        return 0;

    // The combined board sits at the lower member when stacked and at the left-hand member side by
    // side. It takes its across size from the first member and spans from the origin to the far
    // end of the chain. Its usable size along is 0, because all of that length is given to
    // entries.
    const PatternBoard& firstMember = Boards[members.front()];
    const PatternBoard& lastMember = Boards[members.back()];
    const PatternBoard& origin = stacked ? firstMember : lastMember;
    PatternBoard combined;
    combined.Code = firstMember.Code;
    combined.CombineKind = stacked ? 2 : 1;
    combined.*across.Size = combined.*across.UsableSize = firstMember.*across.Size;
    combined.*along.Size = stacked ? lastMember.Y - firstMember.Y + lastMember.Width
                                   : firstMember.X - lastMember.X + firstMember.Length;
    combined.*along.UsableSize = 0.0;
    combined.X = origin.X;
    combined.Y = origin.Y;
    // The lowest member index becomes the parent.
    combined.Parent = *std::min_element(members.begin(), members.end());
    std::copy(entries.begin(), entries.end(), combined.Cuts.begin());
    combined.CutCount = static_cast<std::int32_t>(entries.size());

    // ChildCount 1 marks each member as absorbed, so it is no longer a leaf for later merges or
    // splits. The combined board goes at the end of Boards, not directly after its parent.
    for (int index : members) {
        Boards[index].ChildCount = 1;
        RemoveLabelEntriesOf(index);
    }
    Boards.push_back(std::move(combined));
    SyncBoardCount();
    CurrentBoard = BoardCount - 1;
    return 1;
}

// Removes the entry and every later entry in the same direction (cut or trim alike). Earlier
// entries and later entries of the other direction are kept, and the room freed is given back to
// the usable size.
int PatternModel::DeleteLine(int boardIndex, int entryIndex) {
    if (!HasBoard(boardIndex) || entryIndex < 0 || entryIndex >= Boards[boardIndex].CutCount ||
        entryIndex >= kMaxCutEntries)
        return 0;
    // Any split of the board is undone first. Indices shift as descendants go, so the board's new
    // index is taken from RemoveDescendants.
    if (Boards[boardIndex].ChildCount > 0) {
        boardIndex = RemoveDescendants(boardIndex);
        Boards[boardIndex].ChildCount = 0;
    }

    PatternBoard& board = Boards[boardIndex];
    const std::int32_t deletedKind = board.Cuts[entryIndex].Kind;
    const bool length = IsLengthDirection(deletedKind);
    const bool width = IsWidthDirection(deletedKind);
    auto inDirection = [&](const CutItem& cut) {
        return (length && IsLengthDirection(cut.Kind)) || (width && IsWidthDirection(cut.Kind));
    };
    // A trim gives back its width and a cut gives back count × (distance + kerf). For example, a
    // width entry of 600 × 2 with kerf 4 gives 1208 back to UsableWidth.
    double room = 0.0;
    std::vector<CutItem> kept(board.Cuts.begin(), board.Cuts.begin() + entryIndex);
    for (const CutItem& cut : UsedCuts(board).subspan(entryIndex)) {
        if (!inDirection(cut)) {
            kept.push_back(cut);
            continue;
        }
        room += IsTrim(cut.Kind) ? cut.Distance : (cut.Distance + Kerf) * cut.Count;
    }
    // Slots past the new count are zeroed, since EncodeBoard writes all 22 slots and operator==
    // compares them.
    board.Cuts.fill(CutItem{});
    std::copy(kept.begin(), kept.end(), board.Cuts.begin());
    board.CutCount = static_cast<std::int32_t>(kept.size());
    if (length)
        board.UsableLength += room;
    if (width)
        board.UsableWidth += room;

    CurrentBoard = boardIndex;
    Modified = 1;
    PushUndoState();
    return 1;
}

// Keeps the surviving boards in order and renumbers their parent links. A link to a removed board
// becomes -1, and a link out of range is left as it was. Returns the ancestor's new index; the
// ancestor itself is never removed.
int PatternModel::RemoveDescendants(int ancestor) {
    const std::vector<bool> removed = DescendantsOf(Boards, ancestor);
    std::vector<int> newIndex(Boards.size(), -1);
    std::vector<PatternBoard> remaining;
    for (std::size_t i = 0; i < Boards.size(); ++i) {
        if (removed[i]) {
            RemoveLabelEntriesOf(static_cast<int>(i));
            continue;
        }
        newIndex[i] = static_cast<int>(remaining.size());
        remaining.push_back(std::move(Boards[i]));
    }
    for (PatternBoard& board : remaining) {
        if (board.Parent >= 0 && board.Parent < std::ssize(newIndex))
            board.Parent = newIndex[board.Parent];
    }
    Boards = std::move(remaining);
    SyncBoardCount();
    return newIndex[ancestor];
}

// Refuses the root (index 0), a sole board and any index out of range with -1; otherwise returns
// the new board count. Only this board is removed: links above its index shift down by one, and a
// current board at this index moves to its parent.
int PatternModel::DeleteBoard(int index) {
    if (BoardCount < 2 || index >= BoardCount || index < 1 || !HasBoard(index))
        return -1;
    if (index == CurrentBoard)
        CurrentBoard = Boards[index].Parent;
    Boards.erase(Boards.begin() + index);
    for (std::size_t i = index; i < Boards.size(); ++i) {
        if (Boards[i].Parent > index)
            Boards[i].Parent -= 1;
    }
    SyncBoardCount();
    Modified = 1;
    PushUndoState();
    return BoardCount;
}

/*
 * Turns a pattern's boards into the cutting groups of a job. BuildCuttingGroups copies the sheet
 * data, maps sheets to label layers and, if asked, reorders the boards first-out-first-cut.
 * GroupBuilder then walks the boards in order and appends zero, one or two groups per board, each
 * with its code and size text. Once all groups exist, FinishGroup computes each remnant from the
 * unmerged main cuts, merges equal neighbours and swaps trim and remnant as the options ask. The
 * job's groups, codeTexts and sizeTexts grow in step, so index i of each belongs to the same
 * group.
 */
#include "kerfpilot/cutting/cuttinggroups.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kerfpilot/pattern/patternmodel.h"
#include "platform/text/numbers.h"

namespace {

// A width trim above this goes with the length group as its first side cut.
constexpr double kCarriedWidthTrimAbove = 10000.0;
// One side slot stays free for a carried width trim, so the trim plus the carried cuts never
// exceed the side array.
constexpr int kMaxCarriedWidthCuts = kMaxCutEntries - 1;
// Sheets beyond this in the label layers are taken for damage, not for a plan to cut.
constexpr int kMaxLayerSheets = 100000;

// Every group's texts start with these heads, even when the board has no parts to name.
constexpr char kCodeHead[] = "CODE:";
constexpr char kSizeHead[] = "SIZE:";

// A group while its cut lists are sorted out.
struct GroupDraft {
    CuttingGroup Group;
    // Main cuts in pattern order, any number of them; they are cut to the array size only when the
    // group is appended.
    std::vector<CutItem> Main;
    std::vector<CutItem> Side;
};

// Sheet i maps to the index of the layer it falls in, so counts 2 and 3 give [0, 0, 1, 1, 1].
// Negative counts add nothing, and once kMaxLayerSheets entries exist, later layers add none.
std::vector<std::int32_t> SheetLayersOf(std::span<const LayerRecord> layers) {
    std::vector<std::int32_t> sheetLayers;
    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        const int room = kMaxLayerSheets - static_cast<int>(sheetLayers.size());
        const int sheets = std::clamp(layers[layer].SheetCount, 0, room);
        sheetLayers.insert(sheetLayers.end(), sheets, static_cast<std::int32_t>(layer));
    }
    return sheetLayers;
}

// Every slot is emptied first so no earlier cut stays behind count; cuts past the array size are
// dropped.
void CopyCuts(const std::vector<CutItem>& cuts, std::array<CutItem, kMaxCutEntries>& slots,
              std::int32_t& count) {
    slots.fill(CutItem{});
    const std::size_t used = std::min(cuts.size(), slots.size());
    std::copy_n(cuts.begin(), used, slots.begin());
    count = static_cast<std::int32_t>(used);
}

// code_ and size_ hold the texts of the board being processed. AddGroupsOf resets them,
// CollectPartTexts appends to them and AppendGroup stores them with each group, so a board's
// second group gets whatever text remains at that point.
class GroupBuilder {
public:
    GroupBuilder(std::span<const PatternBoard> boards, const CuttingSource& pattern,
                 CuttingJob& job)
        : boards_(boards), pattern_(pattern), job_(job) {}

    void AddGroupsOf(int k);

private:
    GroupDraft StartDraft(const PatternBoard& board, int k) const;
    void AddOrdinaryBoardGroups(GroupDraft& draft, int k);
    void AppendGroup(const GroupDraft& draft);
    void CollectPartTexts(int k);

    std::span<const PatternBoard> boards_;
    const CuttingSource& pattern_;
    CuttingJob& job_;
    std::string code_;
    std::string size_;
};

// The board's sizes and position seen from the direction in which the group's cuts are spaced.
void Orient(CuttingGroup& g, const PatternBoard& board, CutDirection direction) {
    // Across length, the feed runs along the board's length and the cut along its width; across
    // width it is the other way round. remnant gets the usable size here, and FinishGroup
    // overwrites it.
    const bool alongLength = direction == kMainCutsAcrossLength;
    g.direction = direction;
    g.feedLength = alongLength ? board.Length : board.Width;
    g.cutLength = alongLength ? board.Width : board.Length;
    g.remnant = alongLength ? board.UsableLength : board.UsableWidth;
    g.usableCutLength = alongLength ? board.UsableWidth : board.UsableLength;
    g.feedPosition = alongLength ? board.X : board.Y;
    g.cutPosition = alongLength ? board.Y : board.X;
}

GroupDraft GroupBuilder::StartDraft(const PatternBoard& board, int k) const {
    GroupDraft draft;
    draft.Group.boardIndex = k;
    draft.Group.thickness = pattern_.Thickness;
    // Every group starts across width; kind 2 boards and an ordinary board's second group are
    // turned later.
    Orient(draft.Group, board, kMainCutsAcrossWidth);
    return draft;
}

void GroupBuilder::AddGroupsOf(int k) {
    const PatternBoard& board = boards_[k];
    const std::int32_t kind = board.CombineKind;
    // Only kinds 0, 1 and 2 are handled; a board of any other kind adds no group.
    if (kind < 0 || kind > 2) {
        return;
    }
    code_ = kCodeHead;
    size_ = kSizeHead;
    GroupDraft draft = StartDraft(board, k);
    const std::int32_t trimKind = kind == 2 ? LengthTrim : WidthTrim;
    const std::int32_t mainKind = kind == 2 ? LengthCut : WidthCut;
    // If more than one cut has the trim kind, the last one wins. Main-kind cuts keep their order,
    // and every other kind, including the other direction's trim, goes to Side.
    for (const CutItem& cut : UsedCuts(board)) {
        if (cut.Kind == trimKind) {
            draft.Group.trim = cut.Distance;
        } else if (cut.Kind == mainKind) {
            draft.Main.push_back(cut);
        } else {
            draft.Side.push_back(cut);
        }
    }
    // Kind 0 builds its groups from Side; the combined kinds build at most one.
    if (kind == 0) {
        AddOrdinaryBoardGroups(draft, k);
        return;
    }
    if (kind == 2) {
        Orient(draft.Group, board, kMainCutsAcrossLength);
    }
    if (!draft.Side.empty()) {
        // The combined pieces lie side by side with a kerf between each two of them.
        draft.Group.combination = kind == 2 ? kSideCutsLengthBoard : kSideCutsWidthBoard;
        // For example, 3 side pieces with kerf 4.8 shorten cutLength by 9.6.
        draft.Group.cutLength -= static_cast<double>(draft.Side.size() - 1) * pattern_.Kerf;
    }
    // A board without main cuts adds no group, and its side cuts are dropped with it.
    if (!draft.Main.empty()) {
        CollectPartTexts(k);
        AppendGroup(draft);
    }
}

// The width cuts make the first group; the length cuts a second one, which carries the width
// cuts along as side cuts for the scene.
void GroupBuilder::AddOrdinaryBoardGroups(GroupDraft& draft, int k) {
    // The moved-from vector is cleared so the width group is appended without side cuts.
    std::vector<CutItem> lengthEntries = std::move(draft.Side);
    draft.Side.clear();
    if (!draft.Main.empty()) {
        CollectPartTexts(k);
        AppendGroup(draft);
    }
    if (lengthEntries.empty()) {
        return;
    }
    CuttingGroup& g = draft.Group;
    std::vector<CutItem> carried;
    if (g.trim > kCarriedWidthTrimAbove && !draft.Main.empty()) {
        carried.push_back({WidthTrim, 1, g.trim});
    }
    const std::size_t carriedCuts = std::min<std::size_t>(draft.Main.size(), kMaxCarriedWidthCuts);
    carried.insert(carried.end(), draft.Main.begin(), draft.Main.begin() + carriedCuts);

    auto firstCut = lengthEntries.begin();
    g.trim = 0.0;
    // Only the first length entry can become the trim; a LengthTrim further on stays among the
    // main cuts. With no leading trim, the width trim is cleared to 0.
    if (firstCut->Kind == LengthTrim) {
        g.trim = firstCut->Distance;
        ++firstCut;
    }
    draft.Main.assign(firstCut, lengthEntries.end());
    draft.Side = std::move(carried);
    if (!draft.Side.empty()) {
        g.combination = kSideCutsWidthBoard;
    }
    // g is the draft whose copy was already appended, so turning it now leaves the width group
    // unchanged.
    Orient(g, boards_[k], kMainCutsAcrossLength);
    // Without length cuts the board keeps only its width group.
    if (draft.Main.empty()) {
        return;
    }
    // The parts were listed with the width group; this one repeats only its sizes.
    code_ = kCodeHead;
    // Side is empty when the width group had no cuts and was not appended, so the parts are listed
    // here instead.
    if (draft.Side.empty()) {
        CollectPartTexts(k);
    }
    AppendGroup(draft);
}

void GroupBuilder::AppendGroup(const GroupDraft& draft) {
    CuttingGroup group = draft.Group;
    // The lists are cut to the array size only here; the texts are pushed with the group so that
    // all three indexes match.
    CopyCuts(draft.Main, group.mainCuts, group.mainCutCount);
    CopyCuts(draft.Side, group.sideCuts, group.sideCutCount);
    job_.groups.push_back(group);
    job_.codeTexts.push_back(code_);
    job_.sizeTexts.push_back(size_);
}

// The codes of board k's children, last stored first, and the sizes of those that are parts.
void GroupBuilder::CollectPartTexts(int k) {
    // Children are looked for only after k, so a child stored before its parent is not named. A
    // part 600 by 300 adds " 600.00,300.00" to the size text.
    for (int j = static_cast<int>(boards_.size()) - 1; j > k; --j) {
        const PatternBoard& child = boards_[j];
        if (child.Parent != k) {
            continue;
        }
        code_ += ' ' + child.Code;
        // A child that has children of its own gives its code but no size.
        if (child.ChildCount == 0) {
            size_ += text::FormatC(" %.2f,%.2f", child.Length, child.Width);
        }
    }
}

// The remnant from the unmerged cuts, then the merge, then the remnant-first swap.
void FinishGroup(CuttingGroup& group, double kerf, const GroupBuildOptions& options) {
    // Only the first mainCutCount slots count, so cuts that CopyCuts dropped do not enter the
    // remnant.
    const std::span<CutItem> cuts(group.mainCuts.data(), group.mainCutCount);
    // For example, feed 2440, trim 10, kerf 4 and cuts 600 x2 and 400 x1 give 2440 - 10 - 1208 -
    // 404 = 818, computed from the distances as stored, before merging.
    group.remnant = group.feedLength - group.trim;
    for (const CutItem& cut : cuts) {
        group.remnant -= (cut.Distance + kerf) * cut.Count;
    }
    // Only neighbours merge: 600 x2, 600 x1, 400 x1, 600 x1 becomes 600 x3, 400 x1, 600 x1.
    if (options.MergeEqualCuts && !cuts.empty()) {
        std::vector<CutItem> merged{cuts.front()};
        for (const CutItem& cut : cuts.subspan(1)) {
            if (PatternModel::NearlyEqual(cut.Distance, merged.back().Distance)) {
                merged.back().Count += cut.Count;
            } else {
                merged.push_back(cut);
            }
        }
        CopyCuts(merged, group.mainCuts, group.mainCutCount);
    }
    // A zero or negative remnant keeps the trim first even when remnant-first is asked.
    if (options.RemnantFirst && group.remnant > 0.0) {
        std::swap(group.trim, group.remnant);
    }
}

}  // namespace

CuttingSource SourceOf(const PatternModel& pattern) {
    return {pattern.SheetLength,  pattern.SheetWidth,     pattern.Thickness, pattern.Kerf,
            pattern.PlannedCount, pattern.RemainingCount, pattern.Boards,    pattern.Layers};
}

// Sheet counts stay as the job had them. A pattern without boards still has the job's groups
// cleared and returns 0.
GroupBuildOptions CuttingScreenBuild(bool remnantFirst) {
    GroupBuildOptions options;
    options.RemnantFirst = remnantFirst;
    options.TakeSheetCounts = false;
    options.NeedsBoards = false;
    return options;
}

GroupBuildOptions SimulationScreenBuild(bool remnantFirst) {
    GroupBuildOptions options;
    options.RemnantFirst = remnantFirst;
    return options;
}

GroupBuildOptions DocumentBuild(bool remnantFirst, bool firstOutFirstCut) {
    GroupBuildOptions options = SimulationScreenBuild(remnantFirst);
    options.FirstOutFirstCut = firstOutFirstCut;
    return options;
}

GroupBuildOptions CsvExportBuild(bool firstOutFirstCut) {
    GroupBuildOptions options = DocumentBuild(false, firstOutFirstCut);
    options.MergeEqualCuts = false;
    return options;
}

// Each child is inserted right after its parent, so later siblings push earlier ones back, and the
// walk then goes into the children depth-first. For example, board 0 with children 1 and 2, and 3
// a child of 1, gives 0, 2, 1, 3, with 3's parent renumbered to 2.
std::vector<PatternBoard> FirstOutFirstCutOrder(std::span<const PatternBoard> boards) {
    if (boards.empty()) {
        return {};
    }
    std::vector<PatternBoard> ordered{boards.front()};
    std::vector<std::size_t> storedIndex{0};
    // Insertions happen only after p, and every parent placed so far is at or before p, so parent
    // indexes given out earlier stay valid. storedIndex[p] is where ordered[p] was stored.
    for (std::size_t p = 0; p < ordered.size(); ++p) {
        const std::size_t o = storedIndex[p];
        for (std::size_t m = o + 1; m < boards.size(); ++m) {
            if (boards[m].Parent != static_cast<std::int32_t>(o)) {
                continue;
            }
            PatternBoard child = boards[m];
            child.Parent = static_cast<std::int32_t>(p);
            ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(p) + 1, child);
            storedIndex.insert(storedIndex.begin() + static_cast<std::ptrdiff_t>(p) + 1, m);
        }
    }
    return ordered;
}

int BuildCuttingGroups(const CuttingSource& pattern, CuttingJob& job,
                       const GroupBuildOptions& options) {
    // In this case the job is left untouched; past this point it is overwritten even if no group
    // results.
    if (options.NeedsBoards && pattern.Boards.empty()) {
        return 0;
    }
    job.sheetLength = pattern.SheetLength;
    job.sheetWidth = pattern.SheetWidth;
    job.thickness = pattern.Thickness;
    job.kerf = pattern.Kerf;
    if (options.TakeSheetCounts) {
        job.totalSheets = pattern.PlannedCount;
        job.remainingSheets = pattern.RemainingCount;
        job.sheetsPerLoad = pattern.RemainingCount;
    }
    job.groups.clear();
    job.codeTexts.clear();
    job.sizeTexts.clear();
    job.sheetLayers = SheetLayersOf(pattern.Layers);

    // The reordered copy keeps the pattern's own board order untouched.
    std::vector<PatternBoard> reordered;
    // boards views either the pattern or reordered, which lives until the function returns and so
    // outlives builder.
    std::span<const PatternBoard> boards = pattern.Boards;
    if (options.FirstOutFirstCut) {
        reordered = FirstOutFirstCutOrder(boards);
        boards = reordered;
    }
    GroupBuilder builder(boards, pattern, job);
    for (int k = 0; k < static_cast<int>(boards.size()); ++k) {
        builder.AddGroupsOf(k);
    }
    job.groupCount = static_cast<std::int32_t>(job.groups.size());
    for (CuttingGroup& group : job.groups) {
        FinishGroup(group, job.kerf, options);
    }
    // An empty result leaves currentGroup, startGroup and continuousCount as they were.
    if (job.groups.empty()) {
        job.ready = 0;
        return 0;
    }
    job.currentGroup = 0;
    job.startGroup = 0;
    // The run covers every group from 0, so 5 groups give continuousCount 4.
    job.continuousCount = job.groupCount - 1;
    job.ready = 1;
    return 1;
}

#pragma once
// The open cutting pattern: sheet values, the board tree, the label layers and the undo store.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/pattern/layerrecord.h"
#include "kerfpilot/pattern/patternboard.h"

namespace text {
class ByteReader;
class ByteWriter;
}  // namespace text

// The sheet values, boards and layers of a pattern as read back from the undo store or a file,
// apart from any model, so that damaged data changes nothing.
struct PatternSnapshot {
    double SheetLength = 0.0;
    double SheetWidth = 0.0;
    double Thickness = 0.0;
    double Kerf = 0.0;
    std::int32_t PlannedCount = 0;
    float Utilisation = 0.0f;
    std::vector<PatternBoard> Boards;
    std::int32_t CurrentBoard = -1;
    std::vector<LayerRecord> Layers;
};

class PatternModel {
public:
    // The first model to open the undo store owns it until it is destroyed, which removes it;
    // every other model works without history and leaves the owner's store alone.
    explicit PatternModel(const DefaultSettings& defaults = StationDefaults());
    ~PatternModel();
    PatternModel(const PatternModel&) = delete;
    PatternModel& operator=(const PatternModel&) = delete;

    static constexpr int kChildCodeCapacity = 30;
    // Writes the code of a child made by cut entry n of a board coded parentCode; 0 (out left
    // untouched) when the parent code is empty.
    static int MakeChildCode(std::string_view parentCode, std::string& out, int n,
                             int capacity = kChildCodeCapacity);
    static bool NearlyEqual(double a, double b);

    void Init(double sheetLength, double sheetWidth, double kerf, double thickness, int keepGrain,
              const std::string& material, int remaining, int full);
    void Clear();
    void ResetToSheet();
    // Board 0 when CurrentBoard names no board; an empty default board when there is none.
    const PatternBoard& GetCurrentBoard() const;

    int CanAddCutLines(double distance, int kind, int count) const;
    int AddCutLines(double distance, int kind, int count);
    int SetPreviewCut(double distance, int kind, int count);
    void ClearPreviewCut();
    int RenameBoard(int index, const std::string& code);

    // 0 also when the split would make more than kMaxPatternCount boards in the pattern.
    int SplitBoards();
    int MergeBoards(int a, int b);
    int DeleteLine(int boardIndex, int entryIndex);
    int DeleteBoard(int index);

    int OpenUndoFile();
    int ResetUndo();
    int UndoRedoState();
    int GetUndoRedoState() const { return UndoState; }
    // The undo state: 1 undo, 2 redo, 3 both possible.
    bool CanUndo() const { return UndoState == 1 || UndoState == 3; }
    bool CanRedo() const { return UndoState == 2 || UndoState == 3; }
    int PushUndoState();
    int WriteState();
    int Undo();
    int Redo();

    // Takes over the sheet values, boards, current board and layers.
    void LoadSnapshot(PatternSnapshot&& snapshot);

    std::int32_t CurrentBoard = -1;
    double Kerf;
    double Trim = 5.0;
    double Thickness = 0.0;
    float Utilisation = 0.0f;
    std::int32_t PlannedCount = 0;
    std::int32_t RemainingCount = 1;
    std::int32_t BoardCount = 0;
    double SheetLength;
    double SheetWidth;
    std::vector<PatternBoard> Boards;
    std::int32_t Modified = 0;
    std::int32_t KeepGrain = 0;
    std::string Material;
    std::int32_t GroupLimit = 5;
    double StripLimit = 1500.0;
    std::array<double, 8> CombineSteps{53, 108, 108, 216, 232, 440, 540, 645};
    std::int32_t LayerCount = 0;
    std::vector<LayerRecord> Layers;

    std::int32_t UndoOpen = 0;
    std::int32_t UndoIndex = -1;
    std::int32_t UndoCount = 0;
    std::vector<std::int64_t> UndoOffsets;
    int UndoFile = -1;  // descriptor of the store, -1 while closed
    std::filesystem::path UndoPath;
    std::int32_t UndoState = 0;

private:
    bool HasBoard(int index) const { return index >= 0 && index < std::ssize(Boards); }
    void SyncBoardCount() { BoardCount = static_cast<std::int32_t>(Boards.size()); }
    void SetSheetBoard();
    int StepUndo(int step);
    void RemoveLabelEntriesOf(int index) { RemoveLabelEntries(Layers, Boards[index].Code); }
    void InsertSplitPieces(std::vector<PatternBoard>&& pieces);
    // Removes every board whose parent links lead to the ancestor; its new index.
    int RemoveDescendants(int ancestor);

    const DefaultSettings& defaults_;
};

// Sheet length and width, thickness, kerf and planned count: the run of fields that the store
// and the pattern file share.
void EncodeSheetValues(const PatternModel& model, text::ByteWriter& writer);
void DecodeSheetValues(text::ByteReader& reader, PatternSnapshot& snapshot);

// The store's bytes of one state; sets the model's LayerCount.
std::string EncodeSnapshot(PatternModel& model);
// False (snapshot unusable) when the bytes do not hold a whole, consistent state.
bool DecodeSnapshot(std::string_view bytes, PatternSnapshot& snapshot);

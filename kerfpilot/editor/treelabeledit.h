#pragma once
// What the end of a label edit in the plan tree does: it creates the new plan folder or pattern
// file the edit named, or moves a plan folder or pattern file to its new name, and keeps the
// document's names of the open pattern in step. The screen shows the message and applies the
// reply to its tree.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

class CKerfpilotDoc;

// The ten name messages of a screen, in order from its first one.
enum class NameMessage {
    None = -1,
    Refused = 0,
    NewPlanTaken,
    NewPatternTaken,
    CreateFailed,
    PlanEmpty,
    PlanTaken,
    PlanRenameFailed,
    PatternEmpty,
    PatternTaken,
    PatternRenameFailed,
};

struct TreeLabelEdit {
    int Pending = 0;  // the creation the edit completes: new plan or new pattern command, 0 none
    bool PlanItem = false;
    std::string PlanText;  // the plan's item text (the item's own, or its parent's for a pattern)
    std::string ItemText;  // the text the item shows
    std::optional<std::string> Typed;  // none when the edit was cancelled
};

enum class EditReply {
    KeepOld,     // the item keeps its text
    ShowTyped,   // the item shows the typed text
    Reopen,      // the item keeps its text and the edit starts again
    RemoveItem,  // the new item goes: its folder or file could not be made
};

struct TreeLabelEditResult {
    EditReply Reply = EditReply::KeepOld;
    NameMessage Message = NameMessage::None;
    int PendingAfter = 0;
    bool PatternCreated = false;    // the new pattern is the open one
    bool OpenNamesChanged = false;  // the open pattern's plan or file was renamed
    std::filesystem::path NewPath;  // the created or renamed file or folder
    // A folder or file that could not be made or moved, and why.
    std::filesystem::path FailedPath;
    std::error_code FileError;
};

TreeLabelEditResult EndTreeLabelEdit(CKerfpilotDoc& document, const TreeLabelEdit& edit);

/*
 * Ends a label edit in the plan tree by turning the typed name, or the item's own text, into a
 * folder or file change under the document's NC data root and a reply for the tree.
 * EndTreeLabelEdit checks the name, sends a pending creation to CreatePlan or CreateNewPattern,
 * and sends a real rename to RenamePlan or RenamePattern. Each helper first checks whether the
 * name is taken and answers Reopen with a message. A failed folder or file operation goes back
 * through Failed with its path and error. When the open pattern's folder or file moves, the helper
 * rewrites the document's names and path to match.
 */
#include "kerfpilot/editor/treelabeledit.h"

#include <cerrno>
#include <system_error>

#include "kerfpilot/editor/names.h"
#include "kerfpilot/editor/plantreemenu.h"
#include "kerfpilot/shell/kerfpilotdoc.h"

namespace fs = std::filesystem;

namespace {

// Every result is built here; NameMessage::None and a pendingAfter of 0 mean no message and no
// creation left to finish.
TreeLabelEditResult Reply(EditReply reply, NameMessage message = NameMessage::None,
                          int pendingAfter = 0) {
    TreeLabelEditResult result;
    result.Reply = reply;
    result.Message = message;
    result.PendingAfter = pendingAfter;
    return result;
}

// The error is ignored: fs::equivalent then returns false, so a path that does not exist counts as
// not open. PatternOpen is tested first, so a stale PatternPath is never compared.
bool IsOpenPattern(const CKerfpilotDoc& document, const fs::path& path) {
    std::error_code error;
    return document.PatternOpen && fs::equivalent(path, document.PatternPath, error);
}

TreeLabelEditResult Failed(EditReply reply, NameMessage message, const fs::path& path,
                           const std::error_code& error) {
    TreeLabelEditResult result = Reply(reply, message);
    result.FailedPath = path;
    // A failure that left no error code still gets one. For example, create_directory returns
    // false with no error when the folder already exists, and this gives io_error.
    result.FileError = error ? error : std::make_error_code(std::errc::io_error);
    return result;
}

TreeLabelEditResult CreatePlan(CKerfpilotDoc& document, std::string& name) {
    if (PlanNameExists(document.NCDataRoot, name)) {
        // Reopen carries kPlanNew back as PendingAfter, so the restarted edit still creates the
        // plan instead of renaming it.
        return Reply(EditReply::Reopen, NameMessage::NewPlanTaken, tree_command::kPlanNew);
    }
    const fs::path folder = document.NCDataRoot / name;
    std::error_code error;
    // create_directory returns false both on an error and when the folder is already there; either
    // way the new item is removed.
    if (!fs::create_directory(folder, error)) {
        return Failed(EditReply::RemoveItem, NameMessage::None, folder, error);
    }
    return Reply(EditReply::ShowTyped);
}

TreeLabelEditResult CreateNewPattern(CKerfpilotDoc& document, const TreeLabelEdit& edit,
                                     std::string& name, bool accepted) {
    std::string plan = edit.PlanText;
    // The parent plan must still exist as a folder; if it does not, the new item goes with no
    // message.
    if (!PlanNameExists(document.NCDataRoot, plan)) {
        return Reply(EditReply::RemoveItem);
    }
    const fs::path folder = PathInFolder(document.NCDataRoot, plan);
    // The typed name has no extension; the file is always saved as ".ncp".
    std::string fileName = name + ".ncp";
    if (PatternNameExists(folder, fileName)) {
        return Reply(EditReply::Reopen, NameMessage::NewPatternTaken, tree_command::kPatternNew);
    }
    if (!document.CreatePattern(folder / fileName)) {
        // The cause is read from errno straight after the call; a zero errno becomes io_error in
        // Failed.
        return Failed(EditReply::RemoveItem, NameMessage::CreateFailed, folder / fileName,
                      std::error_code(errno, std::generic_category()));
    }
    // The new sheet is the history's first state, as an opened pattern's is, so that the first
    // edit can be undone.
    document.Pattern.ResetUndo();
    document.Pattern.PushUndoState();
    // A cancelled or emptied edit still creates the pattern, under the item's own text, and the
    // item keeps that text. For example, cancelling on a new item "Pattern1" creates
    // "Pattern1.ncp".
    TreeLabelEditResult result = Reply(accepted ? EditReply::ShowTyped : EditReply::KeepOld);
    result.PatternCreated = true;
    result.NewPath = document.PatternPath;
    return result;
}

TreeLabelEditResult RenamePlan(CKerfpilotDoc& document, const TreeLabelEdit& edit,
                               std::string& name) {
    if (PlanNameExists(document.NCDataRoot, name)) {
        return Reply(EditReply::Reopen, NameMessage::PlanTaken);
    }
    const fs::path from = PathInFolder(document.NCDataRoot, edit.ItemText);
    const fs::path to = document.NCDataRoot / name;
    std::error_code error;
    // This is worked out before the rename, because afterwards `from` no longer exists and
    // fs::equivalent would give false.
    const bool holdsOpenPattern =
        document.PatternOpen && fs::equivalent(from, document.PatternPath.parent_path(), error);
    // On success rename clears `error`, so the check below sees only the rename's outcome, not a
    // failed comparison above.
    fs::rename(from, to, error);
    if (error) {
        return Failed(EditReply::KeepOld, NameMessage::PlanRenameFailed, from, error);
    }
    TreeLabelEditResult result = Reply(EditReply::ShowTyped);
    result.NewPath = to;
    if (holdsOpenPattern) {
        document.PlanName = name;
        // Only the folder part changes. For example, root/A/cut.ncp with plan A renamed to B
        // becomes root/B/cut.ncp.
        document.PatternPath = to / document.PatternPath.filename();
        result.OpenNamesChanged = true;
    }
    return result;
}

TreeLabelEditResult RenamePattern(CKerfpilotDoc& document, const TreeLabelEdit& edit,
                                  std::string& name) {
    const fs::path folder = PathInFolder(document.NCDataRoot, edit.PlanText);
    std::string fileName = name + ".ncp";
    if (PatternNameExists(folder, fileName)) {
        return Reply(EditReply::Reopen, NameMessage::PatternTaken);
    }
    const fs::path from = PathInFolder(folder, edit.ItemText + ".ncp");
    const fs::path to = folder / fileName;
    // Like holdsOpenPattern, this must be found while `from` still names an existing file.
    const bool open = IsOpenPattern(document, from);
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
        return Failed(EditReply::KeepOld, NameMessage::PatternRenameFailed, from, error);
    }
    // The companion file moves with the pattern when it exists. Errors from that check or its
    // rename do not change the reply.
    const fs::path companion = CompanionPath(from);
    if (fs::exists(companion, error)) {
        fs::rename(companion, CompanionPath(to), error);
    }
    TreeLabelEditResult result = Reply(EditReply::ShowTyped);
    result.NewPath = to;
    if (open) {
        document.PatternName = name;
        document.PatternPath = to;
        result.OpenNamesChanged = true;
    }
    return result;
}

}  // namespace

TreeLabelEditResult EndTreeLabelEdit(CKerfpilotDoc& document, const TreeLabelEdit& edit) {
    // Only a typed, non-empty text counts as accepted. Otherwise the item's current text stands in
    // as the name, so a cancelled creation still has a name to create.
    const bool accepted = edit.Typed && !edit.Typed->empty();
    std::string name = accepted ? *edit.Typed : edit.ItemText;
    // The check runs before both creation and rename, so an unusable name never reaches the
    // filesystem.
    if (!IsValidFileName(name)) {
        return Reply(EditReply::KeepOld, NameMessage::Refused);
    }
    if (edit.Pending == tree_command::kPlanNew) {
        return CreatePlan(document, name);
    }
    if (edit.Pending == tree_command::kPatternNew) {
        return CreateNewPattern(document, edit, name, accepted);
    }
    // Beyond this point the edit renames an existing item: a cancel leaves it as it was, with no
    // message.
    if (!edit.Typed) {
        return Reply(EditReply::KeepOld);
    }
    if (edit.Typed->empty()) {
        return Reply(EditReply::KeepOld,
                     edit.PlanItem ? NameMessage::PlanEmpty : NameMessage::PatternEmpty);
    }
    std::string old = edit.ItemText;
    // An unchanged name moves nothing.
    if (SameName(name, old)) {
        return Reply(EditReply::KeepOld);
    }
    return edit.PlanItem ? RenamePlan(document, edit, name) : RenamePattern(document, edit, name);
}

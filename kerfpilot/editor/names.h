#pragma once
// Plan and pattern names: plans are folders under the data root and patterns files in them, so
// every name becomes a file name. Names compare trimmed and without the case of ASCII letters.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "kerfpilot/base/workprogress.h"

// Both names trimmed in place, then compared without case.
bool SameName(std::string& a, std::string& b);

// The name trimmed in place; false for an empty name, ".", "..", a name that starts with a device
// name and its dot (CON., LPT3., ...) or one holding / \ : * ? < > | " or a tab.
bool IsValidFileName(std::string& name);
// Replaces < > / \ | : * ? and the double quote by '_'.
void CleanFileName(std::string& text);

// The first free default plan name under the data root: NEWPROJECT, NEWPROJECT1, ...
std::string MakeNewPlanName(const std::filesystem::path& dataRoot);
// The first free default pattern name in the plan, without extension: NEWPATTERN,
// NEWPATTERN_001, ...; only a file NEWPATTERN.NCP blocks the plain name.
std::string MakeNewPatternName(const std::filesystem::path& planFolder);
// The base upper-cased in place, then base_001, base_002, ... whichever is free.
std::string MakeUniquePatternName(const std::filesystem::path& planFolder, std::string& base);

// The same names for many new files of one plan: the folder is listed once, and the files added
// since are told to it, so each name costs no listing and no search from 001 again.
class UniquePatternNames {
public:
    explicit UniquePatternNames(std::filesystem::path planFolder);
    const std::filesystem::path& Folder() const { return folder_; }
    // The base upper-cased in place; the first free name as MakeUniquePatternName gives it.
    std::string Next(std::string& base);
    // A pattern file of that name (as Next gave it) has been made.
    void Made(const std::string& name);

private:
    std::filesystem::path folder_;
    std::set<std::string> files_;             // upper-cased file names
    std::map<std::string, int> firstNumber_;  // per base: every number below it is taken
};

// The name trimmed in place; true when the folder holds a sub-folder (plan) or any entry (pattern,
// extension included) of that name.
bool PlanNameExists(const std::filesystem::path& folder, std::string& name);
bool PatternNameExists(const std::filesystem::path& folder, std::string& name);

// Removes the folder with everything in it; a symbolic link is removed, never what it points
// to. 0 at the first entry that cannot be removed (what went before stays removed); why gets the
// system's reason. The progress hears of the entries removed out of all; when it asks to stop,
// the deletion ends there with 0 and why operation_canceled.
int DeleteFolder(const std::filesystem::path& folder, std::error_code* why = nullptr,
                 WorkProgress* progress = nullptr);

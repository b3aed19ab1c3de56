/*
 * Builds and checks plan and pattern names against what is on disk, and removes plan folders while
 * reporting progress. Folder listings become sets of upper-cased entry names, so every existence
 * test ignores the case of ASCII letters. Numbered pattern names take the form BASE_NNN, and a
 * search walks up from a starting number until the set lacks BASE_NNN.NCP. UniquePatternNames
 * keeps one listing and a starting number per base across calls, while MakeUniquePatternName lists
 * the folder again on each call. DeleteFolder counts the entries first only when it is given a
 * progress, then deletes depth-first, reporting each removal.
 */
#include "kerfpilot/editor/names.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

// Each is matched as a prefix of the upper-cased name with its trailing dot, so "con.txt" is
// refused while "CONSOLE" and a bare "CON" pass.
constexpr std::array<std::string_view, 23> kDeviceNames{
    "CLOCK$.", "AUX.",  "CON.",  "NUL.",  "PRN.",  "COM1.", "COM2.", "COM3.",
    "COM4.",   "COM5.", "COM6.", "COM7.", "COM8.", "COM9.", "LPT1.", "LPT2.",
    "LPT3.",   "LPT4.", "LPT5.", "LPT6.", "LPT7.", "LPT8.", "LPT9."};
constexpr std::string_view kRefusedCharacters = "/\\:*?<>|\"\t";
// The tab is in the refused set but not here, so CleanFileName leaves a tab in place.
constexpr std::string_view kReplacedCharacters = "<>/\\|:*?\"";

void TrimInPlace(std::string& s) {
    s = std::string(text::Trim(s));
}

enum class EntryKind { Folders, Files, All };

// The upper-cased names of the folder's entries of that kind that begin with the prefix; none
// when the folder cannot be listed.
std::set<std::string> UpperNames(const std::filesystem::path& folder, EntryKind kind,
                                 std::string_view prefix = {}) {
    std::set<std::string> names;
    // With the error_code overload, a folder that cannot be listed gives an end iterator, so the
    // loop runs zero times and the set stays empty.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // When the type cannot be read, is_directory gives false, so the entry counts as a file.
        const bool isFolder = entry.is_directory(error);
        if ((kind == EntryKind::Folders && !isFolder) || (kind == EntryKind::Files && isFolder)) {
            continue;
        }
        std::string name = text::UpperAscii(entry.path().filename().string());
        // The prefix is compared with the upper-cased name, so callers pass it upper-cased; the
        // default empty prefix matches every name.
        if (name.starts_with(prefix)) {
            names.insert(std::move(name));
        }
    }
    return names;
}

std::string NumberedName(const std::string& base, int n) {
    // The number is zero-padded to at least three digits: 7 gives BASE_007 and 1234 gives
    // BASE_1234.
    return text::FormatC("%s_%03d", base.c_str(), n);
}

// base_001, base_002, ...: the first number from `first` on whose file the names lack.
int FirstFreeNumber(const std::set<std::string>& names, const std::string& base, int first) {
    int n = first;
    // Only files with the .NCP extension block a number. With the names {A_001.NCP, A_002.NCP} and
    // first at 1, the loop tests 1 and 2 and returns 3.
    while (names.contains(NumberedName(base, n) + ".NCP")) {
        ++n;
    }
    return n;
}

}  // namespace

// Both strings are changed in place, and callers see the trimmed text.
bool SameName(std::string& a, std::string& b) {
    TrimInPlace(a);
    TrimInPlace(b);
    return text::UpperAscii(a) == text::UpperAscii(b);
}

bool IsValidFileName(std::string& name) {
    TrimInPlace(name);
    // "." and ".." would name the folder itself or its parent.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    const std::string upper = text::UpperAscii(name);
    for (const std::string_view device : kDeviceNames) {
        if (upper.starts_with(device)) {
            return false;
        }
    }
    return name.find_first_of(kRefusedCharacters) == std::string::npos;
}

void CleanFileName(std::string& text) {
    for (char& c : text) {
        if (kReplacedCharacters.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
}

std::string MakeNewPlanName(const std::filesystem::path& dataRoot) {
    const auto names = UpperNames(dataRoot, EntryKind::Folders, "NEWPROJECT");
    std::string candidate = "NEWPROJECT";
    // Numbers here are not padded. With NEWPROJECT and NEWPROJECT1 taken, the loop tries
    // NEWPROJECT, then NEWPROJECT1, then returns NEWPROJECT2.
    for (int n = 1; names.contains(candidate); ++n) {
        candidate = "NEWPROJECT" + std::to_string(n);
    }
    return candidate;
}

std::string MakeNewPatternName(const std::filesystem::path& planFolder) {
    const auto names = UpperNames(planFolder, EntryKind::Files, "NEWPATTERN");
    // A numbered file such as NEWPATTERN_001.NCP does not block the plain name.
    if (!names.contains("NEWPATTERN.NCP")) {
        return "NEWPATTERN";
    }
    return NumberedName("NEWPATTERN", FirstFreeNumber(names, "NEWPATTERN", 1));
}

std::string MakeUniquePatternName(const std::filesystem::path& planFolder, std::string& base) {
    // The base is upper-cased before listing, so the prefix filter and the numbered names match
    // the upper-cased set.
    base = text::UpperAscii(base);
    const auto names = UpperNames(planFolder, EntryKind::Files, base);
    return NumberedName(base, FirstFreeNumber(names, base, 1));
}

UniquePatternNames::UniquePatternNames(std::filesystem::path planFolder)
    : folder_(std::move(planFolder)), files_(UpperNames(folder_, EntryKind::Files)) {}

// Files are only added while this lives, so the first free number of a base never goes down.
std::string UniquePatternNames::Next(std::string& base) {
    base = text::UpperAscii(base);
    // try_emplace stores 1 only the first time a base is seen, and later calls resume from the
    // stored number. Next does not mark its result as taken: if Made is not called for A_002, the
    // next call returns A_002 again.
    int& first = firstNumber_.try_emplace(base, 1).first->second;
    first = FirstFreeNumber(files_, base, first);
    return NumberedName(base, first);
}

void UniquePatternNames::Made(const std::string& name) {
    // Upper-cased and given .NCP so that it matches the form of the listed names.
    files_.insert(text::UpperAscii(name) + ".NCP");
}

bool PlanNameExists(const std::filesystem::path& folder, std::string& name) {
    TrimInPlace(name);
    // Only sub-folders count, so a file of the same name does not block a plan name.
    return UpperNames(folder, EntryKind::Folders).contains(text::UpperAscii(name));
}

bool PatternNameExists(const std::filesystem::path& folder, std::string& name) {
    TrimInPlace(name);
    // Entries of every kind are compared with the whole name, so a pattern name matches only when
    // its extension is included.
    return UpperNames(folder, EntryKind::All).contains(text::UpperAscii(name));
}

namespace {

constexpr char kDeletingFiles[] = "正在删除：已删除%lld/%lld项";

// The entries below the folder, its sub-folders' own counted in: the steps of its deletion.
long long EntriesBelow(const std::filesystem::path& folder) {
    std::error_code error;
    long long count = 0;
    // An error stops the count early, so the total can fall short; Removed clamps what it shows to
    // the total.
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
         !error && entry != end; entry.increment(error)) {
        ++count;
    }
    return count;
}

class FolderDeletion {
public:
    FolderDeletion(std::error_code* why, WorkProgress& progress, long long total)
        : why_(why), progress_(progress), total_(total) {}

    bool Delete(const std::filesystem::path& folder) {
        std::error_code error;
        // A symbolic link is never listed: only the link itself is removed, below.
        if (!std::filesystem::is_symlink(folder, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                // A link to a folder counts as a plain entry, so its target's contents are never
                // visited.
                const bool realFolder = entry.is_directory(error) && !entry.is_symlink(error);
                if (realFolder ? !Delete(entry.path())
                               : !std::filesystem::remove(entry.path(), error) || !Removed()) {
                    return Failed(error);
                }
            }
            // An error left after the loop, such as a listing that failed, ends the deletion
            // before the folder itself is removed.
            if (error) {
                return Failed(error);
            }
        }
        // The top folder is a step too, though EntriesBelow did not count it. With 5 entries
        // below, the last report reaches 6 and is shown as 5 of 5.
        return std::filesystem::remove(folder, error) && Removed() ? true : Failed(error);
    }

private:
    // False when the operator stops the deletion.
    bool Removed() {
        ++removed_;
        // The clamp keeps the shown count from passing the total.
        const long long shown = std::min(removed_, total_);
        if (progress_.Update(shown, total_, text::FormatC(kDeletingFiles, shown, total_))) {
            return true;
        }
        stopped_ = true;
        return false;
    }
    bool Failed(std::error_code error) {
        if (stopped_) {
            error = std::make_error_code(std::errc::operation_canceled);
        }
        if (why_ && error) {  // else an inner folder has told already
            *why_ = error;
        }
        return false;
    }

    std::error_code* why_;
    WorkProgress& progress_;
    long long total_;
    long long removed_ = 0;
    bool stopped_ = false;
};

}  // namespace

int DeleteFolder(const std::filesystem::path& folder, std::error_code* why,
                 WorkProgress* progress) {
    // Gives FolderDeletion something to report to when the caller passes no progress; the total is
    // then 0, and the counting walk is skipped.
    UnwatchedWork unwatched;
    const long long total = progress ? EntriesBelow(folder) : 0;
    return FolderDeletion(why, progress ? *progress : unwatched, total).Delete(folder) ? 1 : 0;
}

/*
 * Decides whether a newly written pattern file duplicates one already in its plan folder and, if
 * so, folds it into that file. SamePattern first rejects two paths to one file and files of
 * different byte length, then decodes both and compares the sheet fields and, pair by pair, their
 * boards through SameBoard, all within kTolerance. The merges find the first matching pattern
 * through FindPattern and add the new file's planned and remaining counts into it through
 * AddCountsAndDelete. Only then do they delete the new files. The label check and both sums are
 * settled before the found file is written.
 */
#include "kerfpilot/editor/patternmerge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/bytecodec.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

constexpr double kTolerance = 0.0001;

bool Near(double a, double b) {
    return std::fabs(a - b) <= kTolerance;
}

// Two paths that name one file (or that cannot be told apart) are never the same pattern: a file
// must not merge into itself.
bool DifferentFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    // equivalent reports an error when either path does not exist; the !error term turns that into
    // false, so a missing file is never taken as a different one.
    std::error_code error;
    return !std::filesystem::equivalent(a, b, error) && !error;
}

// The decoder's error text is dropped: a file that does not decode just fails the comparison.
std::optional<PatternFileContent> ReadSoundPattern(const std::string& bytes) {
    PatternFileContent content;
    std::string error;
    if (!DecodePatternFile(bytes, content, error)) {
        return std::nullopt;
    }
    return content;
}

// Overwrites only the two count fields in place, Planned then Remaining as ByteWriter lays them
// out, starting at kPlannedCountOffset; the rest of the file is not touched. True only when every
// byte was written and the close succeeded.
bool WriteCounts(const std::filesystem::path& path, const PatternCounts& counts) {
    std::string bytes;
    text::ByteWriter writer(bytes);
    writer.PutInt32(counts.Planned);
    writer.PutInt32(counts.Remaining);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::pwrite(fd, bytes.data(), bytes.size(), kPlannedCountOffset) ==
                         static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

// Adds in 64 bits so that an overflowing total is caught rather than wrapped: 2147483000 + 1000 =
// 2147484000 exceeds INT32_MAX and gives nullopt, which stops the merge before anything is
// written.
std::optional<std::int32_t> Sum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    if (sum < std::numeric_limits<std::int32_t>::min() ||
        sum > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(sum);
}

// Adds the new file's counts to the found file's, then deletes the new file; when the deletion
// fails the found file gets its own counts back.
int AddCountsAndDelete(const std::filesystem::path& found, const std::filesystem::path& added) {
    // Both files' counts are read before anything is written, so an unreadable file leaves both
    // untouched.
    const auto foundCounts = ReadPatternCounts(found);
    const auto addedCounts = ReadPatternCounts(added);
    if (!foundCounts || !addedCounts) {
        return 0;
    }
    const auto planned = Sum(foundCounts->Planned, addedCounts->Planned);
    const auto remaining = Sum(foundCounts->Remaining, addedCounts->Remaining);
    if (!planned || !remaining || !WriteCounts(found, {*planned, *remaining})) {
        return 0;
    }
    // The new file is removed only after the found file holds the sums; if the removal fails, the
    // old counts are written back so the plan does not count the new file's sheets twice.
    std::error_code error;
    if (!std::filesystem::remove(added, error)) {
        WriteCounts(found, *foundCounts);
        return 0;
    }
    return 1;
}

std::optional<std::filesystem::path> FindPattern(
    const std::filesystem::path& planFolder, const std::filesystem::path& newPattern,
    const std::function<bool(const std::filesystem::path&)>& eligible) {
    // Candidates are tried in the order ListPatternFiles returns them; the first eligible one that
    // SamePattern accepts wins, and later duplicates are not looked at.
    for (const PatternFileEntry& pattern : ListPatternFiles(planFolder)) {
        if (eligible(pattern.Path) && SamePattern(pattern.Path, newPattern)) {
            return pattern.Path;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> FindLabelFile(const std::filesystem::path& planFolder,
                                                   const std::filesystem::path& newLabel) {
    std::vector<std::filesystem::path> labels;
    std::error_code error;
    // The extension is compared upper-cased, so ".lab", ".LAB" and ".Lab" all count; an unreadable
    // folder yields no labels and thus nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(planFolder, error)) {
        if (text::UpperAscii(entry.path().extension().string()) == ".LAB") {
            labels.push_back(entry.path());
        }
    }
    // Sorting by name without case makes the first matching label the same on every run, whatever
    // order the directory gives.
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        return text::LessWithoutCase(a.filename().string(), b.filename().string());
    });
    for (const auto& label : labels) {
        if (SameLabelFile(newLabel, label)) {
            return label;
        }
    }
    return std::nullopt;
}

}  // namespace

// The cheap integer fields are compared first, then the eight sizes in fixed pairs with Near, and
// the used cuts last.
int SameBoard(const PatternBoard& a, const PatternBoard& b) {
    if (a.Code != b.Code || a.Parent != b.Parent || a.ChildCount != b.ChildCount ||
        a.CutCount != b.CutCount) {
        return 0;
    }
    const double sizesA[] = {
        a.Length, a.Width, a.UsableLength, a.UsableWidth, a.LengthTrim, a.WidthTrim, a.X, a.Y};
    const double sizesB[] = {
        b.Length, b.Width, b.UsableLength, b.UsableWidth, b.LengthTrim, b.WidthTrim, b.X, b.Y};
    if (!std::equal(std::begin(sizesA), std::end(sizesA), std::begin(sizesB), Near)) {
        return 0;
    }
    const auto cutsA = UsedCuts(a);
    const auto cutsB = UsedCuts(b);
    // The four-iterator form also requires equal lengths, so a board with one extra cut in use
    // never matches.
    const bool sameCuts = std::equal(
        cutsA.begin(), cutsA.end(), cutsB.begin(), cutsB.end(), [](const auto& x, const auto& y) {
            return x.Kind == y.Kind && x.Count == y.Count && Near(x.Distance, y.Distance);
        });
    return sameCuts ? 1 : 0;
}

int SamePattern(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::string bytesA;
    std::string bytesB;
    // The length check rejects most differing files before either is decoded; two files of the
    // same length still go through the full comparison.
    if (!DifferentFiles(a, b) || !files::ReadWholeFile(a, bytesA) ||
        !files::ReadWholeFile(b, bytesB) || bytesA.size() != bytesB.size()) {
        return 0;
    }
    const auto x = ReadSoundPattern(bytesA);
    const auto y = ReadSoundPattern(bytesB);
    if (!x || !y || !Near(x->SheetLength, y->SheetLength) || !Near(x->SheetWidth, y->SheetWidth) ||
        !Near(x->Thickness, y->Thickness) || !Near(x->Kerf, y->Kerf) || !Near(x->Trim, y->Trim) ||
        x->Material != y->Material) {
        return 0;
    }
    // Boards are matched by position, so the same boards in another order are not the same
    // pattern; differing board counts fail through the four-iterator equal.
    const bool sameBoards = std::equal(x->Boards.begin(), x->Boards.end(), y->Boards.begin(),
                                       y->Boards.end(), SameBoard);
    return sameBoards ? 1 : 0;
}

int SameLabelFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::string bytesA;
    std::string bytesB;
    // Byte-for-byte equality; a file that cannot be read makes the answer 0.
    return DifferentFiles(a, b) && files::ReadWholeFile(a, bytesA) &&
                   files::ReadWholeFile(b, bytesB) && bytesA == bytesB
               ? 1
               : 0;
}

int MergeIdenticalPattern(const std::filesystem::path& planFolder,
                          const std::filesystem::path& newPattern,
                          const std::filesystem::path& newLabel) {
    // Any pattern file of the folder may match, whatever its name.
    const auto found = FindPattern(planFolder, newPattern, [](const auto&) { return true; });
    // The label file is only looked for, not changed, and it is checked before the counts are
    // touched, so a missing twin label leaves every file as it was.
    if (!found || !FindLabelFile(planFolder, newLabel) || !AddCountsAndDelete(*found, newPattern)) {
        return 0;
    }
    // The companion goes with its pattern; should it stay, the plan still holds its twin.
    std::error_code error;
    // The removal's result is ignored: the merge already counts as done.
    std::filesystem::remove(newLabel, error);
    return 1;
}

int MergeIntoPattern(const std::filesystem::path& planFolder, const std::string& fragment,
                     const std::filesystem::path& newPattern) {
    // The fragment is a plain, case-sensitive substring test on the whole path string as
    // ListPatternFiles gives it.
    const auto found = FindPattern(planFolder, newPattern, [&](const std::filesystem::path& path) {
        return path.string().find(fragment) != std::string::npos;
    });
    return found ? AddCountsAndDelete(*found, newPattern) : 0;
}

#pragma once
// Folding a newly written pattern file into an identical one of its plan: the identical file's
// planned and remaining counts grow by the new file's and the new file goes, so that a plan keeps
// one pattern per distinct layout.

#include <filesystem>
#include <string>

#include "kerfpilot/pattern/patternboard.h"

// 1 when codes, parents, child and cut counts are equal, sizes, trims and positions differ by at
// most 0.0001 mm, and the cut entries in use have equal kinds and repeat counts and distances
// within 0.0001 mm.
int SameBoard(const PatternBoard& a, const PatternBoard& b);
// 1 for two different sound pattern files of one length with the same sheet, kerf, boards, trim
// and material; counts, utilisation and label layers are not compared.
int SamePattern(const std::filesystem::path& a, const std::filesystem::path& b);
// 1 for two different files with the same bytes.
int SameLabelFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Merges the new pattern into the first pattern file of the plan folder (in name order without
// case) that is the same pattern, provided the folder also holds a ".lab" file the same as the
// new label file: the counts are added and both new files deleted; 1 merged. 0 leaves every file
// as it was, also when the new pattern cannot be deleted.
int MergeIdenticalPattern(const std::filesystem::path& planFolder,
                          const std::filesystem::path& newPattern,
                          const std::filesystem::path& newLabel);
// The same among the pattern files whose path holds the fragment, without label files.
int MergeIntoPattern(const std::filesystem::path& planFolder, const std::string& fragment,
                     const std::filesystem::path& newPattern);

#pragma once
// A new pattern file of a plan under the first free name made from a base name.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "kerfpilot/editor/names.h"

class PatternModel;

// Writes the model to <plan>/<base>_NNN.NCP, the first number whose file the plan lacks (the
// base is upper-cased in place). The file is created new, never over another; a failed write
// leaves no file. The path written, or none with the path tried in failedPath and the system's
// reason in why.
std::optional<std::filesystem::path> WriteNewPatternFile(UniquePatternNames& names,
                                                         std::string& base, PatternModel& model,
                                                         std::filesystem::path& failedPath,
                                                         std::error_code& why);

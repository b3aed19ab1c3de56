#pragma once
// The program folder: where the station keeps its settings, plans, logs and language files.

#include <filesystem>

// The folder of the running executable, unless SetAppFolder chose another (tests do).
const std::filesystem::path& AppFolder();
void SetAppFolder(const std::filesystem::path& folder);

#pragma once
// The program folder: where the station keeps its settings, plans, logs and language files.

#include <filesystem>

// The folder of the running executable, unless SetAppFolder chose another (tests do).
const std::filesystem::path& AppFolder();
void SetAppFolder(const std::filesystem::path& folder);

// Removes what saves killed before their rename left in the folders the station writes: the
// program folder, ini/, log/, NCData/ and each plan folder in it. Only the station's own save
// files of processes no longer running go.
void RemoveStationLeftovers(const std::filesystem::path& programFolder);

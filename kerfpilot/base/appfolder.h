#pragma once
// The program folder: where the station keeps its settings, plans, logs and language files.

#include <filesystem>
#include <string>

// The folder of the running executable, unless SetAppFolder chose another (tests do).
const std::filesystem::path& AppFolder();
void SetAppFolder(const std::filesystem::path& folder);

// The station's temporary folder: the user's own (files::UserTemporaryFolder), "kerfpilot-<uid>"
// when the desktop names no runtime folder; empty when there is none.
std::filesystem::path StationTemporaryFolder();

// The name of the undo store kept in the temporary folder for the station on that program folder.
// Stations on different program folders run side by side and share the temporary folder: each
// keeps its own store, named after its folder (the same name on every run). Where something that
// cannot be moved holds that name, the store goes beside it under alternative 1, 2 and so on.
std::string UndoStoreName(const std::filesystem::path& programFolder, int alternative = 0);

// Removes what saves killed before their rename left in the folders the station writes: the
// program folder, ini/, log/, QLprint/ (the label text files), NCData/ and each plan folder in it.
// Only the station's own save files of processes no longer running go.
void RemoveStationLeftovers(const std::filesystem::path& programFolder);

#pragma once
// What saves of Labelsmith left behind when they were killed before their rename.

#include <filesystem>
#include <vector>

// Removes the new files of killed saves (of processes no longer running) from the folders the
// editor writes: those of the given label files, the document type's folders in the data folder
// and the program folder (where a session's end saves an untitled label); nothing else.
void RemoveLeftoverSaves(const std::vector<std::filesystem::path>& labelFiles,
                         const std::filesystem::path& dataHome,
                         const std::filesystem::path& programFolder);

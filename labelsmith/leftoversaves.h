#pragma once
// What saves of Labelsmith left behind when they were killed before their rename.

#include <filesystem>
#include <vector>

// Removes the new files of killed saves (of processes no longer running) from the folders of the
// given files, and nothing else.
void RemoveLeftoverSavesBeside(const std::vector<std::filesystem::path>& files);

#include "labelsmith/leftoversaves.h"

#include <set>

#include "platform/text/files.h"

void RemoveLeftoverSavesBeside(const std::vector<std::filesystem::path>& files) {
    std::set<std::filesystem::path> folders;
    for (const std::filesystem::path& file : files) {
        if (file.has_parent_path()) {
            folders.insert(file.parent_path());
        }
    }
    for (const std::filesystem::path& folder : folders) {
        files::RemoveLeftoverSaves(folder);
    }
}

/*
 * Gathers each folder the editor saves into and has files::RemoveLeftoverSaves clear each one.
 */
#include "labelsmith/leftoversaves.h"

#include <set>

#include "labelsmith/documenttype.h"
#include "platform/text/files.h"

void RemoveLeftoverSaves(const std::vector<std::filesystem::path>& labelFiles,
                         const std::filesystem::path& dataHome,
                         const std::filesystem::path& programFolder) {
    // A set, so a folder shared by several label files is cleared only once; a bare file name adds
    // no folder.
    std::set<std::filesystem::path> folders = {programFolder};
    for (const std::filesystem::path& file : labelFiles) {
        if (file.has_parent_path()) {
            folders.insert(file.parent_path());
        }
    }
    for (const std::filesystem::path& folder : DocumentTypeFolders(dataHome)) {
        folders.insert(folder);
    }
    for (const std::filesystem::path& folder : folders) {
        files::RemoveLeftoverSaves(folder);
    }
}

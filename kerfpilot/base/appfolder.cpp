#include "kerfpilot/base/appfolder.h"

#include <system_error>

#include "platform/text/files.h"

namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::current_path() : exe.parent_path();
    }();
    return folder;
}

}  // namespace

const std::filesystem::path& AppFolder() {
    return Folder();
}

void SetAppFolder(const std::filesystem::path& folder) {
    Folder() = folder;
}

void RemoveStationLeftovers(const std::filesystem::path& programFolder) {
    const std::filesystem::path dataRoot = programFolder / "NCData";
    for (const auto& folder :
         {programFolder, programFolder / "ini", programFolder / "log", dataRoot}) {
        files::RemoveLeftoverSaves(folder);
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataRoot, error)) {
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            files::RemoveLeftoverSaves(entry.path());
        }
    }
}

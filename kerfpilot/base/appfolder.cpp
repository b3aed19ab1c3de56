#include "kerfpilot/base/appfolder.h"

#include <system_error>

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

/*
 * Keeps the program folder in one function-local static that AppFolder reads and SetAppFolder
 * overwrites, and derives from a folder both the undo store's file name and the folders swept for
 * leftover saves.
 */
#include "kerfpilot/base/appfolder.h"

#include <cstdint>
#include <system_error>

#include "platform/text/files.h"
#include "platform/text/numbers.h"

namespace {

std::filesystem::path& Folder() {
    // Set once, on the first call of either function, from the executable's link in /proc; if that
    // cannot be read, the current directory at that moment is used.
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

std::filesystem::path StationTemporaryFolder() {
    return files::UserTemporaryFolder("kerfpilot");
}

std::string UndoStoreName(const std::filesystem::path& programFolder, int alternative) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // Hashes the path's bytes, so the same folder gives the same 16-digit hex key on every run.
    for (const unsigned char c : programFolder.string()) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    const auto key = static_cast<unsigned long long>(hash);
    return alternative == 0 ? text::FormatC("patternundoredo-%016llx.tmp", key)
                            : text::FormatC("patternundoredo-%016llx-%d.tmp", key, alternative);
}

void RemoveStationLeftovers(const std::filesystem::path& programFolder) {
    const std::filesystem::path dataRoot = programFolder / "NCData";
    for (const auto& folder : {programFolder, programFolder / "ini", programFolder / "log",
                               programFolder / "QLprint", dataRoot}) {
        files::RemoveLeftoverSaves(folder);
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataRoot, error)) {
        // Only one level of NCData is swept, and linked folders are skipped.
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            files::RemoveLeftoverSaves(entry.path());
        }
    }
}

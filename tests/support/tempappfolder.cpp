/*
 * Gives a test a program folder: the shared one named by kSharedAppFolderVariable, which is kept,
 * or a fresh folder under the system temporary path, which is removed at the end. The constructor
 * records the previous AppFolder, and the destructor restores it before any removal.
 */
#include "tests/support/tempappfolder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kerfpilot/base/appfolder.h"

TempAppFolder::TempAppFolder() : previousAppFolder_(AppFolder()) {
    // A shared folder is used as it is and marked kept, so the destructor only restores AppFolder
    // and deletes nothing.
    if (const char* shared = getenv(kSharedAppFolderVariable)) {
        path_ = shared;
        kept_ = true;
        SetAppFolder(path_);
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kp-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so afterwards pattern holds the
    // created folder's path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary program folder");
    }
    path_ = pattern;
    SetAppFolder(path_);
}

TempAppFolder::~TempAppFolder() {
    SetAppFolder(previousAppFolder_);
    if (kept_) {
        return;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempAppFolder::WriteFile(const std::filesystem::path& relative,
                                               std::string_view bytes) const {
    const auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

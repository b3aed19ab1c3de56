#pragma once
// Gives a test its own empty program folder and points AppFolder at it; removed afterwards, with
// the undo store that a document on it left in the temporary folder. A test process that a test
// started on a folder of its own (kSharedAppFolderVariable) works in that folder and leaves it.

#include <filesystem>
#include <string>
#include <string_view>

inline constexpr const char* kSharedAppFolderVariable = "KP_TEST_APP_FOLDER";

class TempAppFolder {
public:
    TempAppFolder();
    ~TempAppFolder();
    TempAppFolder(const TempAppFolder&) = delete;
    TempAppFolder& operator=(const TempAppFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes bytes to a file below the folder, creating its sub-folders; returns its path.
    std::filesystem::path WriteFile(const std::filesystem::path& relative,
                                    std::string_view bytes) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previousAppFolder_;
    bool kept_ = false;
};

// The whole content of a file, as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

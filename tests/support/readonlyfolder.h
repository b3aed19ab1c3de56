#pragma once
// Makes a folder and the folders below it read-only for the scope, as a site's program folder on
// a read-only mount is. Root writes anyway, so a test run as root works as an unprivileged user
// meanwhile.

#include <filesystem>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    void SetFolderModes(std::filesystem::perms perms) const;

    std::filesystem::path folder_;
    bool droppedRoot_ = false;
};

#pragma once
// Mounts a small file system at a folder and fills it, as a site's disk is when it is full: a new
// file can still be made there, but no byte written into it. The mount is private to the test
// process (its own mount namespace; as an unprivileged user, in a user namespace of its own) and
// goes away with the scope.

#include <filesystem>
#include <string>

class FullFileSystem {
public:
    // With keepFiles, the folder's files are copied into the small file system before it fills,
    // as files a site had before its disk filled up.
    explicit FullFileSystem(const std::filesystem::path& folder, bool keepFiles = false);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    // Empty when mounted; otherwise why not (the test then skips).
    const std::string& Failure() const { return failure_; }

private:
    std::filesystem::path folder_;
    std::string failure_;
    bool mounted_ = false;
};

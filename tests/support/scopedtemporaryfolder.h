#pragma once
// Points TMPDIR at a test's own folder and hides the desktop's runtime folder, so that what one
// test program keeps in the user's temporary folder (the undo store) never meets another's;
// restores both afterwards.

#include <filesystem>
#include <optional>
#include <string>

class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::filesystem::path& folder);
    ~ScopedTemporaryFolder();
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

private:
    std::optional<std::string> previous_;
    std::optional<std::string> previousRuntime_;
};

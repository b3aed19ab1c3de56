#pragma once
// Runs a piece of a test in a child process whose writes can fail: under a file-size limit, or on
// a small filesystem of its own. The child's exit code is the body's result.

#include <cstdint>
#include <filesystem>
#include <functional>

// The exit code of a child that could not set up what it was asked for.
constexpr int kChildSetupFailed = 77;

// Every file the body writes stops at `bytes` (SIGXFSZ ignored: a write past it fails with EFBIG).
int RunUnderFileSizeLimit(std::uint64_t bytes, const std::function<int()>& body);

// The body runs with a tmpfs of `bytes` mounted on `folder` in a mount namespace of its own, which
// vanishes with the child; kChildSetupFailed where the machine allows no such mount.
int RunOnSmallFilesystem(const std::filesystem::path& folder, std::uint64_t bytes,
                         const std::function<int()>& body);

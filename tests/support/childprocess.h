#pragma once
// Runs a piece of a test in a child process whose writes can fail: under a file-size limit, or on
// a small filesystem of its own. The child's exit code is the body's result. And runs a program
// as a process of its own, as a desktop starts it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The exit code of a child that could not set up what it was asked for.
constexpr int kChildSetupFailed = 77;

// Every file the body writes stops at `bytes` (SIGXFSZ ignored: a write past it fails with EFBIG).
int RunUnderFileSizeLimit(std::uint64_t bytes, const std::function<int()>& body);

// The body runs with a tmpfs of `bytes` mounted on `folder` in a mount namespace of its own, which
// vanishes with the child; kChildSetupFailed where the machine allows no such mount.
int RunOnSmallFilesystem(const std::filesystem::path& folder, std::uint64_t bytes,
                         const std::function<int()>& body);

// The body runs as the user "nobody" (no supplementary groups), as an operator's account without
// the rights of the files' owner; kChildSetupFailed where this process cannot change its user.
int RunAsUserWithoutRights(const std::function<int()>& body);

// A save of the file killed before its rename, as a session's end or a crash leaves one: a
// process writes the save's new file (2 MB) beside the file and dies. The leftover's path.
std::filesystem::path KilledSave(const std::filesystem::path& file);

// A program started with arguments and changes to the environment (an empty value removes the
// variable), its standard error kept in a file; killed when still running at the end.
class ChildProgram {
public:
    ChildProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::filesystem::path& errorFile);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const;
    // The exit code, or 128 + the signal that ended it; none when it still runs after the wait.
    std::optional<int> WaitForEnd(std::chrono::milliseconds wait);
    // What it wrote to its standard error so far.
    std::string ErrorOutput() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path errorFile_;
};

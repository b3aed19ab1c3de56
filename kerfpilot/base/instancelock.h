#pragma once
// The lock that keeps one station per program folder: an advisory lock on a file in the folder.
// The system releases it with the process however that ends, so a file that a crash or a power
// cut left behind never blocks a start; only a running station holds the lock.

#include <filesystem>
#include <system_error>

class InstanceLock {
public:
    enum class Result {
        Taken,          // this process holds the lock
        HeldElsewhere,  // another process holds it
        Failed,         // the file cannot be opened or locked; Error() says why
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates the file where it is missing and takes the lock on it.
    Result Take(const std::filesystem::path& file);
    std::error_code Error() const { return error_; }
    // Removes the file and lets the lock go; nothing when no lock is held.
    void Release();

private:
    int fd_ = -1;
    std::filesystem::path file_;
    std::error_code error_;
};

/*
 * Helpers for files on POSIX. Reads refuse anything but regular files of bounded size. A file is
 * replaced through a temporary written beside it, flushed and renamed over the old one, keeping
 * its mode. Temporaries whose writing process has ended can be removed, and each user gets a
 * folder for temporary files. TemporaryPathBeside names temporaries with a prefix, the process id
 * and a counter; SavingProcess reads the id back so RemoveLeftoverSaves can spare files of running
 * processes. Functions that clean up after a failure restore errno first, so the caller can report
 * the cause.
 */
#include "platform/text/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace files {

namespace {

constexpr std::string_view kSavePrefix = ".kp-save-";

// The digits of a whole decimal number, or nullopt.
std::optional<long> WholeNumber(std::string_view digits) {
    long value = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars for long would accept a minus sign, so a leading '-' is rejected here. Trailing
    // characters and out-of-range values fail too.
    if (digits.empty() || status != std::errc() || end != digits.data() + digits.size() ||
        digits.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// The process that wrote a file named as TemporaryPathBeside names it, or nullopt for any other
// name.
std::optional<pid_t> SavingProcess(std::string_view name) {
    // Example: ".kp-save-123-4" gives 123. A name without a dash, with pid 0 or with a non-numeric
    // counter gives nullopt.
    if (!name.starts_with(kSavePrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(kSavePrefix.size());
    const auto dash = name.find('-');
    const auto pid = WholeNumber(name.substr(0, dash));
    if (dash == std::string_view::npos || !pid || *pid <= 0 ||
        !WholeNumber(name.substr(dash + 1))) {
        return std::nullopt;
    }
    return static_cast<pid_t>(*pid);
}

bool IsRunning(pid_t pid) {
    // Signal 0 only checks that the process exists. EPERM means it exists under another user, so
    // it still counts as running. The order of || ensures errno is read only after kill has
    // failed.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// A folder of this user's alone: no link, the user's own, closed to everyone else.
bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat status {};
    // lstat does not follow a link, so a link to a folder does not show as a directory and fails
    // the check.
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // EINTR retries. A zero-byte write counts as failure, so the loop cannot spin. After a
        // partial write the loop goes on with the rest.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReadAt(int fd, std::int64_t offset, std::size_t size, std::string& bytes) {
    // bytes takes the full size before reading, and on failure it keeps that size with only part
    // filled. A zero return means end of file came before size bytes, as when the file shrank.
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

int OpenRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; the type check then turns the
    // FIFO away with ESPIPE.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = ESPIPE;
    else if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
        error = EFBIG;
    // Reads of a regular file wait for the disk as usual.
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::uint64_t maxBytes) {
    const int fd = OpenRegularFile(path, maxBytes);
    if (fd < 0)
        return false;
    struct stat status {};
    // The size comes from the open descriptor, so the read takes the bytes up to the size at that
    // moment.
    const bool read =
        ::fstat(fd, &status) == 0 && ReadAt(fd, 0, static_cast<std::size_t>(status.st_size), bytes);
    const int error = errno;
    ::close(fd);
    errno = error;
    return read;
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path) {
    // The process id sets names apart between processes, and the atomic counter between threads
    // and calls within one process, e.g. ".kp-save-4242-0".
    static std::atomic<unsigned> saveNumber{0};
    // No extension in the name: a left-over file must never pass for a pattern or a workbook.
    return path.parent_path() / (std::string(kSavePrefix) + std::to_string(::getpid()) + "-" +
                                 std::to_string(saveNumber++));
}

int RemoveLeftoverSaves(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code error;
    // Given an error code, a folder that cannot be opened yields no entries and the count stays 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto pid = SavingProcess(entry.path().filename().string());
        // is_regular_file follows links, so the separate symlink test keeps a link from being
        // removed. Files of this process and of any running one are kept.
        if (pid && entry.is_regular_file(error) && !entry.is_symlink(error) && !IsRunning(*pid) &&
            std::filesystem::remove(entry.path(), error)) {
            ++removed;
        }
    }
    return removed;
}

bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path temporary = TemporaryPathBeside(path);
    // O_EXCL refuses an existing file at the temporary name instead of writing through it. The
    // umask narrows the 0666 mode.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // fsync comes before the rename, so the name never points at content not yet on disk.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || !RenameOver(temporary, path)) {
        const int error = errno;  // the caller may say why
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

bool RenameOver(const std::filesystem::path& written, const std::filesystem::path& path) {
    // A new file carries the default mode; the replaced one keeps its own (a read-only file
    // stays read-only).
    struct stat replaced {};
    // stat follows a link at path. When path does not exist, the new file keeps the mode the umask
    // gave it. A failed chmod stops the rename, and ReplaceFile then removes the temporary.
    if (::stat(path.c_str(), &replaced) == 0 &&
        ::chmod(written.c_str(), replaced.st_mode & 07777) != 0)
        return false;
    return std::rename(written.c_str(), path.c_str()) == 0;
}

bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::string bytes;
    // The whole source is held in memory, within ReadWholeFile's size limit.
    return ReadWholeFile(from, bytes) && ReplaceFile(to, bytes);
}

std::filesystem::path UserTemporaryFolder(std::string_view name) {
    // XDG_RUNTIME_DIR is used only when it is absolute and passes IsPrivateFolder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime == '/' && IsPrivateFolder(runtime)) {
        return runtime;
    }
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        errno = error.value();
        return {};
    }
    const std::filesystem::path folder =
        base / (std::string(name) + "-" + std::to_string(::geteuid()));
    // EEXIST alone is not enough: a folder already there must still pass IsPrivateFolder, whoever
    // made it.
    if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(folder)) {
        return folder;
    }
    // Made once a process, so that every caller finds the same folder.
    static std::mutex guard;
    static std::map<std::filesystem::path, std::filesystem::path> madeBeside;
    const std::lock_guard lock(guard);
    // The remembered folder is checked again on each call, and a new one is made if it no longer
    // passes.
    if (const auto made = madeBeside.find(folder);
        made != madeBeside.end() && IsPrivateFolder(made->second)) {
        return made->second;
    }
    std::string unforeseen = folder.string() + "-XXXXXX";
    // mkdtemp replaces the six X's with characters of its own choosing and creates the folder with
    // mode 0700.
    if (::mkdtemp(unforeseen.data()) == nullptr) {
        return {};
    }
    return madeBeside[folder] = unforeseen;
}

}  // namespace files

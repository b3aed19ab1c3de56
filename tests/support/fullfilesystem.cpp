/*
 * Turns a folder into a full, small file system for a test. If asked, the folder's files are read
 * first. The process then enters a mount namespace of its own, makes mount propagation private and
 * mounts a 64 KiB tmpfs on the folder. The kept files are written back into the tmpfs, and a
 * filler file is written until writes fail. failure_ names the first step that failed; the
 * destructor unmounts only when the mount was made.
 */
#include "tests/support/fullfilesystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/files.h"

namespace {

constexpr char kSize[] = "size=64k";

// True only when a single write took every byte and the close succeeded.
bool WriteText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// A mount namespace of the process's own, where it may mount: root's at once, another user's
// inside a user namespace that maps the user to root (allowed only to a single-threaded process).
std::string EnterOwnMountNamespace() {
    // Succeeds directly for a process with mount rights; otherwise a user namespace is needed as
    // well.
    if (::unshare(CLONE_NEWNS) == 0) {
        return {};
    }
    // Read before unshare, because they are the outside IDs that the maps below must name.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    // setgroups must be denied before an unprivileged process may write gid_map. Each map makes
    // inside ID 0 stand for the caller's one ID: uid 1000 writes "0 1000 1".
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return "no user namespace mapping";
    }
    return {};
}

// The regular files directly in the folder, with their bytes.
std::vector<std::pair<std::filesystem::path, std::string>> FilesIn(
    const std::filesystem::path& folder) {
    std::vector<std::pair<std::filesystem::path, std::string>> kept;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string bytes;
        if (entry.is_regular_file() && files::ReadWholeFile(entry.path(), bytes)) {
            kept.emplace_back(entry.path(), std::move(bytes));
        }
    }
    return kept;
}

}  // namespace

FullFileSystem::FullFileSystem(const std::filesystem::path& folder, bool keepFiles)
    : folder_(folder) {
    // Files are read before mounting, because the tmpfs hides the folder's former contents.
    const auto kept = keepFiles ? FilesIn(folder) : decltype(FilesIn(folder)){};
    failure_ = EnterOwnMountNamespace();
    if (!failure_.empty()) {
        return;
    }
    // Mounts made from here stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, kSize) != 0) {
        // errno comes from whichever of the two mounts failed.
        failure_ = std::string("no tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    for (const auto& [path, bytes] : kept) {
        // The same paths now lie on the tmpfs. Kept files larger than 64 KiB in total make this
        // fail.
        if (!files::ReplaceFile(path, bytes)) {
            failure_ = "cannot keep " + path.string();
            return;
        }
    }
    const std::string filler = (folder_ / ".filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const char block[4096] = {};
    // The loop ends on the first write that returns 0 or -1, normally when the tmpfs has no space
    // left.
    while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
    }
    if (fd < 0 || ::close(fd) != 0) {
        failure_ = "cannot fill the file system";
    }
}

// MNT_DETACH detaches the mount even while files on it are still open.
FullFileSystem::~FullFileSystem() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

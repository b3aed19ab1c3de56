#include "tests/support/childprocess.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

int RunInChild(const std::function<bool()>& setUp, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(setUp() ? body() : kChildSetupFailed);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

int RunUnderFileSizeLimit(std::uint64_t bytes, const std::function<int()>& body) {
    return RunInChild(
        [bytes] {
            const rlimit limit{bytes, bytes};
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR &&
                   ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        body);
}

int RunOnSmallFilesystem(const std::filesystem::path& folder, std::uint64_t bytes,
                         const std::function<int()>& body) {
    return RunInChild(
        [&folder, bytes] {
            const std::string options = "size=" + std::to_string(bytes);
            return ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        },
        body);
}

#include "tests/support/childprocess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

// The child leaves through _exit, so no exit handlers or test teardown run in it. A failed set-up
// exits with kChildSetupFailed. The result is -1 if the fork or the wait fails, or if the child
// ends by a signal.
int RunInChild(const std::function<bool()>& setUp, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(setUp() ? body() : kChildSetupFailed);
    }
    int status = 0;
    // child < 0 is tested first so that waitpid never receives -1, which would wait for any child.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Any variable named in changes is dropped from the inherited set, and an empty value leaves it
// unset: {"HOME", ""} removes HOME, and {"LANG", "C"} replaces LANG.
std::vector<std::string> ChangedEnvironment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // For an entry with no '=', npos makes the whole entry the name.
        if (!changes.contains(variable.substr(0, variable.find('=')))) {
            variables.push_back(variable);
        }
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) {
            variables.push_back(name + "=" + value);
        }
    }
    return variables;
}

// The C form of a list of strings, valid while the strings live.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    // The pointers point into the strings themselves, so the strings must not be resized or
    // destroyed while the list is in use; the trailing null ends it, as spawn expects.
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

int RunUnderFileSizeLimit(std::uint64_t bytes, const std::function<int()>& body) {
    return RunInChild(
        [bytes] {
            const rlimit limit{bytes, bytes};
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child; the soft and hard limits are equal.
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
            // A fresh mount namespace with / made recursively private keeps the tmpfs mount from
            // being seen outside the child.
            return ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        },
        body);
}

int RunAsUserWithoutRights(const std::function<int()>& body) {
    constexpr uid_t kNobody = 65534;
    return RunInChild(
        [] {
            // Groups are dropped and the gid is set before the uid, because once the uid is
            // changed the process may no longer change its groups.
            return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        },
        body);
}

ChildProgram::ChildProgram(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& errorFile)
    : errorFile_(errorFile) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = ChangedEnvironment(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stderr is opened on the file, created or truncated with mode 0644.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The temporary pointer lists last until the end of this full expression, which covers the
    // spawn; on failure pid_ becomes -1, so Signal, WaitForEnd and the destructor do nothing.
    if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, CStrings(argv).data(),
                    CStrings(envp).data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

// A child still running is killed and reaped; one already reaped by WaitForEnd has pid_ -1 and is
// skipped.
ChildProgram::~ChildProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void ChildProgram::Signal(int signal) const {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

// This polls every 20 ms and returns the exit code, or 128 plus the signal: SIGKILL, 9, gives 137.
// It returns nullopt on timeout, and always after the child has been reaped, because pid_ is then
// -1.
std::optional<int> ChildProgram::WaitForEnd(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string ChildProgram::ErrorOutput() const {
    // The whole file is read in binary, so any bytes the program wrote are kept.
    std::ifstream file(errorFile_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::filesystem::path KilledSave(const std::filesystem::path& file) {
    // $$ is the shell's own pid, the pid that spawn returns, so the name built on the last line
    // matches the 2097152-byte file, 2 MiB, that the shell leaves behind.
    const std::string script = "head -c 2097152 /dev/zero > .kp-save-$$-0 && kill -9 $$";
    pid_t pid = -1;
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The shell runs in the file's folder, so its relative output name lands beside the file.
    posix_spawn_file_actions_addchdir_np(&actions, file.parent_path().c_str());
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    // The shell is expected to end by its own SIGKILL, not by exiting.
    EXPECT_TRUE(WIFSIGNALED(status));
    return file.parent_path() / (".kp-save-" + std::to_string(pid) + "-0");
}

#include "tests/support/cupsscheduler.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/support/runcommand.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kStartWait = std::chrono::seconds(10);

// cupsd runs its filters as the user lp when started as root: its folders must be open to it.
fs::path MakeSchedulerFolder() {
    // Below /tmp, not TMPDIR: a Unix socket's path must stay short.
    char pattern[] = "/tmp/kp-cups-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr) << "cannot make a folder for the scheduler";
    const fs::path folder = made ? made : "/tmp/kp-cups-missing";
    for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp"}) {
        fs::create_directories(folder / sub);
    }
    chmod(folder.c_str(), 0755);
    return folder;
}

// Run as somebody else than root, the scheduler runs everything as that user.
std::string UserLines() {
    if (geteuid() == 0) {
        return {};
    }
    const passwd* user = getpwuid(geteuid());
    const group* group = getgrgid(getegid());
    if (user == nullptr || group == nullptr) {
        return {};
    }
    return std::string("User ") + user->pw_name + "\nGroup " + group->gr_name + "\nSystemGroup " +
           group->gr_name + "\n";
}

void WriteConfiguration(const fs::path& folder) {
    std::ofstream(folder / "cupsd.conf") << "Listen " << (folder / "sock").string() << "\n"
                                         << "LogLevel warn\n"
                                         << "Browsing No\n"
                                         << "WebInterface No\n"
                                         << "<Location />\n  Order allow,deny\n  Allow all\n"
                                         << "</Location>\n";
    std::ofstream(folder / "cups-files.conf")
        << "ServerRoot " << (folder / "root").string() << "\n"
        << "RequestRoot " << (folder / "spool").string() << "\n"
        << "CacheDir " << (folder / "cache").string() << "\n"
        << "StateDir " << (folder / "state").string() << "\n"
        << "TempDir " << (folder / "tmp").string() << "\n"
        << "ErrorLog " << (folder / "log" / "error_log").string() << "\n"
        << "AccessLog " << (folder / "log" / "access_log").string() << "\n"
        << "PageLog " << (folder / "log" / "page_log").string() << "\n"
        << "FileDevice Yes\n"
        << UserLines();
}

bool Answers(const fs::path& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

// Keeps everything written into a named pipe: the scheduler's file device truncates its file
// with every job, the pipe lets the output of all jobs add up.
class TestCupsScheduler::PipeReader {
public:
    explicit PipeReader(const fs::path& path) {
        mkfifo(path.c_str(), 0666);
        chmod(path.c_str(), 0666);
        // Opened for reading and writing, the pipe never reports an end between two jobs.
        fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(fd_, 0) << "cannot open the pipe " << path;
        thread_ = std::thread([this] { Read(); });
    }
    ~PipeReader() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string Text() {
        // What is still in the pipe comes in within one poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    void Read() {
        char buffer[65536];
        while (!stop_) {
            pollfd wait{fd_, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) {
                continue;
            }
            const ssize_t read = ::read(fd_, buffer, sizeof buffer);
            if (read > 0) {
                const std::lock_guard lock(mutex_);
                text_.append(buffer, static_cast<std::size_t>(read));
            }
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::string text_;
    std::thread thread_;
};

TestCupsScheduler::TestCupsScheduler() : folder_(MakeSchedulerFolder()) {
    if (const char* server = getenv("CUPS_SERVER")) {
        previousServer_ = server;
    }
    WriteConfiguration(folder_);
    cupsd_ = std::make_unique<ChildProgram>(
        "/usr/sbin/cupsd",
        std::vector<std::string>{"-f", "-c", (folder_ / "cupsd.conf").string(), "-s",
                                 (folder_ / "cups-files.conf").string()},
        std::map<std::string, std::string>{}, folder_ / "log" / "cupsd-stderr");
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    while (!Answers(folder_ / "sock") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(Running()) << "cupsd did not start: " << cupsd_->ErrorOutput();
    setenv("CUPS_SERVER", (folder_ / "sock").c_str(), 1);
}

TestCupsScheduler::~TestCupsScheduler() {
    Stop();
    outputs_.clear();
    if (previousServer_) {
        setenv("CUPS_SERVER", previousServer_->c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool TestCupsScheduler::Running() const {
    return Answers(folder_ / "sock");
}

void TestCupsScheduler::AddLabelQueue(const std::string& name, const std::string& description) {
    const fs::path pipe = folder_ / (name + ".epl");
    outputs_[name] = std::make_unique<PipeReader>(pipe);
    RunCommand("lpadmin -p '" + name + "' -E -v 'file://" + pipe.string() +
               "' -m drv:///sample.drv/zebraep2.ppd" +
               (description.empty() ? "" : " -D '" + description + "'"));
}

void TestCupsScheduler::RejectJobs(const std::string& queue) {
    RunCommand("cupsreject '" + queue + "'");
}

void TestCupsScheduler::Stop() {
    if (cupsd_ && cupsd_->Started()) {
        cupsd_->Signal(SIGTERM);
        cupsd_->WaitForEnd(kStartWait);
    }
    cupsd_.reset();
}

bool TestCupsScheduler::WaitForJobsDone(std::chrono::seconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!RunCommand("lpstat -o").empty()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::string TestCupsScheduler::CompletedJobs(const std::string& queue) const {
    return RunCommand("lpstat -W completed -o '" + queue + "'");
}

std::string TestCupsScheduler::PrinterOutput(const std::string& queue) {
    const auto reader = outputs_.find(queue);
    return reader == outputs_.end() ? std::string() : reader->second->Text();
}

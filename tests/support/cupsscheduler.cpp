/*
 * Starts a private cupsd in the foreground from a temporary folder that holds its configuration,
 * spool, cache, state, logs and socket. The constructor waits up to ten seconds for the socket to
 * accept a connection, then points CUPS_SERVER at it so that CUPS clients in this process use this
 * scheduler. Each queue added gets its own PrinterListener on a loopback port, whose thread
 * collects what the queue's backend sends. Queues are made and inspected with lpadmin, lpstat and
 * grep through RunCommand. The destructor stops cupsd, thawing it first if it was frozen, then
 * drops the listeners, restores the earlier CUPS_SERVER and removes the folder.
 */
#include "tests/support/cupsscheduler.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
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
#include <vector>

#include "tests/support/runcommand.h"

namespace fs = std::filesystem;

namespace {

// Bounds two waits: the socket answering at start, and cupsd ending after SIGTERM in Stop.
constexpr auto kStartWait = std::chrono::seconds(10);

// cupsd runs its filters as the user lp when started as root: its folders must be open to it.
fs::path MakeSchedulerFolder() {
    // Below /tmp, not TMPDIR: a Unix socket's path must stay short.
    char pattern[] = "/tmp/kp-cups-XXXXXX";
    // mkdtemp rewrites the six X's in place, so pattern then holds the new folder's name; it
    // returns nullptr on failure.
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr) << "cannot make a folder for the scheduler";
    // On failure a fixed name is used, so that the subfolders and configuration below still have a
    // path to go to.
    const fs::path folder = made ? made : "/tmp/kp-cups-missing";
    // These become ServerRoot, RequestRoot, CacheDir, StateDir, TempDir and the log folder in
    // WriteConfiguration.
    for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp"}) {
        fs::create_directories(folder / sub);
    }
    // mkdtemp creates the folder with mode 0700; 0755 lets a user other than the owner walk into
    // it.
    chmod(folder.c_str(), 0755);
    // Its filters (ghostscript rasterizing a PDF) write their temporary files there, as lp.
    chmod((folder / "tmp").c_str(), 01777);
    return folder;
}

// Run as somebody else than root, the scheduler runs everything as that user.
std::string UserLines() {
    // As root no User or Group lines are written, so cupsd's own defaults apply.
    if (geteuid() == 0) {
        return {};
    }
    const passwd* user = getpwuid(geteuid());
    const group* group = getgrgid(getegid());
    // When the account or group has no entry, no lines are written and cupsd's defaults apply.
    if (user == nullptr || group == nullptr) {
        return {};
    }
    return std::string("User ") + user->pw_name + "\nGroup " + group->gr_name + "\nSystemGroup " +
           group->gr_name + "\n";
}

void WriteConfiguration(const fs::path& folder) {
    // The only Listen line is the Unix socket, so the scheduler opens no network port. The
    // Location block allows every client on every path.
    std::ofstream(folder / "cupsd.conf") << "Listen " << (folder / "sock").string()
                                         << "\n"
                                         // The jobs' options show in the log.
                                         << "LogLevel debug\n"
                                         // Kept whole: the jobs' options are read from it.
                                         << "MaxLogSize 0\n"
                                         << "Browsing No\n"
                                         << "WebInterface No\n"
                                         << "<Location />\n  Order allow,deny\n  Allow all\n"
                                         << "</Location>\n";
    // Every file location points inside the folder, so this scheduler has no shared state with the
    // system's CUPS files.
    std::ofstream(folder / "cups-files.conf")
        << "ServerRoot " << (folder / "root").string() << "\n"
        << "RequestRoot " << (folder / "spool").string() << "\n"
        << "CacheDir " << (folder / "cache").string() << "\n"
        << "StateDir " << (folder / "state").string() << "\n"
        << "TempDir " << (folder / "tmp").string() << "\n"
        << "ErrorLog " << (folder / "log" / "error_log").string() << "\n"
        << "AccessLog " << (folder / "log" / "access_log").string() << "\n"
        << "PageLog " << (folder / "log" / "page_log").string() << "\n"
        << UserLines();
}

// Readiness is judged by one connect attempt: true only when something accepts on the socket. Both
// the start-up wait and Running rely on it.
bool Answers(const fs::path& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf truncates a path longer than sun_path, which is why the folder is made under /tmp.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Only whether connect succeeded matters, so the socket is closed at once.
    close(fd);
    return connected;
}

}  // namespace

// A network label printer on 127.0.0.1: keeps every byte the queue's backend sends it and
// closes each connection once the backend has said all, as a printer does.
class TestCupsScheduler::PrinterListener {
public:
    // sin_port is left at zero, so bind lets the kernel pick a free port; getsockname then reads
    // the chosen port back into address.
    PrinterListener() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool listening =
            bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener_, 8) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        EXPECT_TRUE(listening) << "cannot listen for the printer";
        port_ = ntohs(address.sin_port);
        // The thread starts last, once listener_ and port_ are set.
        thread_ = std::thread([this] { Serve(); });
    }
    // Setting stop_ ends Serve's loop within one 100 ms poll. connections_ is only closed here
    // after join, when the thread no longer touches it.
    ~PrinterListener() {
        stop_ = true;
        thread_.join();
        for (const pollfd& connection : connections_) {
            close(connection.fd);
        }
        close(listener_);
    }
    int Port() const { return port_; }
    // The sleep runs outside the lock; the copy is taken under the same mutex that Receive appends
    // under.
    std::string Bytes() {
        // What is still on its way comes in within one poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    void Serve() {
        while (!stop_) {
            // Rebuilt every round: index 0 is the listener, followed by the connections in order,
            // so waits[i] for i ≥ 1 is connections_[i-1] as it was at this poll.
            std::vector<pollfd> waits{{listener_, POLLIN, 0}};
            waits.insert(waits.end(), connections_.begin(), connections_.end());
            // The 100 ms timeout makes stop_ get checked at least that often; timeouts and errors
            // just start the next round.
            if (poll(waits.data(), waits.size(), 100) <= 0) {
                continue;
            }
            if (waits[0].revents & POLLIN) {
                const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    connections_.push_back({connection, POLLIN, 0});
                }
            }
            for (std::size_t i = 1; i < waits.size(); ++i) {
                // Any event, including a hang-up or an error, leads to a read. A read of 0 or -1
                // closes that connection and removes it from connections_ by fd; waits is a copy,
                // so the loop is unaffected.
                if (waits[i].revents != 0 && !Receive(waits[i].fd)) {
                    close(waits[i].fd);
                    std::erase_if(connections_,
                                  [&](const pollfd& c) { return c.fd == waits[i].fd; });
                }
            }
        }
    }
    // False at the connection's end.
    bool Receive(int connection) {
        char buffer[65536];
        // At most 64 KiB per event; anything left over is reported again by the next poll.
        const ssize_t read = ::read(connection, buffer, sizeof buffer);
        if (read <= 0) {
            return false;
        }
        const std::lock_guard lock(mutex_);
        bytes_.append(buffer, static_cast<std::size_t>(read));
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
    std::vector<pollfd> connections_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::string bytes_;
    std::thread thread_;
};

// The earlier CUPS_SERVER is saved before it is overwritten, so the destructor can restore it.
TestCupsScheduler::TestCupsScheduler() : folder_(MakeSchedulerFolder()) {
    if (const char* server = getenv("CUPS_SERVER")) {
        previousServer_ = server;
    }
    WriteConfiguration(folder_);
    // -f keeps cupsd in the foreground, so the child itself is cupsd and Signal reaches it. -c and
    // -s name the two files written above. The empty map leaves the environment unchanged.
    cupsd_ = std::make_unique<ChildProgram>(
        "/usr/sbin/cupsd",
        std::vector<std::string>{"-f", "-c", (folder_ / "cupsd.conf").string(), "-s",
                                 (folder_ / "cups-files.conf").string()},
        std::map<std::string, std::string>{}, folder_ / "log" / "cupsd-stderr");
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    // Probes every 50 ms until the socket accepts or ten seconds pass. A timeout is not reported
    // here; the expectation below reports it together with cupsd's standard error.
    while (!Answers(folder_ / "sock") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(Running()) << "cupsd did not start: " << cupsd_->ErrorOutput();
    // Set even when the start failed. From here on, CUPS clients in this process use this
    // scheduler.
    setenv("CUPS_SERVER", (folder_ / "sock").c_str(), 1);
    setenv(kTestSchedulerVariable, "1", 1);
    unsetenv("WINPSK_OUTPUT_DIR");
}

// cupsd is stopped before the listeners go; each listener's destructor joins its thread. The
// folder is removed with errors ignored.
TestCupsScheduler::~TestCupsScheduler() {
    Stop();
    printers_.clear();
    unsetenv(kTestSchedulerVariable);
    if (previousServer_) {
        setenv("CUPS_SERVER", previousServer_->c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// A connect probe, not a check on the process.
bool TestCupsScheduler::Running() const {
    return Answers(folder_ / "sock");
}

void TestCupsScheduler::AddLabelQueue(const std::string& name, const std::string& description,
                                      int dotsPerInch) {
    // operator[] creates the entry or reuses it. Adding the same name again replaces its listener,
    // and the old listener's destructor ends its thread.
    auto& printer = printers_[name];
    printer = std::make_unique<PrinterListener>();
    RunCommand("lpadmin -p '" + name +
               "' -E -v socket://127.0.0.1:" + std::to_string(printer->Port()) +
               " -m drv:///sample.drv/zebraep2.ppd -o Resolution=" + std::to_string(dotsPerInch) +
               "dpi" + (description.empty() ? "" : " -D '" + description + "'"));
}

void TestCupsScheduler::AddPostScriptQueue(const std::string& name, const std::string& media) {
    auto& printer = printers_[name];
    printer = std::make_unique<PrinterListener>();
    RunCommand("lpadmin -p '" + name +
               "' -E -v socket://127.0.0.1:" + std::to_string(printer->Port()) +
               " -m drv:///sample.drv/generic.ppd -o media-default=" + media);
}

// The escaped brackets make grep match a literal "argv[5]=" rather than a bracket expression. -a
// treats the log as text, and -o keeps only the part from there to each line's end.
std::string TestCupsScheduler::JobOptions() const {
    return RunCommand("grep -a -o 'argv\\[5\\]=.*' '" + (folder_ / "log" / "error_log").string() +
                      "'");
}

void TestCupsScheduler::RejectJobs(const std::string& queue) {
    RunCommand("cupsreject '" + queue + "'");
}

// frozen_ lets Stop send SIGCONT first: a stopped process does not act on SIGTERM until it is
// continued.
void TestCupsScheduler::Freeze() {
    cupsd_->Signal(SIGSTOP);
    frozen_ = true;
}

void TestCupsScheduler::Thaw() {
    cupsd_->Signal(SIGCONT);
    frozen_ = false;
}

// Can be called more than once. After the first call frozen_ is false and cupsd_ is null, so only
// the reset runs.
void TestCupsScheduler::Stop() {
    if (frozen_) {
        Thaw();
    }
    if (cupsd_ && cupsd_->Started()) {
        cupsd_->Signal(SIGTERM);
        // Waits up to ten seconds. Resetting cupsd_ then destroys the ChildProgram, which kills
        // cupsd if it still runs.
        cupsd_->WaitForEnd(kStartWait);
    }
    cupsd_.reset();
}

bool TestCupsScheduler::WaitForJobsDone(std::chrono::seconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    // lpstat -o prints one line per unfinished job, so empty output is taken as no job left.
    while (!RunCommand("lpstat -o").empty()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::string TestCupsScheduler::CompletedJobs(const std::string& queue) const {
    // -W completed lists finished jobs instead of pending ones.
    return RunCommand("lpstat -W completed -o '" + queue + "'");
}

std::string TestCupsScheduler::PrinterOutput(const std::string& queue) {
    const auto printer = printers_.find(queue);
    // Empty for a queue never added. Otherwise Bytes first waits 300 ms, then copies what arrived.
    return printer == printers_.end() ? std::string() : printer->second->Bytes();
}

#include "tests/support/latecupsproxy.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting relay looks at its clock and whether the proxy is stopping.
constexpr int kStepMs = 10;
// An interim answer that libcups may wait for before it sends a request's body: passed at once.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

sockaddr_un Address(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

int ConnectTo(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Appends what the socket has; false at its end.
bool Receive(int fd, std::string& into) {
    char buffer[65536];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
        return false;
    }
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
}

}  // namespace

LateCupsProxy::LateCupsProxy(const fs::path& scheduler, std::string lateRequests,
                             std::chrono::milliseconds delay)
    : scheduler_(scheduler),
      socket_(scheduler.parent_path() / "late-sock"),
      lateRequests_(std::move(lateRequests)),
      delay_(delay) {
    if (const char* server = getenv("CUPS_SERVER")) {
        previousServer_ = server;
    }
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(socket_);
    const bool listening =
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, 16) == 0;
    EXPECT_TRUE(listening) << "cannot listen on " << socket_;
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    acceptor_ = std::thread([this] { Accept(); });
}

LateCupsProxy::~LateCupsProxy() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& relay : relays_) {
        relay.join();
    }
    close(listener_);
    std::error_code ignored;
    fs::remove(socket_, ignored);
    if (previousServer_) {
        setenv("CUPS_SERVER", previousServer_->c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
}

void LateCupsProxy::Accept() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, kStepMs) <= 0) {
            continue;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            relays_.emplace_back([this, client] { Relay(client); });
        }
    }
}

// One connection: the request passed on as it comes; the first answer, when the request is one
// to answer late, held until the delay has passed since it came, then everything passed on. An
// answer held when the scheduler closes the connection still goes out; a client that has gone
// ends the relay.
void LateCupsProxy::Relay(int client) {
    const int server = ConnectTo(scheduler_);
    std::string request;
    std::string answer;
    std::optional<bool> late;  // known once the request's start has come
    std::optional<Clock::time_point> holdUntil;
    bool clientOpen = true;
    bool serverOpen = server >= 0;
    while (clientOpen && (serverOpen || !answer.empty()) && !stopping_) {
        pollfd ends[2] = {{client, POLLIN, 0}, {serverOpen ? server : -1, POLLIN, 0}};
        poll(ends, 2, kStepMs);
        if (ends[0].revents != 0) {
            const std::size_t before = request.size();
            clientOpen = Receive(client, request);
            serverOpen = serverOpen && SendAll(server, std::string_view(request).substr(before));
            if (!late && request.size() >= lateRequests_.size()) {
                late = request.starts_with(lateRequests_);
            }
        }
        if (serverOpen && ends[1].revents != 0) {
            serverOpen = Receive(server, answer);
        }
        if (answer.starts_with(kContinue)) {
            clientOpen = SendAll(client, kContinue) && clientOpen;
            answer.erase(0, kContinue.size());
        }
        if (answer.empty()) {
            continue;
        }
        if (late.value_or(false) && !holdUntil) {
            holdUntil = Clock::now() + delay_;
            ++lateAnswers_;
        }
        if (!holdUntil || Clock::now() >= *holdUntil) {
            clientOpen = SendAll(client, answer) && clientOpen;
            answer.clear();
        }
    }
    close(client);
    if (server >= 0) {
        close(server);
    }
}

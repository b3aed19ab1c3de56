#pragma once
// A slow CUPS scheduler for a test: a proxy on a Unix socket of its own before the test's
// scheduler, which holds back the scheduler's answer to the requests that start with a given
// text ("POST /printers/" for the Print-Job requests of the label printer library, "" for all)
// and passes everything else on at once. The request itself reaches the scheduler unchanged, so
// what it asks for is done; only the client learns it late. While the proxy lives, CUPS_SERVER
// points at it.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class LateCupsProxy {
public:
    LateCupsProxy(const std::filesystem::path& scheduler, std::string lateRequests,
                  std::chrono::milliseconds delay);
    ~LateCupsProxy();
    LateCupsProxy(const LateCupsProxy&) = delete;
    LateCupsProxy& operator=(const LateCupsProxy&) = delete;

    // How many answers it has held back so far.
    int LateAnswers() const { return lateAnswers_; }

private:
    void Accept();
    void Relay(int client);

    std::filesystem::path scheduler_;
    std::filesystem::path socket_;
    std::string lateRequests_;
    std::chrono::milliseconds delay_;
    std::optional<std::string> previousServer_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> lateAnswers_{0};
    std::vector<std::thread> relays_;  // by the acceptor, joined by the destructor
    std::thread acceptor_;
};

#include "tests/support/garblingproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>

#include "tests/support/s7testplc.h"

namespace s7test {
namespace {

using namespace std::chrono_literals;

// How often a thread waiting on its sockets looks whether the proxy is stopping.
constexpr int kStopCheckMs = 50;
// TPKT (4), COTP data (3) and the S7 header of an answer (12).
constexpr std::size_t kFraming = 19;

int ConnectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The size of the first whole answer in the bytes: a TPKT frame (version 3, its length in bytes
// 2 and 3), or all of them when they do not begin with one; 0 while the frame is not yet whole.
std::size_t AnswerSize(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint8_t kTpktVersion = 3;
    constexpr std::size_t kTpktHeader = 4;
    if (bytes.empty() || bytes[0] != kTpktVersion) {
        return bytes.size();
    }
    if (bytes.size() < kTpktHeader) {
        return 0;
    }
    const std::size_t length = std::size_t(bytes[2]) << 8 | bytes[3];
    if (length < kTpktHeader) {
        return bytes.size();
    }
    return length <= bytes.size() ? length : 0;
}

// Whether the answer is the PLC's acknowledgement of a write: an S7 ack-data whose function,
// right after the header, is a write.
bool IsWriteAnswer(const std::vector<std::uint8_t>& answer) {
    constexpr std::size_t kProtocolAt = 7;
    constexpr std::size_t kKindAt = 8;
    constexpr std::uint8_t kAckData = 3;
    constexpr std::uint8_t kWriteFunction = 5;
    return answer.size() > kFraming && answer[kProtocolAt] == 0x32 && answer[kKindAt] == kAckData &&
           answer[kFraming] == kWriteFunction;
}

constexpr std::size_t kReferenceAt = 11;  // the S7 header's PDU reference, big-endian

std::uint16_t Reference(const std::vector<std::uint8_t>& frame) {
    return static_cast<std::uint16_t>(frame[kReferenceAt] << 8 | frame[kReferenceAt + 1]);
}

// Whether the request is a write (an S7 job, whose parameters follow its 10-byte header) with an
// item at M30.0: area 0x83, bit address 30 * 8.
bool WritesGroupReady(const std::vector<std::uint8_t>& request) {
    constexpr std::size_t kParametersAt = 17;
    constexpr std::size_t kItemSize = 12;
    constexpr std::uint8_t kJob = 1;
    constexpr std::uint8_t kWriteFunction = 5;
    if (request.size() < kParametersAt + 2 || request[7] != 0x32 || request[8] != kJob ||
        request[kParametersAt] != kWriteFunction) {
        return false;
    }
    for (std::size_t item = 0, at = kParametersAt + 2;
         item < request[kParametersAt + 1] && at + kItemSize <= request.size();
         ++item, at += kItemSize) {
        const unsigned bitAddress =
            request[at + 9] << 16 | request[at + 10] << 8 | request[at + 11];
        if (request[at + 8] == 0x83 && bitAddress == 30 * 8) {
            return true;
        }
    }
    return false;
}

// Every item of a write's answer said refused (0x0A, no such object).
void RefuseEveryItem(std::vector<std::uint8_t>& answer) {
    const std::size_t items = answer.size() > kFraming + 1 ? answer[kFraming + 1] : 0;
    for (std::size_t item = 0; item < items && kFraming + 2 + item < answer.size(); ++item) {
        answer[kFraming + 2 + item] = 0x0A;
    }
}

bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

Garbling Garbling::Mixed() {
    Garbling garbling;
    garbling.Flip = 0.04;
    garbling.CutShort = 0.02;
    garbling.Delay = 0.03;
    garbling.GarbageOnConnect = 0.3;
    return garbling;
}

Garbling Garbling::LateBy(std::chrono::milliseconds delay) {
    Garbling garbling;
    garbling.Delay = 1.0;
    garbling.ShortestDelay = delay;
    garbling.LongestDelay = delay;
    return garbling;
}

Garbling Garbling::HalfAnswers(double chance) {
    Garbling garbling;
    garbling.HalfAnswer = chance;
    return garbling;
}

GarblingProxy::GarblingProxy(std::uint16_t serverPort, std::uint32_t seed, Garbling garbling)
    : serverPort_(serverPort),
      seed_(seed),
      listener_(ListeningSocket(&port_)),
      garbling_(garbling),
      acceptor_([this] { Accept(); }) {}

GarblingProxy::~GarblingProxy() {
    stopping_ = true;
    acceptor_.join();
    for (auto& relay : relays_) {
        relay.join();
    }
    ::close(listener_);
}

void GarblingProxy::SetGarbling(const Garbling& garbling) {
    std::lock_guard lock(lock_);
    garbling_ = garbling;
}

Garbling GarblingProxy::Current() {
    std::lock_guard lock(lock_);
    return garbling_;
}

void GarblingProxy::Accept() {
    for (std::uint32_t connection = 0; !stopping_;) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kStopCheckMs) <= 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            // Each connection garbles by a seed of its own: one slow relay does not shift the
            // choices of the others.
            relays_.emplace_back(
                [this, client, seed = seed_ + ++connection] { Relay(client, seed); });
        }
    }
}

void GarblingProxy::Relay(int client, std::uint32_t seed) {
    std::mt19937 random(seed);
    const int server = ConnectTo(serverPort_);
    bool open = server >= 0;
    if (open && std::bernoulli_distribution(Current().GarbageOnConnect)(random)) {
        std::array<std::uint8_t, 24> garbage{};
        std::generate(garbage.begin(), garbage.end(), [&] { return random() & 0xFF; });
        ++garbled_;
        open = SendAll(client, garbage.data(), 1 + random() % garbage.size());
    }
    std::array<std::uint8_t, 4096> buffer{};
    std::vector<std::uint8_t> fromClient;  // what came of the requests not yet looked at
    std::vector<std::uint16_t> toRefuse;   // the references of answers to say refused
    std::vector<std::uint8_t> fromServer;  // what came of the answers not yet passed on
    bool silent = false;                   // after a half answer: the client's requests go nowhere
    while (open && !stopping_) {
        std::array<pollfd, 2> ends{pollfd{client, POLLIN, 0}, pollfd{server, POLLIN, 0}};
        if (::poll(ends.data(), ends.size(), kStopCheckMs) <= 0) {
            continue;
        }
        if (ends[0].revents) {
            const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
            open = got > 0 &&
                   (silent || SendAll(server, buffer.data(), static_cast<std::size_t>(got)));
            if (open) {
                fromClient.insert(fromClient.end(), buffer.begin(), buffer.begin() + got);
                NoteGroupReadyWrites(fromClient, toRefuse);
            }
        }
        if (!open || !ends[1].revents) {
            continue;
        }
        const ssize_t got = ::recv(server, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            break;
        }
        fromServer.insert(fromServer.end(), buffer.begin(), buffer.begin() + got);
        // Each whole answer on its own, as the module sends it; bytes that are no TPKT frame
        // go on as they came.
        for (std::size_t size = AnswerSize(fromServer); open && size > 0;
             size = AnswerSize(fromServer)) {
            std::vector<std::uint8_t> answer(fromServer.begin(), fromServer.begin() + size);
            fromServer.erase(fromServer.begin(), fromServer.begin() + size);
            if (IsWriteAnswer(answer) && std::erase(toRefuse, Reference(answer)) > 0) {
                ++garbled_;
                RefuseEveryItem(answer);
            }
            open = PassOn(client, std::move(answer), random, silent);
        }
    }
    ::close(client);
    if (server >= 0) {
        ::close(server);
    }
}

void GarblingProxy::NoteGroupReadyWrites(std::vector<std::uint8_t>& fromClient,
                                         std::vector<std::uint16_t>& toRefuse) {
    for (std::size_t size = AnswerSize(fromClient); size > 0; size = AnswerSize(fromClient)) {
        const std::vector<std::uint8_t> request(fromClient.begin(), fromClient.begin() + size);
        fromClient.erase(fromClient.begin(), fromClient.begin() + size);
        if (WritesGroupReady(request) && groupReadyAnswersToRefuse_ > 0) {
            --groupReadyAnswersToRefuse_;
            toRefuse.push_back(Reference(request));
        }
    }
}

bool GarblingProxy::PassOn(int client, std::vector<std::uint8_t> answer, std::mt19937& random,
                           bool& silent) {
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    const Garbling garbling = Current();
    if (IsWriteAnswer(answer) && chance(garbling.LoseWriteAnswer)) {
        ++garbled_;
        return false;
    }
    if (chance(garbling.Delay)) {
        ++garbled_;
        std::uniform_int_distribution<long> delay(garbling.ShortestDelay.count(),
                                                  garbling.LongestDelay.count());
        if (!WaitUntil(TurnAtTheModule(std::chrono::milliseconds(delay(random))))) {
            return false;
        }
    }
    std::size_t size = answer.size();
    if (chance(garbling.Flip)) {
        ++garbled_;
        answer[random() % std::min(size, kFraming)] ^= 1 + random() % 0xFF;
    }
    const bool cut = chance(garbling.CutShort);
    if (cut) {
        ++garbled_;
        size = random() % size;
    }
    if (!cut && chance(garbling.HalfAnswer)) {
        ++garbled_;
        size = std::max<std::size_t>(size / 2, 1);
        silent = true;
    }
    return SendAll(client, answer.data(), size) && !cut;
}

GarblingProxy::Time GarblingProxy::TurnAtTheModule(std::chrono::milliseconds delay) {
    std::lock_guard lock(lock_);
    moduleFree_ = std::max(moduleFree_, std::chrono::steady_clock::now()) + delay;
    return moduleFree_;
}

bool GarblingProxy::WaitUntil(Time then) const {
    while (!stopping_) {
        const auto left = then - std::chrono::steady_clock::now();
        if (left <= Time::duration::zero()) {
            return true;
        }
        std::this_thread::sleep_for(
            std::min<Time::duration>(left, std::chrono::milliseconds(kStopCheckMs)));
    }
    return false;
}

}  // namespace s7test

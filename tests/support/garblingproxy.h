#pragma once
// A TCP proxy on 127.0.0.1 between a client and a server (the station's link and a PLC), that
// garbles what the server answers as a bad line or a failing PLC does: answers with a byte of
// their framing flipped, answers cut short (the connection then closed), answers held back,
// half answers after which the line stays open and silent, the answers to writes lost with the
// connection (the PLC took them), the answers to writes of M30.0 turned into refusals (the PLC
// took them), and garbage sent first on a new connection. Every choice comes
// from the seed, so a run that fails can be run again. What the client sends reaches the server
// unchanged.
//
// Answers held back are served as a PLC's communication module serves requests, one at a time
// over all connections: each goes out its delay after the later of its arrival and the previous
// held answer's going out, never two held at once.
//
// A flip hits the answer's framing (its TPKT, COTP and S7 headers), never the values it
// carries: the S7 protocol has no check of its own, and on a real line TCP's checksum guards the
// values, so a flipped value would be one no client could tell from the PLC's own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace s7test {

struct Garbling {
    // Chances per answer, and per connection for the garbage.
    double Flip = 0.0;
    double CutShort = 0.0;
    double Delay = 0.0;
    double GarbageOnConnect = 0.0;
    // The first half of the answer, then nothing more on that connection while it stays open.
    double HalfAnswer = 0.0;
    // The answer to a write (which the PLC took) lost with the connection, which closes.
    double LoseWriteAnswer = 0.0;
    std::chrono::milliseconds ShortestDelay{100};
    std::chrono::milliseconds LongestDelay{3000};

    // The faults seen on the line of a PLC that garbles answers now and then.
    static Garbling Mixed();
    // Every answer late by that long.
    static Garbling LateBy(std::chrono::milliseconds delay);
    // Half an answer and silence, now and then.
    static Garbling HalfAnswers(double chance);
};

class GarblingProxy {
public:
    // Listening at once on a free port, passing on to the server's port.
    GarblingProxy(std::uint16_t serverPort, std::uint32_t seed, Garbling garbling = {});
    ~GarblingProxy();
    GarblingProxy(const GarblingProxy&) = delete;
    GarblingProxy& operator=(const GarblingProxy&) = delete;

    std::uint16_t Port() const { return port_; }
    // Applies to the answers from now on; Garbling{} passes them on clean.
    void SetGarbling(const Garbling& garbling);
    // The answers to the next that many writes of M30.0 (a group's ready marker) say the PLC
    // refused it, whatever it made of them.
    void RefuseAnswersToGroupReady(int count) { groupReadyAnswersToRefuse_ = count; }
    // How many answers and connections it garbled so far.
    int Garbled() const { return garbled_; }

private:
    using Time = std::chrono::steady_clock::time_point;

    void Accept();
    void Relay(int client, std::uint32_t seed);
    // One answer of the server garbled as chance has it; false when the connection ends.
    bool PassOn(int client, std::vector<std::uint8_t> answer, std::mt19937& random, bool& silent);
    // Notes the requests that write M30.0 whose answers are to say refused, by their PDU
    // reference.
    void NoteGroupReadyWrites(std::vector<std::uint8_t>& fromClient,
                              std::vector<std::uint16_t>& toRefuse);
    Garbling Current();
    // When an answer that arrives now and is held that long goes out, its turn at the module
    // taken.
    Time TurnAtTheModule(std::chrono::milliseconds delay);
    // Until then, or until the proxy stops; false when it stops.
    bool WaitUntil(Time then) const;

    std::uint16_t serverPort_;
    std::uint32_t seed_;
    std::uint16_t port_ = 0;  // set by the listener's making, which follows it
    int listener_;
    std::mutex lock_;
    Garbling garbling_;
    Time moduleFree_{};  // when the last held answer goes out; under lock_
    std::atomic<bool> stopping_{false};
    std::atomic<int> garbled_{0};
    std::atomic<int> groupReadyAnswersToRefuse_{0};
    std::vector<std::thread> relays_;  // by the acceptor, joined by the destructor
    std::thread acceptor_;
};

}  // namespace s7test

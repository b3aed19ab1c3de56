// S7200Sim: the simulated S7-200 of the saw as a program of its own, served over the S7 protocol
// on 127.0.0.1, so that a station can train without a saw and tests can kill the station while
// the PLC goes on cutting. The instructor's commands come on the standard input.

#include <signal.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "s7200sim/s7simulatorserver.h"
#include "s7200sim/simulatorcommands.h"

namespace {

constexpr int kBadArguments = 2;

constexpr std::string_view kUsage =
    "Usage: S7200Sim [--port N] [--stroke N] [--record FILE]\n"
    "The simulated S7-200 of the saw, served over the S7 protocol on 127.0.0.1.\n"
    "  --port N       the TCP port, 1 to 65535 (102 by default; below 1024 needs the right to\n"
    "                 bind it)\n"
    "  --stroke N     updates of 50 ms one stroke of the saw takes (4 by default, 0 cuts a group\n"
    "                 at once)\n"
    "  --record FILE  append a line to FILE for every group taken and cut\n"
    "It runs until it is stopped (the command stop, SIGTERM or SIGINT). Commands, one a line on\n"
    "the standard input, each answered with one line on the standard output:\n";

std::optional<int> ParseInt(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

int BadArguments(const std::string& why) {
    std::cerr << "S7200Sim: " << why << "\n"
              << "Try S7200Sim --help.\n";
    return kBadArguments;
}

void ReadCommands(S7SimulatorServer& server) {
    for (std::string line; std::getline(std::cin, line);) {
        const CommandResult result = RunSimulatorCommand(server, line);
        if (!result.Answer.empty()) {
            std::cout << result.Answer << std::endl;
        }
        if (result.Stop) {
            kill(getpid(), SIGTERM);
            return;
        }
    }
    // The end of the input leaves the simulator running: started in the background it has none.
}

}  // namespace

int main(int argc, char** argv) {
    S7SimulatorServer::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::cout << kUsage << kCommandHelp;
            return 0;
        }
        if (i + 1 >= argc) {
            return BadArguments("unknown argument or missing value: " + std::string(argument));
        }
        const std::string_view value = argv[++i];
        if (argument == "--port") {
            const auto port = ParseInt(value, 1, 65535);
            if (!port) {
                return BadArguments("the port is a number from 1 to 65535: " + std::string(value));
            }
            options.Port = static_cast<std::uint16_t>(*port);
        } else if (argument == "--stroke") {
            const auto updates = ParseInt(value, 0, 10000);
            if (!updates) {
                return BadArguments("the stroke is a number of updates from 0 to 10000: " +
                                    std::string(value));
            }
            options.UpdatesPerStroke = *updates;
        } else if (argument == "--record") {
            options.RecordFile = std::string(value);
            if (!std::ofstream(options.RecordFile, std::ios::app)) {
                return BadArguments("the record file cannot be written (does its folder exist?): " +
                                    std::string(value));
            }
        } else {
            return BadArguments("unknown argument: " + std::string(argument));
        }
    }

    // The signals that end it are taken by this thread alone, after every thread has started.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    S7SimulatorServer server(options);
    if (const auto error = server.Start()) {
        std::cerr << "S7200Sim: " << *error << "\n";
        return 1;
    }
    std::cout << "S7200Sim: serving 127.0.0.1:" << options.Port << std::endl;
    std::thread(ReadCommands, std::ref(server)).detach();
    int signalNumber = 0;
    sigwait(&endSignals, &signalNumber);
    return 0;
}

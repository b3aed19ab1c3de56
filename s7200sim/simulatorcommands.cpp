/*
 * Runs one line of an instructor's command against a running simulator server and returns a
 * one-line answer. The line is split into whitespace-separated words; the first word picks the
 * command and the word count picks its form. A second word is tried as a PLC address, and the last
 * word as a number, before any command is matched, so each branch only checks what it needs. Every
 * read or change of the PLC's memory goes through the server's WithPlc, under its lock.
 */
#include "s7200sim/simulatorcommands.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "s7200sim/s7simulatorserver.h"

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The whole text must parse, so "1.5s" is refused rather than read as 1.5. NaN, infinity and
// out-of-range values such as "1e999" are refused too.
std::optional<double> ParseValue(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Uses the classic locale so the decimal point is always '.', and float's max_digits10 (9)
// significant digits so a float value prints back exactly.
std::string FormatValue(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(std::numeric_limits<float>::max_digits10);
    out << value;
    return out.str();
}

CommandResult Error(std::string text) {
    return {"error: " + std::move(text)};
}

CommandResult Ok() {
    return {"ok"};
}

}  // namespace

CommandResult RunSimulatorCommand(S7SimulatorServer& server, std::string_view line) {
    const auto words = Words(line);
    if (words.empty()) {
        // A blank line gives an empty answer and does not stop the simulator.
        return {};
    }
    const std::string& command = words[0];
    const auto address = words.size() > 1 ? opc::ParsePlcAddress(words[1]) : std::nullopt;
    const auto number = words.size() > 1 ? ParseValue(words.back()) : std::nullopt;
    if (command == "stop" && words.size() == 1) {
        return {"ok", true};
    }
    if (command == "record" && words.size() == 1) {
        return {"taken " + std::to_string(server.TakenGroups()) + " cut " +
                std::to_string(server.FinishedGroups())};
    }
    if (command == "fault" && words.size() == 2) {
        // The floor check refuses fractions such as 1.5, which the cast would otherwise cut to 1.
        // A value like "3.0" is still taken as 3.
        if (!number || *number < 0 || *number > 65535 || *number != std::floor(*number)) {
            return Error("a fault is a number from 0 to 65535");
        }
        server.WithPlc(
            [&](opc::SimulatedPlc& plc) { plc.SetWord(0, static_cast<std::uint16_t>(*number)); });
        return Ok();
    }
    if (command == "drop" && words.size() == 2) {
        if (!number || *number <= 0 || *number > 3600) {
            return Error("drop takes the seconds of the outage, at most 3600");
        }
        // Seconds become whole milliseconds, so "2.5" gives 2500 ms.
        server.DropConnections(std::chrono::milliseconds(std::lround(*number * 1000)));
        return Ok();
    }
    if (command == "accept" && words.size() == 1) {
        server.AcceptWrites(std::nullopt);
        return Ok();
    }
    const bool takesAddress =
        command == "refuse" || command == "accept" || command == "get" || command == "set";
    if (!takesAddress) {
        return Error("unknown command or wrong arguments: " + std::string(line));
    }
    // A command that needs an address is checked for the address before its word count. So "get"
    // with no second word reports "not an address of the PLC: " with nothing after it.
    if (!address) {
        return Error("not an address of the PLC: " + (words.size() > 1 ? words[1] : ""));
    }
    if (command == "refuse" && words.size() == 2) {
        server.RefuseWrites(*address);
        return Ok();
    }
    if (command == "accept" && words.size() == 2) {
        server.AcceptWrites(address);
        return Ok();
    }
    if (command == "get" && words.size() == 2) {
        double value = 0;
        server.WithPlc([&](opc::SimulatedPlc& plc) { value = opc::ReadPlcValue(plc, *address); });
        return {FormatValue(value)};
    }
    if (command == "set" && words.size() == 3) {
        if (!number || !opc::FitsPlcAddress(*address, *number)) {
            return Error("the value does not fit " + words[1] + ": " + words[2]);
        }
        server.WithPlc([&](opc::SimulatedPlc& plc) { opc::WritePlcValue(plc, *address, *number); });
        return Ok();
    }
    // This is reached by an address command with the wrong word count, such as "set VW4" without a
    // value.
    return Error("wrong arguments: " + std::string(line));
}

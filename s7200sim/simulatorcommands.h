#pragma once
// The instructor's commands to a running S7200Sim, one a line (see kCommandHelp).

#include <string>
#include <string_view>

class S7SimulatorServer;

inline constexpr std::string_view kCommandHelp =
    "  fault N            set the fault word VW0 to N (0 clears it)\n"
    "  refuse ADDRESS     the PLC refuses every write to ADDRESS (VD444, VW4, M30.0, QB8 ...)\n"
    "  accept [ADDRESS]   take writes to ADDRESS again (without one: to every address)\n"
    "  drop SECONDS       close every connection and refuse new ones for SECONDS\n"
    "  set ADDRESS VALUE  set a value in the PLC's memory\n"
    "  get ADDRESS        print a value of the PLC's memory\n"
    "  record             print the groups taken and cut: \"taken N cut M\"\n"
    "  stop               end the simulator\n";

struct CommandResult {
    std::string Answer;  // one line: "ok", a value, or "error: ..."
    bool Stop = false;
};

CommandResult RunSimulatorCommand(S7SimulatorServer& server, std::string_view line);

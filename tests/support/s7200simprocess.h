#pragma once
// The program S7200Sim (from KP_PROGRAM_DIR) as a process of its own, serving on a free port of
// 127.0.0.1 and taking the instructor's commands through a pipe, as a test drives it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The built S7200Sim: in KP_PROGRAM_DIR, which ctest sets, else in the working folder.
std::filesystem::path S7200SimProgram();

class S7200SimProcess {
public:
    // Started on the port; its record of groups goes to recordFile when one is given.
    S7200SimProcess(std::uint16_t port, int updatesPerStroke,
                    const std::filesystem::path& recordFile = {});
    ~S7200SimProcess();  // killed when still running
    S7200SimProcess(const S7200SimProcess&) = delete;
    S7200SimProcess& operator=(const S7200SimProcess&) = delete;

    // It answered "serving" within a few seconds.
    bool Serving() const { return serving_; }
    std::uint16_t Port() const { return port_; }
    // One command and its one-line answer ("" when none came within the wait).
    std::string Command(const std::string& line,
                        std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The power cut: SIGKILL, its memory gone.
    void Kill();

private:
    std::string ReadLine(std::chrono::milliseconds wait);

    std::uint16_t port_;
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;
    bool serving_ = false;
};

// The lines of a record file of S7200Sim that begin with the word ("taken" or "cut").
std::vector<std::string> RecordLines(const std::filesystem::path& recordFile,
                                     const std::string& word);

// The blocks of the "taken" lines, each its REALs by VD address, in the order taken.
std::vector<std::map<int, float>> RecordedBlocks(const std::filesystem::path& recordFile);

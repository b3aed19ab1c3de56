/*
 * Starts S7200Sim with posix_spawn, its standard input and output on two pipes, and talks to it in
 * lines: Command writes one line and ReadLine waits for the answer, keeping any bytes read past a
 * newline in pending_ for the next call. The process counts as serving only when its first line
 * opens with "S7200Sim: serving". Kill, which the destructor also runs, reaps the child and closes
 * both pipes, after which Command answers "". RecordLines and RecordedBlocks read the record file
 * the process writes.
 */
#include "tests/support/s7200simprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

std::filesystem::path S7200SimProgram() {
    const char* programDir = std::getenv("KP_PROGRAM_DIR");
    return std::filesystem::path(programDir ? programDir : ".") / "S7200Sim";
}

S7200SimProcess::S7200SimProcess(std::uint16_t port, int updatesPerStroke,
                                 const std::filesystem::path& recordFile)
    : port_(port) {
    const std::string program = S7200SimProgram().string();
    std::vector<std::string> arguments = {program, "--port", std::to_string(port), "--stroke",
                                          std::to_string(updatesPerStroke)};
    if (!recordFile.empty()) {
        arguments.insert(arguments.end(), {"--record", recordFile.string()});
    }
    // argv points into the strings of arguments, so arguments must stay alive and unchanged until
    // posix_spawn has run.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int in[2];
    int out[2];
    // Close-on-exec keeps the child from inheriting these descriptors, while the dup2 actions
    // still hand it its standard input and output; when a pipe cannot be made, serving_ stays
    // false.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so a read from fromChild_ sees end of file once the child
    // exits.
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    serving_ = pid_ > 0 && ReadLine(std::chrono::seconds(10)).starts_with("S7200Sim: serving");
}

S7200SimProcess::~S7200SimProcess() {
    Kill();
}

void S7200SimProcess::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    for (int* fd : {&toChild_, &fromChild_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::string S7200SimProcess::Command(const std::string& line, std::chrono::milliseconds wait) {
    const std::string text = line + "\n";
    if (toChild_ < 0 || write(toChild_, text.data(), text.size()) != ssize_t(text.size())) {
        return {};
    }
    return ReadLine(wait);
}

std::string S7200SimProcess::ReadLine(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (true) {
        // A line already buffered is returned first: for "ok\nnext" the call gives "ok" and keeps
        // "next" for the next call.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd ready{fromChild_, POLLIN, 0};
        // The deadline holds across reads. A timeout, a poll error or end of file ends the wait
        // with "", and any unfinished line stays in pending_.
        if (fromChild_ < 0 || left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) {
            return {};
        }
        char buffer[256];
        const ssize_t got = read(fromChild_, buffer, sizeof buffer);
        if (got <= 0) {
            return {};
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

std::vector<std::string> RecordLines(const std::filesystem::path& recordFile,
                                     const std::string& word) {
    std::ifstream file(recordFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // A missing file gives no lines, and the trailing space stops a longer word from matching.
        if (line.starts_with(word + " ")) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::map<int, float>> RecordedBlocks(const std::filesystem::path& recordFile) {
    std::vector<std::map<int, float>> blocks;
    for (const std::string& line : RecordLines(recordFile, "taken")) {
        std::istringstream words(line);
        std::map<int, float> block;
        for (std::string word; words >> word;) {
            // "VD500=600"
            if (const auto equals = word.find('='); word.starts_with("VD") && equals != word.npos) {
                // Each taken line yields one block, which is empty when the line has no VD word; a
                // VD word without digits before "=" makes std::stoi throw.
                block[std::stoi(word.substr(2, equals - 2))] =
                    std::strtof(word.c_str() + equals + 1, nullptr);
            }
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

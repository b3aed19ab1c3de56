/*
 * Gives each fuzzing process its own folder under the system temporary folder. TakeInput empties
 * that folder and writes the current input into it through WriteInput, so a target gets both the
 * bytes and a file holding them. Require aborts with the text of the rule that was broken.
 */
#include "tests/fuzz/fuzzsupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text/files.h"

const std::filesystem::path& FuzzFolder() {
    // Built once, on the first call; the process id keeps parallel fuzzing processes out of each
    // other's folders.
    static const std::filesystem::path folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("kp-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

FuzzInput TakeInput(const std::uint8_t* data, std::size_t size,
                    const std::filesystem::path& relative) {
    // Removes each entry but keeps the folder itself, so the path FuzzFolder cached stays valid.
    for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder())) {
        std::filesystem::remove_all(entry.path());
    }
    // The view borrows the fuzzer's buffer, so the returned bytes are valid only while data is.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    return {bytes, WriteInput(relative, bytes)};
}

std::filesystem::path WriteInput(const std::filesystem::path& relative, std::string_view bytes) {
    const auto path = FuzzFolder() / relative;
    std::filesystem::create_directories(path.parent_path());
    // Truncating means a shorter input never keeps the tail of a longer one written at the same
    // path.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::string bytes;
    files::ReadWholeFile(path, bytes);
    return bytes;
}

void Require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

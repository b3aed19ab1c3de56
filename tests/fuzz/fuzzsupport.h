#pragma once
// What every fuzz target shares: a folder of its own for the files an input becomes, and a check
// that stops the run with the rule an input broke.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The process's own folder in the temporary folder, made on first use.
const std::filesystem::path& FuzzFolder();

struct FuzzInput {
    std::string_view bytes;
    std::filesystem::path path;
};
// Empties the fuzz folder of what the previous input left and writes this input to a file below
// it.
FuzzInput TakeInput(const std::uint8_t* data, std::size_t size,
                    const std::filesystem::path& relative);

// Writes the bytes to a file below the fuzz folder, making its sub-folders; returns its path.
std::filesystem::path WriteInput(const std::filesystem::path& relative, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);

// Aborts with the rule's text when it does not hold: libFuzzer keeps the input that did it.
void Require(bool holds, const char* rule);

#pragma once
// Registers the label editor's document type (".fmt") for the user's desktop: a shared-MIME
// package and a desktop entry in the user's data folder.

#include <filesystem>
#include <string>
#include <vector>

constexpr const char* kDocumentMimeType = "application/x-labelsmith-document";

// The desktop entry's Exec value for the program, quoted so that no character of its path is
// read as a field code or a shell character.
std::string DesktopExec(const std::filesystem::path& program);

// The folders of the data folder the two files go to; none when the data folder is unknown.
std::vector<std::filesystem::path> DocumentTypeFolders(const std::filesystem::path& dataHome);

// Writes both files (replacing older ones); false when they could not be written.
bool RegisterDocumentType(const std::filesystem::path& dataHome,
                          const std::filesystem::path& program);

#pragma once
// Small file helpers on descriptors: whole reads and writes, and a save that never leaves a
// half-written file in place of a good one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace files {

// The largest site file (settings, texts, lists, the label template) read: a real one is a few
// kilobytes, and a bigger one would hold the start or a screen while it is read.
inline constexpr std::uint64_t kMaxSiteFileBytes = 8u << 20;
inline constexpr std::uint64_t kNoSizeLimit = UINT64_MAX;

// Opens a file for reading without waiting on it (a FIFO opens at once), and only when it is a
// regular file of at most maxBytes: the descriptor, else -1 with errno EISDIR (a folder), ESPIPE
// (a FIFO, device or socket), EFBIG (too large) or the open's own error.
int OpenRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes);

bool WriteAll(int fd, std::string_view bytes);
// Reads size bytes at offset; false when they are not all there.
bool ReadAt(int fd, std::int64_t offset, std::size_t size, std::string& bytes);
// The whole of a regular file (OpenRegularFile); false with errno when it cannot be opened or
// read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes,
                   std::uint64_t maxBytes = kNoSizeLimit);
// Writes the bytes to a new file beside path, then renames it over path; on failure the file
// at path is as it was and errno says why.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes);
// Renames a complete file written beside path over it, giving it the permission bits of the file
// it replaces; false when either step fails (the written file is then left for the caller).
bool RenameOver(const std::filesystem::path& written, const std::filesystem::path& path);
// A name for a new file beside path that no user file carries (hidden, unique to this process
// and call), for a save that renames its work over the original.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path);
// Removes from the folder (not below it) the files that saves of processes no longer running
// left behind, killed between their new file and the rename; nothing else. The number removed.
int RemoveLeftoverSaves(const std::filesystem::path& folder);
// Copies the file over another in the same manner; false when either step fails.
bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The user's own folder for temporary files, as the temporary folder is on Windows:
// $XDG_RUNTIME_DIR when it is a folder of this user's alone, else the folder "<name>-<uid>" under
// the system's temporary folder, made with mode 0700 when missing. A folder there that is a link,
// someone else's or open to others is never used: one of a name nobody can foresee is made beside
// it instead, once a process. Empty, with errno, when there is none.
std::filesystem::path UserTemporaryFolder(std::string_view name);

}  // namespace files

/*
 * Checks a recent-file entry from the settings before it is used, and shortens long ones for the
 * File menu. Path and name limits are counted in bytes. The menu label counts UTF-8 characters by
 * their lead bytes, so a cut never splits a character.
 */
#include "labelsmith/recentfiles.h"

#include <algorithm>
#include <vector>

#include "platform/text/encoding.h"

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::size_t kLabelHeadCharacters = 16;

bool IsControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::size_t LongestNameBytes(std::string_view path) {
    std::size_t longest = 0;
    // start may equal path.size(), so the empty name after a trailing slash is still measured.
    // When no slash is left, end becomes size and start passes it, ending the loop. For example,
    // "/a//b" gives the names "", "a", "" and "b".
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

// Where each character of valid UTF-8 starts.
std::vector<std::size_t> CharacterStarts(std::string_view utf8) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character; every other byte starts one.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    return starts;
}

}  // namespace

bool IsUsableRecentFile(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.size() <= kMaxRecentFileBytes &&
           LongestNameBytes(path) <= kMaxRecentFileNameBytes && text::IsValidUtf8(path) &&
           std::none_of(path.begin(), path.end(), IsControlCharacter);
}

std::string RecentFileLabel(std::string_view path) {
    const std::vector<std::size_t> starts = CharacterStarts(path);
    if (starts.size() <= kMaxRecentFileLabelCharacters) {
        return std::string(path);
    }
    // 64 - 16 - 3 leaves 45 characters, so a long path shows its first 16 characters, "..." and
    // its last 45, which is 64 in all.
    const std::size_t tailCharacters =
        kMaxRecentFileLabelCharacters - kLabelHeadCharacters - kEllipsis.size();
    const std::size_t headEnd = starts[kLabelHeadCharacters];
    const std::size_t tailStart = starts[starts.size() - tailCharacters];
    return std::string(path.substr(0, headEnd)) + std::string(kEllipsis) +
           std::string(path.substr(tailStart));
}

/*
 * Opens a descriptor itself, wraps it in a stdio stream, and decides at open time from the first
 * two bytes whether a text file being read is UTF-16. ReadString skips the byte-order mark at
 * offset 0 and hands out UTF-8 lines from either the code page or UTF-16. Writes bypass the
 * stream's buffer and go to the descriptor, with the mark added only when writing UTF-16 at offset
 * 0. Open closes any earlier file first, so one object can be reopened.
 */
#include "kerfpilot/base/stdiofileex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/encoding.h"
#include "platform/text/files.h"

namespace {

constexpr char kByteOrderMark[] = "\xFF\xFE";

void SetError(std::error_code* error, int code) {
    if (error != nullptr) {
        *error = std::error_code(code, std::generic_category());
    }
}

// A failed read, or a head that differs from the mark, gives false.
bool StartsWithByteOrderMark(int fd) {
    std::string head;
    return files::ReadAt(fd, 0, 2, head) && head == kByteOrderMark;
}

// Write without create opens an existing file only and keeps its content; reading alone opens
// a regular file only.
int OpenDescriptor(const std::filesystem::path& path, std::uint32_t flags, std::uint64_t maxBytes) {
    int openFlags = O_CLOEXEC;
    if (flags & CStdioFileEx::kModeReadWrite) {
        openFlags |= O_RDWR;
    } else if (flags & CStdioFileEx::kModeWrite) {
        openFlags |= O_WRONLY;
    } else {
        return files::OpenRegularFile(path, maxBytes);
    }
    if (flags & CStdioFileEx::kModeCreate) {
        // Create also truncates, so a created file starts empty and its first write lands at
        // offset 0, where WriteString adds the mark.
        openFlags |= O_CREAT | O_TRUNC;
    }
    const int fd = ::open(path.c_str(), openFlags, 0666);
    struct stat info {};
    // A descriptor that names a directory is closed and reported as EISDIR, so Open's SetError
    // passes that code on.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

const char* StreamMode(std::uint32_t flags) {
    if (flags & CStdioFileEx::kModeReadWrite) {
        return "r+";
    }
    return (flags & CStdioFileEx::kModeWrite) ? "w" : "r";  // fdopen never truncates
}

// Text ends at a NUL: what follows it on the line is not handed out.
template <typename String>
void CutAtNul(String& s) {
    const auto nul = s.find(typename String::value_type{0});
    if (nul != String::npos) {
        s.resize(nul);
    }
}

void CutLineEnd(std::string& line) {
    if (line.size() > 1 && line.ends_with("\r\n")) {
        line.resize(line.size() - 2);
    } else if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
}

}  // namespace

CStdioFileEx::CStdioFileEx(const std::filesystem::path& path, std::uint32_t flags) {
    std::error_code error;
    if (!Open(path, flags, &error)) {
        throw std::system_error(error, path.string());
    }
}

CStdioFileEx::~CStdioFileEx() {
    Close();
}

bool CStdioFileEx::Open(const std::filesystem::path& path, std::uint32_t flags,
                        std::error_code* error, std::uint64_t maxBytes) {
    Close();
    // Reset here so a failed open does not keep the previous file's UTF-16 state.
    isUnicodeText_ = false;
    const bool writeAccess = (flags & (kModeWrite | kModeReadWrite)) != 0;
    if ((flags & kModeWriteUnicode) && !writeAccess) {
        SetError(error, EINVAL);
        return false;
    }
    const int fd = OpenDescriptor(path, flags, maxBytes);
    if (fd < 0) {
        SetError(error, errno);
        return false;
    }
    // Only a file opened for reading is looked at; it is then read as raw 16-bit units.
    if ((flags & kTypeText) && !(flags & (kModeCreate | kModeWrite))) {
        isUnicodeText_ = StartsWithByteOrderMark(fd);
        if (isUnicodeText_) {
            // The stored flags then report binary to a caller reading Flags().
            flags = (flags & ~kTypeText) | kTypeBinary;
        }
    }
    flags_ = flags;
    stream_ = ::fdopen(fd, StreamMode(flags));
    if (stream_ == nullptr) {
        SetError(error, errno);
        ::close(fd);
        return false;
    }
    path_ = path;
    return true;
}

void CStdioFileEx::Close() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

bool CStdioFileEx::ReadString(std::string& line) {
    if (stream_ == nullptr) {
        return false;
    }
    // The mark is skipped only at offset 0, so a read after a seek elsewhere keeps its bytes.
    if (isUnicodeText_ && ::ftello(stream_) == 0) {
        std::getc(stream_);  // the byte-order mark
        std::getc(stream_);
    }
    // Reset before each read so a UTF-16 line, which is never cut, reports false.
    lastLineCut_ = false;
    const bool read = isUnicodeText_ ? ReadUnicodeLine(line) : ReadAnsiLine(line);
    if (read) {
        CutLineEnd(line);
    }
    return read;
}

bool CStdioFileEx::ReadAnsiLine(std::string& line) {
    // A text stream hands CR LF over as LF; binary leaves it to CutLineEnd.
    const bool textStream = !(flags_ & kTypeBinary);
    std::string bytes;
    int c = 0;
    while (bytes.size() < kMaxLineBytes && (c = std::getc(stream_)) != EOF) {
        // Only a CR directly followed by LF becomes LF; a lone CR inside the line stays in it, and
        // a CR at the end of file is kept for CutLineEnd to drop.
        if (c == '\r' && textStream) {
            const int next = std::getc(stream_);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, stream_);
            }
        }
        bytes.push_back(static_cast<char>(c));
        if (c == '\n') {
            break;
        }
    }
    if (bytes.empty()) {
        return false;  // end of file: the caller's line stays as it was
    }
    // Example: 4095 bytes with no newline set the flag; a line of 4094 bytes plus its newline does
    // not.
    lastLineCut_ = bytes.size() == kMaxLineBytes && bytes.back() != '\n';
    if (lastLineCut_) {
        // A long line comes in pieces; a piece ends on a whole character, the rest comes next.
        const auto whole = text::WholeCharactersLength(bytes, fileCodePage_);
        if (whole > 0 && whole < bytes.size()) {
            ::fseeko(stream_, -static_cast<off_t>(bytes.size() - whole), SEEK_CUR);
            bytes.resize(whole);
        }
    }
    CutAtNul(bytes);
    line = text::CodePageToUtf8(bytes, fileCodePage_);
    return true;
}

bool CStdioFileEx::ReadUnicodeLine(std::string& line) {
    line.clear();
    std::u16string units;
    bool readAny = false;
    int low = 0;
    int high = 0;
    // Units are little-endian byte pairs; a trailing odd byte ends the loop without forming a
    // unit.
    while ((low = std::getc(stream_)) != EOF && (high = std::getc(stream_)) != EOF) {
        readAny = true;
        const auto unit = static_cast<char16_t>(low | (high << 8));
        // A CR before the LF stays in units and is removed by CutLineEnd after the UTF-8
        // conversion.
        if (unit == u'\n') {
            break;
        }
        units.push_back(unit);
    }
    if (!readAny) {
        return false;
    }
    CutAtNul(units);
    line = text::Utf16ToUtf8(units);
    return true;
}

void CStdioFileEx::WriteString(std::string_view text) {
    if (stream_ == nullptr) {
        throw std::system_error(EBADF, std::generic_category(), "write to a closed text file");
    }
    if (!(flags_ & kModeWriteUnicode)) {
        WriteBytes(text::Utf8ToCodePage(text, fileCodePage_));
        return;
    }
    std::string bytes;
    // The mark goes out only when writing at offset 0, as on a file just created.
    if (::ftello(stream_) == 0) {
        bytes = kByteOrderMark;
    }
    for (const char16_t unit : text::Utf8ToUtf16(text)) {
        // Low byte first, the order ReadUnicodeLine reads back.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    WriteBytes(bytes);
}

void CStdioFileEx::WriteBytes(std::string_view bytes) {
    // Straight to the descriptor: no buffer holds what the caller wrote.
    // Flushing puts the descriptor where the reader stands and makes the stream forget its
    // cached offset, which the write below moves.
    std::fflush(stream_);
    const int fd = ::fileno(stream_);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "write " + path_.string());
        }
        // write may take fewer bytes than asked; the rest goes out on the next turn.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void CStdioFileEx::SeekToEnd() {
    if (stream_ != nullptr) {
        ::fseeko(stream_, 0, SEEK_END);
    }
}

std::uint64_t CStdioFileEx::GetCharCount() const {
    struct stat info {};
    if (stream_ == nullptr || ::fstat(::fileno(stream_), &info) != 0) {
        return 0;
    }
    const auto bytes = static_cast<std::uint64_t>(info.st_size);
    if (!isUnicodeText_ && !(flags_ & kModeWriteUnicode)) {
        return bytes;
    }
    // Example: 10 bytes are the 2-byte mark and 4 units; under 2 bytes gives 0.
    return bytes < 2 ? 0 : (bytes - 2) / 2;
}

int CStdioFileEx::GetCurrentLocaleCodePage() {
    return text::kCodePageAnsi;
}

bool CStdioFileEx::IsFileUnicode(const std::filesystem::path& path) {
    const int fd = files::OpenRegularFile(path, kNoSizeLimit);
    if (fd < 0) {
        return false;
    }
    const bool unicode = StartsWithByteOrderMark(fd);
    ::close(fd);
    return unicode;
}

#pragma once
// The line-oriented text file of the settings, language and log files. Reads UTF-16LE with the
// byte-order mark FF FE or 8-bit text in a code page, and writes either form. Lines handed out
// and taken are UTF-8.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

class CStdioFileEx {
public:
    // Open flags.
    static constexpr std::uint32_t kModeRead = 0x0000;
    static constexpr std::uint32_t kModeWrite = 0x0001;
    static constexpr std::uint32_t kModeReadWrite = 0x0002;
    static constexpr std::uint32_t kModeCreate = 0x1000;  // create, or empty an existing file
    static constexpr std::uint32_t kTypeText = 0x4000;
    static constexpr std::uint32_t kTypeBinary = 0x8000;
    static constexpr std::uint32_t kModeWriteUnicode = 0x20000;  // write UTF-16 with FF FE

    static constexpr std::uint64_t kNoSizeLimit = UINT64_MAX;

    // Longest piece of an 8-bit line handed out at once; a longer line comes in several pieces.
    static constexpr std::size_t kMaxLineBytes = 4095;

    CStdioFileEx() = default;
    // Opens at once; throws std::system_error when the file cannot be opened.
    CStdioFileEx(const std::filesystem::path& path, std::uint32_t flags);
    ~CStdioFileEx();
    CStdioFileEx(const CStdioFileEx&) = delete;
    CStdioFileEx& operator=(const CStdioFileEx&) = delete;

    // False when the file cannot be opened (error says why when given). Write without create
    // opens an existing file only. kModeWriteUnicode without write access is refused. A file
    // opened for reading alone must be a regular file of at most maxBytes (a FIFO or device
    // would hold the reader for good).
    bool Open(const std::filesystem::path& path, std::uint32_t flags,
              std::error_code* error = nullptr, std::uint64_t maxBytes = kNoSizeLimit);
    void Close();
    bool IsOpen() const { return stream_ != nullptr; }

    // Reads one line without its line end; false at the end of the file. At the end an 8-bit
    // file leaves line as it was, a UTF-16 file empties it.
    bool ReadString(std::string& line);
    // Whether the last line read was a piece of a longer 8-bit line, the rest still to come.
    bool LastLineCut() const { return lastLineCut_; }
    // Writes the text as it stands (line ends are the caller's) straight to the file, past any
    // buffer. Throws std::system_error when the system refuses the write.
    void WriteString(std::string_view text);
    void SeekToEnd();

    void SetCodePage(int codePage) { fileCodePage_ = codePage; }
    // Bytes for 8-bit text, UTF-16 units after the byte-order mark for UTF-16; 0 when not open.
    std::uint64_t GetCharCount() const;

    bool IsUnicodeText() const { return isUnicodeText_; }
    std::uint32_t Flags() const { return flags_; }
    int FileCodePage() const { return fileCodePage_; }

    static int GetCurrentLocaleCodePage();
    // True when the file opens for reading and starts with FF FE.
    static bool IsFileUnicode(const std::filesystem::path& path);

private:
    bool ReadAnsiLine(std::string& line);
    bool ReadUnicodeLine(std::string& line);
    void WriteBytes(std::string_view bytes);

    std::FILE* stream_ = nullptr;
    std::filesystem::path path_;
    bool isUnicodeText_ = false;
    bool lastLineCut_ = false;
    std::uint32_t flags_ = 0;
    int fileCodePage_ = -1;  // -1: the ANSI code page
};

// The text file class, with the language tables and the settings lines read through it. Rules:
// reading ends and never changes the file; the lines read, written again as UTF-16, read back the
// same.

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    CStdioFileEx file;
    if (!file.Open(path, CStdioFileEx::kModeRead | CStdioFileEx::kTypeText)) {
        return lines;
    }
    std::string line;
    while (file.ReadString(line)) {
        lines.push_back(line);
    }
    return lines;
}

// Line ends and NULs do not survive a line-wise rewrite; every other line does.
bool Rewritable(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [input, path] = TakeInput(data, size, "UI_Language/F2.txt");
    LanguageTable table;
    table.Read(FuzzFolder() / "UI_Language", "F2.txt");
    ReadLanguageTexts(FuzzFolder() / "UI_Language", "F2.txt");
    ReadNonEmptyLines(path);
    const std::vector<std::string> lines = ReadLines(path);
    Require(ReadBytes(path) == input, "reading a text file leaves it as it was");
    if (!Rewritable(lines)) {
        return 0;
    }
    const auto copy = FuzzFolder() / "copy.txt";
    {
        CStdioFileEx out;
        Require(out.Open(copy, CStdioFileEx::kModeCreate | CStdioFileEx::kModeWrite |
                                   CStdioFileEx::kTypeText | CStdioFileEx::kModeWriteUnicode),
                "a copy opens for writing");
        for (const std::string& line : lines) {
            out.WriteString(line + "\n");
        }
    }
    Require(ReadLines(copy) == lines, "lines written as UTF-16 read back the same");
    return 0;
}

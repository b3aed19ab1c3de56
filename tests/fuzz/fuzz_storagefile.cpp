// The compound file walked and read. Rules: opening to read never changes the file; a file that
// opens is rewritten into the library's compact form on a write open, which keeps every stream's
// content and keeps the form; a refused file is left as it was.

#include <map>

#include "kerfpilot/xls/storagefile.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using Contents = std::map<std::u16string, std::vector<char>>;

// Every stream below the path by its full path; false when one cannot be read.
bool ReadTree(CStorageFile& file, const std::u16string& path, Contents& streams, int depth = 0) {
    std::vector<CStorageFile::NameBuffer> names;
    if (depth > 64 || file.ListStorage(names, path.empty() ? u"\\" : path) != 1) {
        return false;
    }
    for (const auto& buffer : names) {
        const std::u16string child = path + u"\\" + std::u16string(buffer.data());
        std::vector<char> data;
        if (file.EnterStorage(child) == CStorageFile::kSuccess) {
            file.EnterStorage(u"\\");
            if (!ReadTree(file, child, streams, depth + 1)) {
                return false;
            }
        } else if (file.ReadStream(child, data) == CStorageFile::kSuccess) {
            streams[child] = std::move(data);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [input, path] = TakeInput(data, size, "file.xls");
    CStorageFile file;
    const bool opened = file.Open(std::string_view(path.string()), 1);
    Contents before;
    const bool readable = opened && ReadTree(file, u"", before);
    file.Close();
    Require(ReadBytes(path) == input, "opening to read leaves the file as it was");
    if (!readable) {
        return 0;
    }
    if (!file.Open(std::string_view(path.string()), 3)) {
        Require(ReadBytes(path) == input, "a file refused for writing is left as it was");
        return 0;
    }
    Require(file.CheckInvariants().empty(), "a file opened for writing is compact");
    Contents after;
    Require(ReadTree(file, u"", after) && after == before,
            "compaction keeps every stream's content");
    Require(file.Close(), "the compacted file closes cleanly");
    return 0;
}

// Creating and opening compound files; storages and streams by path.

#include "kerfpilot/xls/storagefile.h"

#include <algorithm>

#include "platform/text/encoding.h"

namespace {

// Separates names in paths; a leading one makes a path start at the root.
constexpr char16_t kSeparator = u'\\';
constexpr std::u16string_view kRootName = u"Root Entry";

// Restores the current storage when an operation that moves it returns.
class CurrentGuard {
public:
    // Saves the current storage on a shared stack, so guards in nested calls (FindPath inside
    // RemoveTree, for example) restore in reverse order.
    CurrentGuard(std::vector<CStorageTree*>& stack, CStorageTree*& current)
        : stack_(stack), current_(current) {
        stack_.push_back(current_);
    }
    // Puts back the saved node whatever the operation left in current, early returns included.
    ~CurrentGuard() {
        current_ = stack_.back();
        stack_.pop_back();
    }
    CurrentGuard(const CurrentGuard&) = delete;
    CurrentGuard& operator=(const CurrentGuard&) = delete;

private:
    std::vector<CStorageTree*>& stack_;
    CStorageTree*& current_;
};

// Copies a zero-terminated path into a caller buffer that holds `capacity` units.
template <typename Unit>
int CopyTerminated(const std::vector<Unit>& path, Unit* buffer, std::size_t capacity) {
    // The path already ends with its terminator, so n units plus the zero need a capacity of n +
    // 1; nothing is copied when it does not fit.
    if (path.size() > capacity) {
        return CStorageFile::kBufferTooSmall;
    }
    std::copy(path.begin(), path.end(), buffer);
    return CStorageFile::kSuccess;
}

std::u16string Wide(std::string_view utf8) {
    return text::Utf8ToUtf16(utf8);
}

}  // namespace

CStorageFile::CStorageFile() : sectorBuffer(kSectorSize, 0) {}

CStorageFile::~CStorageFile() {
    Close();
}

bool CStorageFile::Create(std::u16string_view name) {
    Close();
    if (!blockFile.Create(name)) {
        return false;
    }
    header = CStorageHeader();
    // The FAT is sector 0 and gets one sector of 128 free entries; entry 0 marks the FAT itself,
    // and entry 1 ends the directory's one-sector chain at sector 1, where the default header
    // places it.
    fatSectors = {0};
    difatSectors.clear();
    fat.assign(kEntriesPerTableSector, kFreeSector);
    fat[0] = kFatSector;
    fat[1] = kEndOfChain;
    auto rootEntry = std::make_unique<CStorageEntry>();
    rootEntry->SetName(kRootName);
    rootEntry->type = CStorageEntry::kTypeRoot;
    entries.push_back(std::move(rootEntry));
    // The root node has no parent and points into entries, which owns the entry.
    root = std::make_unique<CStorageTree>(nullptr, entries[0].get(), 0);
    current = root.get();
    // The new file is written out completely at once; a failed write kept by the block file makes
    // Create return false.
    WriteAll();
    return !blockFile.WriteFailed();
}

bool CStorageFile::Create(std::string_view name) {
    return Create(Wide(name));
}

bool CStorageFile::Open(std::u16string_view name, int mode) {
    if (!OpenChecked(name, mode)) {
        return false;
    }
    // A read-only open is accepted even when the file breaks the compact form; only a writable
    // open needs it.
    if ((mode & CStorageBlockFile::kModeWrite) == 0 || CheckInvariants().empty()) {
        return true;
    }
    // Written elsewhere: free sectors or another layout would be corrupted by the compact-form
    // renumbering, so the file is first rewritten in that form beside itself.
    Close();
    return CompactInto(name) && OpenChecked(name, mode);
}

bool CStorageFile::Open(std::string_view name, int mode) {
    return Open(Wide(name), mode);
}

bool CStorageFile::OpenChecked(std::u16string_view name, int mode) {
    Close();
    // Each check runs only if the earlier ones passed; the sector sizes must be exactly 512 and
    // 64.
    const bool valid = blockFile.Open(name, mode) && ReadHeader() &&
                       header.sectorSize == kSectorSize &&
                       header.miniSectorSize == kMiniSectorSize && ReadTables() &&
                       ReadDirectory() && CheckStreams();
    // Closing on failure leaves no partly read tables, so IsOpen reports false.
    if (!valid) {
        Close();
        return false;
    }
    current = root.get();
    return true;
}

bool CStorageFile::Close() {
    fat.clear();
    miniFat.clear();
    fatSectors.clear();
    difatSectors.clear();
    currentStack.clear();
    current = nullptr;
    root.reset();
    entries.clear();
    return blockFile.Close();
}

bool CStorageFile::IsOpen() const {
    // Both must hold: root is null after Close and until Create or OpenChecked completes.
    return blockFile.IsOpen() && root != nullptr;
}

bool CStorageFile::Writable() const {
    return IsOpen() && blockFile.CanWrite() && !blockFile.WriteFailed();
}

// Once the block file has recorded a failed write, every later result becomes kWriteFailed, so a
// disk failure is never hidden behind a logical success.
int CStorageFile::WriteResult(int result) const {
    return blockFile.WriteFailed() ? kWriteFailed : result;
}

// The directory goes first: writing it can change the tables and the header.
void CStorageFile::WriteAll() {
    WriteDirectory();
    WriteTables();
    WriteHeader();
}

CStorageFile::SplitResult CStorageFile::SplitPath(std::u16string_view path) {
    SplitResult result;
    const std::size_t last = path.rfind(kSeparator);
    if (last != std::u16string_view::npos && last > 0) {
        result.hasParent = true;
        result.parentPath = path.substr(0, last);
        result.name = path.substr(last + 1);
    } else if (!path.empty() && path[0] == kSeparator) {
        result.name = path.substr(1);
    } else {
        result.name = path;
    }
    result.hasName = !path.empty();
    return result;
}

// Walks the path name by name from current, or from the root after a leading backslash; on a
// missing name current goes back to where it started, so a failed call never leaves a partial
// move.
int CStorageFile::EnterStorage(std::u16string_view path) {
    if (!IsOpen()) {
        return kNoSuchStorage;
    }
    CStorageTree* const start = current;
    // . and .. are special only as the whole path; inside a longer path they are looked up as
    // ordinary names. .. at the root stays at the root.
    if (path == u".") {
        return kSuccess;
    }
    if (path == u"..") {
        current = current->parent != nullptr ? current->parent : current;
        return kSuccess;
    }
    if (!path.empty() && path[0] == kSeparator) {
        current = root.get();
        path.remove_prefix(1);
    }
    while (!path.empty()) {
        // For the last name find gives npos, which min turns into the path's size. E.g. a\b: end
        // 1, enter a, drop 2 units to leave b; then end 1, enter b, drop 1 unit and the path is
        // empty.
        const std::size_t end = std::min(path.find(kSeparator), path.size());
        CStorageTree* child = FindChild(current, path.substr(0, end));
        if (child == nullptr) {
            current = start;
            return kNoSuchStorage;
        }
        current = child;
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return kSuccess;
}

int CStorageFile::EnterStorage(std::string_view path) {
    return EnterStorage(Wide(path));
}

CStorageTree* CStorageFile::FindPath(std::u16string_view path) {
    if (!IsOpen()) {
        return nullptr;
    }
    // The guard restores current on return, so finding a path never moves the current storage,
    // although EnterStorage below moves it.
    const CurrentGuard guard(currentStack, current);
    // Needed when the path has no parent part, e.g. \c: EnterStorage is not called, and FindChild
    // must look in the root.
    if (!path.empty() && path[0] == kSeparator) {
        current = root.get();
    }
    const SplitResult split = SplitPath(path);
    if (split.hasParent && EnterStorage(split.parentPath) != kSuccess) {
        return nullptr;
    }
    // A path ending in a backslash has an empty name and finds nothing.
    return split.name.empty() ? nullptr : FindChild(current, split.name);
}

// Has no guard of its own and leaves current at the parent; MakeTypedEntry holds the guard that
// restores it.
int CStorageFile::MakeEntry(std::u16string_view path, std::unique_ptr<CStorageEntry> property) {
    if (!path.empty() && path[0] == kSeparator) {
        current = root.get();
    }
    const SplitResult split = SplitPath(path);
    if (!split.hasName || split.name.empty()) {
        return kNoFinalName;
    }
    // A missing parent is made first through MakeStorage, which makes its own missing parents the
    // same way, and then entered. E.g. making a\b\c with only a present makes a\b, then c inside
    // it.
    if (split.hasParent && EnterStorage(split.parentPath) != kSuccess) {
        const int made = MakeStorage(split.parentPath);
        if (made != kSuccess) {
            return made;
        }
        EnterStorage(split.parentPath);
    }
    // Parents made above stay even when this check or the duplicate check fails.
    if (split.name.size() > kMaxNameLength) {
        return kNameTooLong;
    }
    property->SetName(split.name);
    if (FindChild(current, split.name) != nullptr) {
        return kNameExists;
    }
    InsertEntry(current, std::move(property));
    return kSuccess;
}

int CStorageFile::MakeStorage(std::u16string_view path) {
    return MakeTypedEntry(path, CStorageEntry::kTypeStorage);
}

int CStorageFile::MakeStorage(std::string_view path) {
    return MakeStorage(Wide(path));
}

int CStorageFile::MakeStream(std::u16string_view path) {
    return MakeTypedEntry(path, CStorageEntry::kTypeStream);
}

// WriteAll runs whatever MakeEntry returned, and WriteResult lets a failed write replace the
// result.
int CStorageFile::MakeTypedEntry(std::u16string_view path, std::uint8_t type) {
    if (!Writable()) {
        return kNotWritable;
    }
    const CurrentGuard guard(currentStack, current);
    // A new entry keeps the CStorageEntry defaults: no siblings, no child, size 0 and start
    // kEndOfChain; only the type is set here.
    auto entry = std::make_unique<CStorageEntry>();
    entry->type = type;
    const int result = MakeEntry(path, std::move(entry));
    WriteAll();
    return WriteResult(result);
}

int CStorageFile::MakeStream(std::string_view path) {
    return MakeStream(Wide(path));
}

// Builds the path leaf first, putting each name and then a backslash in front, so storage b inside
// a gives \a\b; at the root the loop does not run, and the path is a single backslash.
int CStorageFile::CurrentPath(std::vector<char16_t>& path) {
    path.clear();
    if (!IsOpen()) {
        return kNoSuchStorage;
    }
    std::u16string fullPath;
    for (const CStorageTree* node = current; node != root.get(); node = node->parent) {
        const std::u16string_view name = node->entry->Name();
        fullPath.insert(0, name);
        fullPath.insert(fullPath.begin(), kSeparator);
    }
    if (fullPath.empty()) {
        fullPath = u"\\";
    }
    path.assign(fullPath.begin(), fullPath.end());
    return kSuccess;
}

int CStorageFile::CurrentPath(char16_t* buffer, std::size_t capacity) {
    std::vector<char16_t> path;
    const int result = CurrentPath(path);
    // The terminator is appended before copying, so CopyTerminated's size check counts it.
    path.push_back(u'\0');
    return result == kSuccess ? CopyTerminated(path, buffer, capacity) : result;
}

int CStorageFile::CurrentPath(std::vector<char>& path) {
    std::vector<char16_t> wide;
    const int result = CurrentPath(wide);
    // The UTF-8 form can take more bytes than the UTF-16 form takes units, so a buffer sized for
    // one form may not fit the other.
    const std::string utf8 = text::Utf16ToUtf8(std::u16string_view(wide.data(), wide.size()));
    path.assign(utf8.begin(), utf8.end());
    path.push_back('\0');
    return result;
}

int CStorageFile::CurrentPath(char* buffer, std::size_t capacity) {
    std::vector<char> path;
    const int result = CurrentPath(path);
    return result == kSuccess ? CopyTerminated(path, buffer, capacity) : result;
}

int CStorageFile::RemoveStorage(std::u16string_view path) {
    if (!Writable()) {
        return kNotWritable;
    }
    CStorageTree* node = FindPath(path);
    if (node == nullptr) {
        return kNoSuchStorage;
    }
    // A stream has no child and always passes this check; a storage must be empty.
    if (node->entry->child != kNoId) {
        return kStorageNotEmpty;
    }
    GiveBackContent(*node->entry);  // a stream removed this way would otherwise leak its sectors
    RemoveEntry(node);
    WriteAll();
    return WriteResult(kSuccess);
}

int CStorageFile::RemoveStorage(std::string_view path) {
    return RemoveStorage(Wide(path));
}

int CStorageFile::RemoveTree(std::u16string_view path) {
    if (!Writable()) {
        return kNotWritable;
    }
    const CurrentGuard guard(currentStack, current);
    CStorageTree* const start = current;
    CStorageTree* node = FindPath(path);
    if (node == nullptr) {
        return kNoSuchStorage;
    }
    std::vector<CStorageTree*> children;
    // The children are copied into a plain list first, so the loop does not walk node->children
    // while the removals below may change it.
    for (const auto& child : node->children) {
        children.push_back(child.get());
    }
    for (CStorageTree* child : children) {
        const bool isStorage = child->entry->type == CStorageEntry::kTypeStorage;
        // With current moved to the child, CurrentPath gives its path from the root; that path
        // starts with a backslash, so the recursive call finds the child whatever current is.
        current = child;
        std::vector<char16_t> childPath;
        CurrentPath(childPath);
        const std::u16string_view childView(childPath.data(), childPath.size());
        if (isStorage) {
            RemoveTree(childView);
        } else {
            RemoveStream(childView);
        }
    }
    // current goes back to its starting node before the node itself is removed, because the
    // caller's path may be relative to it.
    current = start;
    if (node->entry->type == CStorageEntry::kTypeStream) {
        RemoveStream(path);
    } else {
        RemoveStorage(path);
    }
    // Only a failed write changes the result.
    return WriteResult(kSuccess);
}

int CStorageFile::RemoveTree(std::string_view path) {
    return RemoveTree(Wide(path));
}

int CStorageFile::ListStorage(std::vector<NameBuffer>& names, std::u16string_view path) {
    const CurrentGuard guard(currentStack, current);
    const int entered = EnterStorage(path);
    if (entered != kSuccess) {
        return entered;
    }
    names.clear();
    for (const auto& child : current->children) {
        // Each name is the raw 32-unit array with its zero padding, taken in the order of
        // children.
        names.push_back(child->entry->name);
    }
    return kSuccess;
}

int CStorageFile::RemoveStream(std::u16string_view path) {
    // Writing zero bytes first gives the stream's sectors back and refuses a path that is not a
    // stream of a writable file; only then is the entry removed.
    const int written = WriteStream(path, nullptr, 0);
    if (written != kSuccess) {
        return written;
    }
    RemoveEntry(FindPath(path));
    WriteAll();
    return WriteResult(kSuccess);
}

int CStorageFile::RemoveStream(std::string_view path) {
    return RemoveStream(Wide(path));
}

int CStorageFile::StreamSize(std::u16string_view path, std::int32_t& size) {
    // A single backslash splits into an empty name that FindPath cannot find, so the root is
    // answered from entry 0 directly.
    if (IsOpen() && path == u"\\") {
        size = entries[0]->size;
        return kSuccess;
    }
    const CStorageTree* node = FindPath(path);
    if (node == nullptr) {
        return kNoSuchEntry;
    }
    size = node->entry->size;
    return kSuccess;
}

int CStorageFile::StreamSize(std::string_view path, std::int32_t& size) {
    return StreamSize(Wide(path), size);
}

int CStorageFile::ReadStreamData(std::u16string_view path, std::vector<char>& data) {
    const CStorageEntry* entry = nullptr;
    bool big = true;
    if (IsOpen() && path == u"\\") {
        // For the root, big stays true: its chain is read through the FAT whatever its size.
        entry = entries[0].get();
    } else {
        const CStorageTree* node = FindPath(path);
        if (node == nullptr) {
            return kNoSuchEntry;
        }
        entry = node->entry;
        big = !entry->IsSmallStream();
    }
    data.clear();
    if (entry->size <= 0) {
        return kSuccess;
    }
    // A chain that supplies fewer than size bytes counts as damaged and leaves data empty; a
    // longer one is cut to size below.
    if (ReadChain(entry->startSector, data, big) < static_cast<std::uint32_t>(entry->size)) {
        data.clear();
        return kDamaged;
    }
    data.resize(static_cast<std::size_t>(entry->size));
    return kSuccess;
}

int CStorageFile::ReadStream(std::u16string_view path, char* buffer) {
    std::vector<char> data;
    const int result = ReadStreamData(path, data);
    // On failure ReadStreamData leaves data empty, so nothing is copied into buffer.
    std::copy(data.begin(), data.end(), buffer);
    return result;
}

int CStorageFile::ReadStream(std::string_view path, char* buffer) {
    return ReadStream(Wide(path), buffer);
}

int CStorageFile::ReadStream(std::u16string_view path, std::vector<char>& data) {
    return ReadStreamData(path, data);
}

int CStorageFile::ReadStream(std::string_view path, std::vector<char>& data) {
    return ReadStreamData(Wide(path), data);
}

void CStorageFile::GiveBackContent(CStorageEntry& entry) {
    // big is taken from the size before it is reset, so the old chain is given back to the table
    // that holds it.
    entry.startSector = WriteChain(nullptr, 0, entry.startSector, !entry.IsSmallStream());
    entry.size = 0;
}

int CStorageFile::WriteStream(std::u16string_view path, const char* data, std::int32_t size) {
    if (!Writable()) {
        return kNotWritable;
    }
    CStorageTree* node = FindPath(path);
    // Only a stream holds data: a storage given data would lose its children's place.
    if (node == nullptr || node->entry->type != CStorageEntry::kTypeStream) {
        return kNoSuchEntry;
    }
    CStorageEntry& entry = *node->entry;
    // A negative size writes an empty stream.
    const std::uint32_t newSize = static_cast<std::uint32_t>(std::max(size, 0));
    const bool wasSmall = entry.IsSmallStream();
    const bool staysSmall = newSize < kMiniStreamCutoff;
    // Crossing the 4096-byte cutoff moves the stream between mini sectors and full sectors, so the
    // old chain is given back to its own table first. E.g. 4000 bytes growing to 5000 leave the
    // mini stream and need 10 sectors of 512.
    if (wasSmall != staysSmall) {
        GiveBackContent(entry);
    }
    // WriteChain receives the old start and returns the start to store.
    entry.startSector = WriteChain(data, newSize, entry.startSector, !staysSmall);
    entry.size = static_cast<std::int32_t>(newSize);
    WriteAll();
    return WriteResult(kSuccess);
}

int CStorageFile::WriteStream(std::string_view path, const char* data, std::int32_t size) {
    return WriteStream(Wide(path), data, size);
}

int CStorageFile::WriteStream(std::u16string_view path, const std::vector<char>& data,
                              std::int32_t size) {
    // At most data.size() bytes are written, however large size is.
    return WriteStream(path, data.data(), std::min(size, static_cast<std::int32_t>(data.size())));
}

int CStorageFile::WriteStream(std::string_view path, const std::vector<char>& data,
                              std::int32_t size) {
    return WriteStream(Wide(path), data, size);
}

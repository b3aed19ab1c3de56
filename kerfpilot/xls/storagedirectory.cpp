// The directory: 128-byte entries in one global name order, and the tree of storages over them.

#include <algorithm>

#include "kerfpilot/xls/storagefile.h"

namespace {

// Deeper nesting than any path the library can name is refused, so that no walk of the tree
// runs out of stack.
constexpr std::size_t kMaxStorageDepth = 2048;

bool IsUsed(const CStorageEntry& entry) {
    return entry.name[0] != u'\0' && entry.type != CStorageEntry::kTypeUnused;
}

// A backslash, which the format forbids in names, would split the entry's path.
bool HasValidName(const CStorageEntry& entry) {
    const std::u16string_view name = entry.Name();
    return name.size() <= kMaxNameLength && name.find(u'\\') == name.npos;
}

// Checks that the ids reachable from the root name used, terminated entries below the table's end,
// that no entry is reached twice (no cycles) and that nesting stays within bounds; marks the
// entries reached in seen.
bool TreeLinksValid(const std::vector<std::unique_ptr<CStorageEntry>>& slots,
                    std::vector<bool>& seen) {
    seen.assign(slots.size(), false);
    struct Visit {
        std::int32_t id;
        std::size_t depth;
    };
    std::vector<Visit> work{{slots[0]->child, 1}};
    seen[0] = true;
    while (!work.empty()) {
        const Visit visit = work.back();
        work.pop_back();
        if (visit.id == kNoId) {
            continue;
        }
        const auto id = static_cast<std::size_t>(visit.id);
        if (visit.id < 0 || id >= slots.size() || seen[id] || !IsUsed(*slots[id]) ||
            (slots[id]->type != CStorageEntry::kTypeStorage &&
             slots[id]->type != CStorageEntry::kTypeStream) ||
            !HasValidName(*slots[id]) || visit.depth > kMaxStorageDepth) {
            return false;
        }
        seen[id] = true;
        const CStorageEntry& entry = *slots[id];
        work.push_back({entry.leftSibling, visit.depth});
        work.push_back({entry.rightSibling, visit.depth});
        work.push_back({entry.child, visit.depth + 1});
    }
    return true;
}

std::int32_t Remap(std::int32_t id, const std::vector<std::int32_t>& newIds) {
    if (id < 0 || static_cast<std::size_t>(id) >= newIds.size()) {
        return kNoId;
    }
    return newIds[static_cast<std::size_t>(id)];
}

}  // namespace

// Unused slots and left-over entries that other writers leave between entries are dropped and the
// ids past them renumbered, so that the directory is dense as the library keeps it.
bool CStorageFile::ReadDirectory() {
    entries.clear();
    root.reset();
    std::vector<char> directory;
    if (ReadChain(header.firstDirSector, directory, true) == 0) {
        return false;
    }
    std::vector<std::unique_ptr<CStorageEntry>> slots;
    for (std::size_t offset = 0; offset < directory.size(); offset += kDirEntrySize) {
        slots.push_back(std::make_unique<CStorageEntry>());
        slots.back()->Read(directory.data() + offset);
    }
    std::vector<bool> reached;
    if (slots[0]->type != CStorageEntry::kTypeRoot || !IsUsed(*slots[0]) ||
        !TreeLinksValid(slots, reached)) {
        return false;
    }
    // An entry the tree does not reach would be dropped by the next save: a storage, or a stream
    // whose sectors are in use, means a link was cut, and the file is refused whole. Only the
    // left-overs of removed streams may lie outside the tree.
    for (std::size_t i = 1; i < slots.size(); ++i) {
        if (!reached[i] && IsUsed(*slots[i]) && HoldsData(*slots[i])) {
            return false;
        }
    }
    std::vector<std::int32_t> newIds(slots.size(), kNoId);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (reached[i]) {
            newIds[i] = static_cast<std::int32_t>(entries.size());
            entries.push_back(std::move(slots[i]));
        }
    }
    for (auto& entry : entries) {
        entry->leftSibling = Remap(entry->leftSibling, newIds);
        entry->rightSibling = Remap(entry->rightSibling, newIds);
        entry->child = Remap(entry->child, newIds);
    }
    root = std::make_unique<CStorageTree>(nullptr, entries[0].get(), 0);
    if (entries[0]->child != kNoId) {
        AddToTree(root.get(), static_cast<std::uint32_t>(entries[0]->child));
    }
    return true;
}

bool CStorageFile::HoldsData(const CStorageEntry& entry) const {
    if (entry.type != CStorageEntry::kTypeStream) {
        return true;
    }
    const std::vector<std::int32_t>& table = entry.IsSmallStream() ? miniFat : fat;
    const std::int32_t start = entry.startSector;
    return entry.size > 0 && start >= 0 && static_cast<std::size_t>(start) < table.size() &&
           table[static_cast<std::size_t>(start)] != kFreeSector;
}

std::vector<char> CStorageFile::EncodeDirectory() const {
    const std::size_t sectors = (entries.size() + kDirEntriesPerSector - 1) / kDirEntriesPerSector;
    std::vector<char> directory(sectors * kSectorSize, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i]->Write(directory.data() + i * kDirEntrySize);
    }
    return directory;
}

void CStorageFile::WriteDirectory() {
    const std::vector<char> directory = EncodeDirectory();
    const auto size = static_cast<std::uint32_t>(directory.size());
    header.firstDirSector = WriteChain(directory.data(), size, header.firstDirSector, true);
    // A directory sector given back lowers the start sectors just encoded; the chain now has its
    // length, so writing it again moves nothing.
    const std::vector<char> renumbered = EncodeDirectory();
    if (renumbered != directory) {
        header.firstDirSector = WriteChain(renumbered.data(), size, header.firstDirSector, true);
    }
}

void CStorageFile::InsertEntry(CStorageTree* node, std::unique_ptr<CStorageEntry> property) {
    std::size_t i = 1;
    while (i < entries.size() && !NameNotAfter(property->Name(), entries[i]->Name())) {
        ++i;
    }
    if (i < entries.size()) {
        ShiftIdsUp(root.get(), static_cast<std::uint32_t>(i));
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), std::move(property));
    AddToTree(node, static_cast<std::uint32_t>(i));
}

void CStorageFile::RemoveEntry(CStorageTree* node) {
    CStorageTree* parent = node->parent;
    // A removed storage can no longer be current; its parent takes its place.
    std::replace(currentStack.begin(), currentStack.end(), node, parent);
    if (current == node) {
        current = parent;
    }
    const std::uint32_t index = node->index;
    ShiftIdsDown(root.get(), index);
    entries.erase(entries.begin() + index);
    auto& siblings = parent->children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [node](const auto& child) { return child.get() == node; }));
    RelinkChildren(parent);
}

// Builds the nodes of the entry `index` and, following its ids, of its siblings and children.
// Works from a list rather than by recursion: sibling chains can be as long as the directory.
bool CStorageFile::AddToTree(CStorageTree* parent, std::uint32_t index) {
    std::vector<std::pair<CStorageTree*, std::uint32_t>> work{{parent, index}};
    std::vector<CStorageTree*> parents;
    while (!work.empty()) {
        const auto [owner, id] = work.back();
        work.pop_back();
        CStorageEntry* entry = entries[id].get();
        auto node = std::make_unique<CStorageTree>(owner, entry, id);
        for (std::int32_t sibling : {entry->leftSibling, entry->rightSibling}) {
            if (sibling != kNoId) {
                work.emplace_back(owner, static_cast<std::uint32_t>(sibling));
            }
        }
        if (entry->child != kNoId) {
            work.emplace_back(node.get(), static_cast<std::uint32_t>(entry->child));
        }
        if (std::find(parents.begin(), parents.end(), owner) == parents.end()) {
            parents.push_back(owner);
        }
        owner->children.push_back(std::move(node));
    }
    for (CStorageTree* owner : parents) {
        std::sort(owner->children.begin(), owner->children.end(),
                  [](const auto& a, const auto& b) { return a->index < b->index; });
        RelinkChildren(owner);
    }
    return true;
}

CStorageTree* CStorageFile::FindChild(CStorageTree* node, std::u16string_view name) const {
    if (node->entry->child == kNoId) {
        return nullptr;
    }
    for (const auto& child : node->children) {
        if (child->entry->Name() == name) {
            return child.get();
        }
    }
    return nullptr;
}

CStorageTree* CStorageFile::FindNode(std::uint32_t index) const {
    std::vector<CStorageTree*> work{root.get()};
    while (!work.empty()) {
        CStorageTree* node = work.back();
        work.pop_back();
        if (node->index == index) {
            return node;
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            work.push_back(it->get());
        }
    }
    return nullptr;
}

void CStorageFile::ShiftIdsUp(CStorageTree* node, std::uint32_t i) {
    const auto first = static_cast<std::int32_t>(i);
    if (node->index >= i) {
        ++node->index;
    }
    for (std::int32_t* id :
         {&node->entry->leftSibling, &node->entry->rightSibling, &node->entry->child}) {
        if (*id != kNoId && *id >= first) {
            ++*id;
        }
    }
    for (const auto& child : node->children) {
        ShiftIdsUp(child.get(), i);
    }
}

void CStorageFile::ShiftIdsDown(CStorageTree* node, std::uint32_t i) {
    const auto removed = static_cast<std::int32_t>(i);
    if (node->index > i) {
        --node->index;
    }
    for (std::int32_t* id :
         {&node->entry->leftSibling, &node->entry->rightSibling, &node->entry->child}) {
        if (*id != kNoId && *id > removed) {
            --*id;
        }
    }
    for (const auto& child : node->children) {
        ShiftIdsDown(child.get(), i);
    }
}

// The middle child is the root of the storage's tree; the children before it hang to its left
// through left ids, those after it to its right through right ids.
void CStorageFile::RelinkChildren(CStorageTree* node) {
    auto& children = node->children;
    const std::size_t n = children.size();
    if (n == 0) {
        node->entry->child = kNoId;
        return;
    }
    auto id = [&children](std::size_t k) { return static_cast<std::int32_t>(children[k]->index); };
    const std::size_t mid = n / 2;
    for (std::size_t k = 0; k < n; ++k) {
        CStorageEntry& entry = *children[k]->entry;
        entry.leftSibling = (k > 0 && k <= mid) ? id(k - 1) : kNoId;
        entry.rightSibling = (k >= mid && k + 1 < n) ? id(k + 1) : kNoId;
    }
    node->entry->child = id(mid);
}

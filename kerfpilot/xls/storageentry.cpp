/*
 * Encodes and decodes one 128-byte directory entry and keeps its fixed 32-unit name. Write and
 * Read share one field table, ForEachField, so encoding and decoding always use the same offsets.
 * SetName zero-pads the name and sets nameSize, and Name reads the name back up to its first zero.
 * NameNotAfter orders two names by length first.
 */
#include "kerfpilot/xls/storageentry.h"

#include <algorithm>

#include "kerfpilot/xls/bytecodec.h"

// Calls field(value, offset, count) for every field of the entry, in file order. The high half
// of the size (bytes 124 to 127) is not a field.
template <typename Entry, typename Field>
void CStorageEntry::ForEachField(Entry& entry, Field field) {
    for (std::size_t i = 0; i < kNameUnits; ++i) {
        // Each name unit takes two bytes, so the 32 units fill bytes 0 to 63.
        field(entry.name[i], 2 * i, 2);
    }
    field(entry.nameSize, 64, 2);
    field(entry.type, 66, 1);
    field(entry.colour, 67, 1);
    field(entry.leftSibling, 68, 4);
    field(entry.rightSibling, 72, 4);
    field(entry.child, 76, 4);
    for (std::size_t i = 0; i < entry.clsid.size(); ++i) {
        field(entry.clsid[i], 80 + 4 * i, 4);
    }
    field(entry.stateBits, 96, 4);
    field(entry.creationTime, 100, 8);
    field(entry.modifiedTime, 108, 8);
    field(entry.startSector, 116, 4);
    field(entry.size, 120, 4);
}

void CStorageEntry::Write(char* buffer) const {
    // Write's lambda takes each value by copy and Read's takes it by reference, so one field table
    // serves both directions.
    ForEachField(*this, [buffer](auto value, std::size_t offset, unsigned count) {
        PutLE(buffer, value, offset, count);
    });
}

void CStorageEntry::Read(const char* buffer) {
    ForEachField(*this, [buffer](auto& value, std::size_t offset, unsigned count) {
        GetLE(buffer, value, offset, count);
    });
}

std::u16string_view CStorageEntry::Name() const {
    const auto end = std::find(name.begin(), name.end(), u'\0');
    return {name.data(), static_cast<std::size_t>(end - name.begin())};
}

void CStorageEntry::SetName(std::u16string_view text) {
    name.fill(u'\0');
    const std::size_t length = std::min(text.size(), kMaxNameLength);
    std::copy_n(text.begin(), length, name.begin());
    // nameSize counts bytes including the terminator: the 10-unit name Root Entry gives (10 + 1) *
    // 2 = 22.
    nameSize = static_cast<std::uint16_t>((length + 1) * 2);
}

bool NameNotAfter(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a.compare(b) <= 0;  // char16_t compares as unsigned
}

/*
 * Builds the station's OPC item list and maps between item handles, PLC addresses and PlcImage
 * elements. Build gives each item its index as client handle, in fixed area order, so the handle
 * ranges set by the kFirst constants locate every value. MarkerHandle, WordHandle and RealHandle
 * turn an address into that index, and Store and Holds use it to reach the image element.
 */
#include "kerfpilot/plc/opcitemtable.h"

#include <bit>
#include <cstdint>

#include "kerfpilot/base/settingsfiles.h"
#include "platform/text/numbers.h"

namespace {

constexpr std::string_view kShippedPrefix = "MicroWin:2:192.168.2.1:1000:0301";
constexpr std::size_t kNameWidth = 7;

void AddItem(std::vector<opc::OpcItemDef>& items, std::string_view prefix, std::string name,
             std::string_view typeWord, opc::VarType type) {
    // Names shorter than seven characters are padded with trailing spaces to seven, e.g. "IB0"
    // gets four and "M31.7" two.
    name.resize(std::max(name.size(), kNameWidth), ' ');
    opc::OpcItemDef item;
    item.ItemId = std::string(prefix) + "," + name + "," + std::string(typeWord) + ",RW";
    // Taken before the push, so the handle equals the item's index, which the handle lookups below
    // rely on.
    item.ClientHandle = static_cast<opc::OPCHANDLE>(items.size());
    item.RequestedType = type;
    items.push_back(std::move(item));
}

}  // namespace

std::vector<opc::OpcItemDef> OPCItemTable::Build(std::string_view prefix) {
    std::vector<opc::OpcItemDef> items;
    items.reserve(kCount);
    // The area order must match the kFirst constants: 16 input and 16 output bytes, 256 markers
    // ending at 288, 20 words at 308, 50 reals making 358.
    for (int byte = 0; byte < 16; ++byte) {
        AddItem(items, prefix, text::FormatC("IB%d", byte), "BYTE", opc::VT_UI1);
    }
    for (int byte = 0; byte < 16; ++byte) {
        AddItem(items, prefix, text::FormatC("QB%d", byte), "BYTE", opc::VT_UI1);
    }
    for (int byte = 0; byte < 32; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            AddItem(items, prefix, text::FormatC("M%d.%d", byte, bit), "BOOL", opc::VT_BOOL);
        }
    }
    for (int address = 0; address <= kLastWordAddress; address += 2) {
        AddItem(items, prefix, text::FormatC("VW%d", address), "WORD", opc::VT_UI2);
    }
    for (int address = kFirstRealAddress; address <= kLastRealAddress; address += 4) {
        AddItem(items, prefix, text::FormatC("VD%d", address), "REAL", opc::VT_R4);
    }
    return items;
}

std::optional<int> OPCItemTable::MarkerHandle(int byte, int bit) {
    if (byte < 0 || byte > 31 || bit < 0 || bit > 7) {
        return std::nullopt;
    }
    // Byte 6 bit 1 gives 32 + 49 = 81.
    return kFirstMarker + byte * 8 + bit;
}

std::optional<int> OPCItemTable::WordHandle(unsigned address) {
    // Address 7 gives 288 + 3, the item VW6.
    if (address > kLastWordAddress) {
        return std::nullopt;
    }
    return kFirstWord + static_cast<int>(address / 2);
}

std::optional<int> OPCItemTable::RealHandle(int address) {
    if (address < kFirstRealAddress || address > kLastRealAddress) {
        return std::nullopt;
    }
    // 402 gives 308, VD400's item; 596 gives 357, the last.
    return kFirstReal + (address - kFirstRealAddress) / 4;
}

void OPCItemTable::Store(PlcImage& image, opc::OPCHANDLE handle, const opc::Variant& value) {
    const int h = static_cast<int>(handle);
    if (handle >= static_cast<opc::OPCHANDLE>(kCount)) {
        return;
    }
    if (h < kFirstOutput) {
        image.IB[h] = value.bVal;
    } else if (h < kFirstMarker) {
        image.QB[h - kFirstOutput] = value.bVal;
    } else if (h < kFirstWord) {
        const int bit = (h - kFirstMarker) % 8;
        std::uint8_t& byte = image.MB[(h - kFirstMarker) / 8];
        // Only the item's bit changes; the byte's other seven bits keep their stored values.
        byte = static_cast<std::uint8_t>(value.boolVal != 0 ? byte | (1u << bit)
                                                            : byte & ~(1u << bit));
    } else if (h < kFirstReal) {
        // VW is indexed by word number: handle 291 fills VW[3], the word at address 6.
        image.VW[h - kFirstWord] = value.uiVal;
    } else {
        // VD is indexed by address / 4: handle 308 fills VD[100] for VD400.
        image.VD[kFirstRealAddress / 4 + h - kFirstReal] = value.fltVal;
    }
}

bool OPCItemTable::Holds(const PlcImage& image, opc::OPCHANDLE handle, const opc::Variant& value) {
    const int h = static_cast<int>(handle);
    if (handle >= static_cast<opc::OPCHANDLE>(kCount)) {
        return false;
    }
    if (h < kFirstOutput) {
        return image.IB[h] == value.bVal;
    }
    if (h < kFirstMarker) {
        return image.QB[h - kFirstOutput] == value.bVal;
    }
    if (h < kFirstWord) {
        const int bit = (h - kFirstMarker) % 8;
        return ((image.MB[(h - kFirstMarker) / 8] >> bit & 1) != 0) == (value.boolVal != 0);
    }
    if (h < kFirstReal) {
        return image.VW[h - kFirstWord] == value.uiVal;
    }
    // Bit patterns are compared, so a NaN matches the same NaN while 0.0 and -0.0 differ.
    return std::bit_cast<std::uint32_t>(image.VD[kFirstRealAddress / 4 + h - kFirstReal]) ==
           std::bit_cast<std::uint32_t>(value.fltVal);
}

std::string LoadOpcItemIdPrefix(const std::filesystem::path& programFolder) {
    const auto lines = ReadNonEmptyLines(programFolder / "ini" / "opcprefix.txt");
    return lines && !lines->empty() ? lines->front() : std::string(kShippedPrefix);
}

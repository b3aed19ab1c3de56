#pragma once
// The 358 OPC items the station keeps in its PLC image, in client-handle order: IB0..IB15,
// QB0..QB15, M0.0..M31.7, VW0..VW38 and VD400..VD596. An item's client handle is its index,
// and the handle alone says where its value goes in the image.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/plc/plcimage.h"
#include "platform/opc/opcda.h"

class OPCItemTable {
public:
    static constexpr int kCount = 358;
    static constexpr int kFirstInput = 0;
    static constexpr int kFirstOutput = 16;
    static constexpr int kFirstMarker = 32;
    static constexpr int kFirstWord = 288;
    static constexpr int kFirstReal = 308;
    static constexpr int kLastWordAddress = 38;
    static constexpr int kFirstRealAddress = 400;
    static constexpr int kLastRealAddress = 596;

    // The prefix in the server's item syntax ("MicroWin:2:<PLC address>:1000:0301") before each
    // item's name, type and access.
    static std::vector<opc::OpcItemDef> Build(std::string_view itemIdPrefix);

    // The item that a write of the address goes to; none when the address has no item. An odd
    // word address writes the word below it, a real address between two items the one below.
    static std::optional<int> MarkerHandle(int byte, int bit);
    static std::optional<int> WordHandle(unsigned address);
    static std::optional<int> RealHandle(int address);

    // Puts an item's value into its image element; a handle outside the table changes nothing.
    static void Store(PlcImage& image, opc::OPCHANDLE handle, const opc::Variant& value);
    // Whether the item's image element holds the value, as Store would put it; false for a handle
    // outside the table.
    static bool Holds(const PlcImage& image, opc::OPCHANDLE handle, const opc::Variant& value);
};

// The item-id prefix setting, ini/opcprefix.txt under the program folder: its first non-empty
// line. The shipped address when the file is missing or empty.
std::string LoadOpcItemIdPrefix(const std::filesystem::path& programFolder);

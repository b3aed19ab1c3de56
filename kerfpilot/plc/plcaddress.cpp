/*
 * Reads the two settings that locate the PLC and turns them into a PlcAddress or an error text.
 * The prefix must parse as an endpoint first, then the port file must hold a valid port.
 */
#include "kerfpilot/plc/plcaddress.h"

#include <charconv>

#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/plc/opcitemtable.h"
#include "platform/opc/s7itemid.h"

namespace {

constexpr char kPrefixFile[] = "ini/opcprefix.txt";
constexpr char kPortFile[] = "ini/plcport.txt";

}  // namespace

std::optional<std::uint16_t> LoadPlcPort(const std::filesystem::path& programFolder) {
    const auto path = programFolder / kPortFile;
    std::error_code error;
    // With an error code this test does not throw; only an absent file gives the default port,
    // while a file present but unreadable is refused below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return kDefaultPlcPort;
    }
    const auto lines = ReadNonEmptyLines(path);
    if (!lines || lines->size() != 1) {
        return std::nullopt;
    }
    const std::string& line = lines->front();
    unsigned port = 0;
    const auto [end, failure] = std::from_chars(line.data(), line.data() + line.size(), port);
    // from_chars must consume the whole line, so "102x" is refused, as are 0 and values over
    // 65535.
    if (failure != std::errc() || end != line.data() + line.size() || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

PlcAddressSetting LoadPlcAddress(const std::filesystem::path& programFolder) {
    const std::string prefix = LoadOpcItemIdPrefix(programFolder);
    const auto plc = opc::s7::ParseEndpoint(prefix);
    if (!plc) {
        return {std::nullopt, std::string(kPrefixFile) + " 中的PLC地址“" + prefix +
                                  "”无效：应为 MicroWin:2:<IPv4地址>:<本地TSAP>:<远程TSAP>，"
                                  "如 MicroWin:2:192.168.2.1:1000:0301。PLC连接未启动。"};
    }
    // The port file is read only after the prefix parsed, so a bad prefix hides a bad port file.
    const auto port = LoadPlcPort(programFolder);
    if (!port) {
        return {std::nullopt,
                std::string(kPortFile) +
                    " 应只含一个1到65535之间的端口号（无此文件时为102）。PLC连接未启动。"};
    }
    return {PlcAddress{plc->Address, *port}, {}};
}

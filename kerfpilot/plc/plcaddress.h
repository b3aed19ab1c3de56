#pragma once
// Where the site's PLC is: the item-id prefix of ini/opcprefix.txt names its IPv4 address and
// TSAPs, ini/plcport.txt its port (one number from 1 to 65535; 102 without the file, as an
// S7-200's Ethernet module listens). Both are read when the link starts; a file that does not
// hold what it should is refused with a message naming it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

inline constexpr std::uint16_t kDefaultPlcPort = 102;

struct PlcAddress {
    std::string Ip;
    std::uint16_t Port = kDefaultPlcPort;

    std::string Text() const { return Ip + ":" + std::to_string(Port); }  // "192.168.2.1:102"
};

struct PlcAddressSetting {
    std::optional<PlcAddress> Address;
    std::string Error;  // when there is no address: what is wrong, naming the file
};

PlcAddressSetting LoadPlcAddress(const std::filesystem::path& programFolder);
// The port alone; none when ini/plcport.txt holds anything but one number from 1 to 65535.
std::optional<std::uint16_t> LoadPlcPort(const std::filesystem::path& programFolder);

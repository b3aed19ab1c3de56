#pragma once
// The machine parameter list ini/system.txt (copy ini/system.bak): lines of name, area (0
// marker, 1 VW, 2 VD), address, bit and value that the station saves from the PLC image at exit
// and can load into the PLC. And the password check of the M-signal screen, against F7.pas.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/plc/debugaccess.h"
#include "kerfpilot/plc/opcclient.h"
#include "kerfpilot/plc/plcimage.h"

// One kept line of the list. A line of fewer than five fields is no parameter and is written
// back as it was read.
struct SystemParameterLine {
    std::string Text;  // the line as read, trimmed
    bool IsParameter = false;
    std::string Name;
    int Area = 0;
    int Address = 0;
    int Bit = 0;
    double Value = 0.0;

    static SystemParameterLine Parse(std::string_view trimmedLine);
    // "name\tarea\taddress\tbit\tvalue" with two decimals; a line that is no parameter as read.
    std::string Format() const;
};

// The list file as it was read: each line in the file's own encoding (GBK, or UTF-16LE after
// its byte-order mark) with its own line end, so that every line the station leaves alone is
// written back byte for byte, a damaged one too.
class SystemParameterFile {
public:
    // The file's lines; nullopt when it is missing or refused.
    static std::optional<SystemParameterFile> Read(const std::filesystem::path& path);

    // The lines that are no comment ("#") and not empty, as parsed, in file order.
    const std::vector<SystemParameterLine>& Lines() const { return lines_; }
    // Line i of Lines() gets the value: a line whose value shows the same with two decimals
    // stays as it is, another is rewritten "name\tarea\taddress\tbit\tvalue" (the name's bytes
    // and the line end kept).
    void SetValue(std::size_t i, double value);
    // The whole file, as it is to be written.
    std::string Bytes() const;

private:
    bool utf16_ = false;
    std::string oddByte_;  // a UTF-16 file's last byte that makes no unit
    // Every line with its line end; a GBK file's bytes one to a unit.
    std::vector<std::u16string> raw_;
    std::vector<SystemParameterLine> lines_;
    std::vector<std::size_t> rawOfLine_;  // where each of lines_ stands in raw_
};

// The list of ini/system.txt, or of ini/system.bak when system.txt gives no parameter line.
// fromBackup tells which file gave it.
std::optional<SystemParameterFile> ReadSystemParameterFile(
    const std::filesystem::path& programFolder, bool* fromBackup);
std::vector<SystemParameterLine> ReadSystemParameterList(const std::filesystem::path& programFolder,
                                                         bool* fromBackup);

// Where the list's values from the PLC go: the limits of the machine parameter screen, and the
// log that hears of a value the PLC holds outside them (the site's value then stays). The lines
// named in NotTaken keep the site's value: the PLC did not take it.
struct ParameterSaveRules {
    const DefaultSettings& Settings;
    std::function<void(const std::string&)> Log;
    std::vector<std::string> NotTaken;
};

// Over a live link: M1.0 := 1, every listed address's value from the image, system.txt
// rewritten and copied to system.bak. False without a link, when M1.0 is not written, without
// lines, or when either file could not be written (the old one then stays).
bool SaveSystemParameterList(COPCClient& plc, const PlcImage& image,
                             const std::filesystem::path& programFolder,
                             const ParameterSaveRules& rules);
// The same without M1.0: the list's values from the image into system.txt and system.bak, each
// written beside and renamed over the old one. False without a link, without lines or when a
// file could not be written.
bool WriteSystemParameterList(COPCClient& plc, const PlcImage& image,
                              const std::filesystem::path& programFolder,
                              const ParameterSaveRules& rules);

// The names of the lines the PLC did not take, once it answered every write of the list: those it
// refused, and those the link could not carry (a lost link is no refusal; they go again).
struct ParameterLoadOutcome {
    std::vector<std::string> Refused;
    std::vector<std::string> NotCarried;
};
using ParameterListAnswered = std::function<void(const ParameterLoadOutcome&)>;

// Over a live link: every listed value handed to the PLC as one write, words and markers rounded;
// answered hears, once, which the PLC did not take (a word or real line whose address has no item
// counts as taken): all of the write's lines or none. False without a link or without lines, and
// answered is then never told.
bool LoadSystemParameterList(COPCClient& plc, const std::filesystem::path& programFolder,
                             ParameterListAnswered answered = {});

// Whether the entry matches the password hash on the first line of F7.pas in the program
// folder (an Argon2id string). A line that asks for more than the limits of debugaccess.h is
// refused before any hashing; a line that is no such hash passes nothing.
PasswordCheck CheckDebugPasswordFile(const std::filesystem::path& programFolder,
                                     std::string_view entered);

// The memory (KiB) and passes an encoded Argon2 hash asks for; none when the line is no such
// hash. A number too large to hold counts as the largest.
struct Argon2Cost {
    std::uint64_t MemoryKiB = 0;
    std::uint64_t Passes = 0;
};
std::optional<Argon2Cost> Argon2CostOf(std::string_view encodedHash);

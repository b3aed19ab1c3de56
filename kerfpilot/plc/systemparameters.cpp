#include "kerfpilot/plc/systemparameters.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "kerfpilot/plc/opcitemtable.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

constexpr int kMaxWordAddress = 2047;
constexpr int kMaxRealAddress = 4095;

bool IsMarker(const SystemParameterLine& line) {
    return line.Area == kPlcMarkers && line.Address >= 0 && line.Address <= 31 && line.Bit >= 0 &&
           line.Bit <= 7;
}

bool IsWord(const SystemParameterLine& line) {
    return line.Area == kPlcWords && line.Address >= 0 && line.Address <= kMaxWordAddress;
}

bool IsReal(const SystemParameterLine& line) {
    return line.Area == kPlcReals && line.Address >= 0 && line.Address <= kMaxRealAddress;
}

std::vector<SystemParameterLine> ReadListFile(const std::filesystem::path& path) {
    std::vector<SystemParameterLine> lines;
    for (const std::string& line : ReadNonEmptyLines(path).value_or(std::vector<std::string>{})) {
        if (line.front() != '#') {
            lines.push_back(SystemParameterLine::Parse(line));
        }
    }
    return lines;
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// A decimal number of a hash's parameters; one too large to hold is the largest.
std::optional<std::uint64_t> ParseCostNumber(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::filesystem::path ListPath(const std::filesystem::path& programFolder, const char* name) {
    return programFolder / "ini" / name;
}

}  // namespace

SystemParameterLine SystemParameterLine::Parse(std::string_view trimmedLine) {
    SystemParameterLine line;
    line.Text = std::string(trimmedLine);
    std::vector<std::string_view> fields;
    constexpr std::string_view kSeparators = " \t";
    for (std::size_t start = trimmedLine.find_first_not_of(kSeparators);
         start != std::string_view::npos && fields.size() < 5;
         start = trimmedLine.find_first_not_of(kSeparators, start)) {
        const auto end =
            std::min(trimmedLine.find_first_of(kSeparators, start), trimmedLine.size());
        fields.push_back(trimmedLine.substr(start, end - start));
        start = end;
    }
    if (fields.size() == 5) {
        line.IsParameter = true;
        line.Name = std::string(fields[0]);
        line.Area = text::ParseIntPrefix(fields[1]);
        line.Address = text::ParseIntPrefix(fields[2]);
        line.Bit = text::ParseIntPrefix(fields[3]);
        line.Value = text::ParseDoublePrefix(fields[4]);
    }
    return line;
}

std::string SystemParameterLine::Format() const {
    if (!IsParameter) {
        return Text;
    }
    return text::FormatC("%s\t%d\t%d\t%d\t%.2f", Name.c_str(), Area, Address, Bit, Value);
}

std::vector<SystemParameterLine> ReadSystemParameterList(const std::filesystem::path& programFolder,
                                                         bool* fromBackup) {
    auto lines = ReadListFile(ListPath(programFolder, "system.txt"));
    *fromBackup = lines.empty();
    if (lines.empty()) {
        lines = ReadListFile(ListPath(programFolder, "system.bak"));
    }
    return lines;
}

bool SaveSystemParameterList(COPCClient& plc, const PlcImage& image,
                             const std::filesystem::path& programFolder) {
    if (!plc.Connected ||
        !plc.WriteM(plc_address::kParameterSave.Byte, plc_address::kParameterSave.Bit, 1)) {
        return false;
    }
    return WriteSystemParameterList(plc, image, programFolder);
}

bool WriteSystemParameterList(COPCClient& plc, const PlcImage& image,
                              const std::filesystem::path& programFolder) {
    if (!plc.Connected) {
        return false;
    }
    bool fromBackup = false;
    auto lines = ReadSystemParameterList(programFolder, &fromBackup);
    if (lines.empty()) {
        return false;
    }
    plc.SetGroupActive(false);
    {
        std::lock_guard lock(plc.ImageLock);
        // An address without an item never hears from the PLC: its image element is 0, not
        // the PLC's value, so the line keeps the value it has.
        for (SystemParameterLine& line : lines) {
            if (IsMarker(line)) {
                line.Value = (image.MB[line.Address] >> line.Bit) & 1;
            } else if (IsWord(line) && OPCItemTable::WordHandle(line.Address)) {
                line.Value = image.VW[line.Address / 2];
            } else if (IsReal(line) && OPCItemTable::RealHandle(line.Address)) {
                line.Value = image.VD[line.Address / 4];
            }
        }
    }
    plc.SetGroupActive(true);

    std::string content;
    for (const SystemParameterLine& line : lines) {
        content += line.Format() + "\r\n";
    }
    const auto listPath = ListPath(programFolder, "system.txt");
    return files::ReplaceFile(listPath, text::Utf8ToCodePage(content)) &&
           files::CopyFileReplacing(listPath, ListPath(programFolder, "system.bak"));
}

bool LoadSystemParameterList(COPCClient& plc, const std::filesystem::path& programFolder) {
    if (!plc.Connected) {
        return false;
    }
    bool fromBackup = false;
    const auto lines = ReadSystemParameterList(programFolder, &fromBackup);
    if (lines.empty()) {
        return false;
    }
    if (fromBackup) {
        files::CopyFileReplacing(ListPath(programFolder, "system.bak"),
                                 ListPath(programFolder, "system.txt"));
    }
    plc.SetGroupActive(false);
    for (const SystemParameterLine& line : lines) {
        // Words and markers take the value rounded half up; WriteValue truncates a word.
        const double rounded = line.Value + 0.5;
        if (IsWord(line)) {
            plc.WriteValue(kAnyWriter, kPlcWords, line.Address, rounded);
        } else if (IsReal(line)) {
            plc.WriteValue(kAnyWriter, kPlcReals, line.Address, line.Value);
        } else if (IsMarker(line)) {
            const bool set = std::abs(std::trunc(rounded)) >= 1.0;
            plc.WriteBit(kAnyWriter, kPlcMarkers, line.Address, line.Bit, set ? 1 : 0);
        }
    }
    plc.SetGroupActive(true);
    return true;
}

std::optional<Argon2Cost> Argon2CostOf(std::string_view encodedHash) {
    // $argon2id$v=19$m=4096,t=3,p=1$salt$hash: the parameters are the field that starts "m=".
    std::optional<std::uint64_t> memory;
    std::optional<std::uint64_t> passes;
    for (const std::string_view field : SplitAt(encodedHash, '$')) {
        if (!field.starts_with("m=")) {
            continue;
        }
        for (const std::string_view parameter : SplitAt(field, ',')) {
            const auto value =
                ParseCostNumber(parameter.substr(std::min<std::size_t>(2, parameter.size())));
            if (parameter.starts_with("m=")) {
                memory = value;
            } else if (parameter.starts_with("t=")) {
                passes = value;
            }
        }
        break;
    }
    if (!encodedHash.starts_with("$argon2") || !memory || !passes) {
        return std::nullopt;
    }
    return Argon2Cost{*memory, *passes};
}

PasswordCheck CheckDebugPasswordFile(const std::filesystem::path& programFolder,
                                     std::string_view entered) {
    CStdioFileEx file;
    std::string line;
    // Refused (a FIFO, a folder) as a missing file is: the box names the file.
    if (!file.Open(programFolder / "F7.pas", CStdioFileEx::kModeRead | CStdioFileEx::kTypeText,
                   nullptr, files::kMaxSiteFileBytes)) {
        return PasswordCheck::FileMissing;
    }
    if (!file.ReadString(line)) {
        return PasswordCheck::Wrong;
    }
    const std::string hash(text::Trim(line));
    const auto cost = Argon2CostOf(hash);
    if (!cost || hash.size() >= crypto_pwhash_STRBYTES || sodium_init() < 0) {
        return PasswordCheck::Wrong;
    }
    if (cost->MemoryKiB > kMaxPasswordMemoryKiB || cost->Passes > kMaxPasswordPasses) {
        return PasswordCheck::TooCostly;
    }
    return crypto_pwhash_str_verify(hash.c_str(), entered.data(), entered.size()) == 0
               ? PasswordCheck::Passed
               : PasswordCheck::Wrong;
}

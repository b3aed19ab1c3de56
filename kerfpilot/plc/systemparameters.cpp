/*
 * Keeps the machine parameter list in step with the PLC. A file is read as UTF-16LE when it starts
 * with a byte order mark, or else as single bytes. Every raw line is kept, and only lines that are
 * neither blank nor start with '#' are parsed, so writing back changes only the lines whose
 * two-decimal value changed. Saving takes values from the image and checks them against the
 * screen's limits. Loading sends the list in one batched write and reports the answers through a
 * callback.
 */
#include "kerfpilot/plc/systemparameters.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/opcitemtable.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

// These bounds keep indexes inside the 2048-element image arrays: word 2047 is VW index 1023, and
// real 4095 is VD index 1023.
constexpr int kMaxWordAddress = 2047;
constexpr int kMaxRealAddress = 4095;

// Bytes 0..31 and bits 0..7 are exactly MB's, so ValueInImage indexes and shifts without further
// checks.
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

// Only ASCII units are looked up, because narrowing 0x0120 to char would match a space.
bool IsBlank(char16_t unit) {
    return unit < 0x80 && text::kWhiteSpace.find(static_cast<char>(unit)) != std::string_view::npos;
}

// The line's text without its line end, up to a NUL, as UTF-8.
std::string DecodedLine(std::u16string_view units, bool utf16) {
    while (!units.empty() && (units.back() == u'\n' || units.back() == u'\r')) {
        units.remove_suffix(1);
    }
    units = units.substr(0, units.find(u'\0'));
    if (utf16) {
        return text::Utf16ToUtf8(units);
    }
    // Read widened each byte to a unit of 0..255, so narrowing restores the bytes before the code
    // page conversion.
    return text::CodePageToUtf8(std::string(units.begin(), units.end()));
}

// The line end at the end of the units: "\r\n", "\n" or none.
std::u16string_view LineEnd(std::u16string_view units) {
    if (units.ends_with(u"\r\n")) {
        return units.substr(units.size() - 2);
    }
    return units.ends_with(u'\n') ? units.substr(units.size() - 1) : std::u16string_view{};
}

// The first field of the line, as SystemParameterLine::Parse finds it: its name, as the file
// holds it.
std::u16string_view NameUnits(std::u16string_view units) {
    // Leading blanks are skipped, so a line that SetValue rebuilds loses any indentation before
    // its name.
    std::size_t start = 0;
    while (start < units.size() && IsBlank(units[start])) {
        ++start;
    }
    const std::size_t end = std::min(units.find_first_of(u" \t", start), units.size());
    return units.substr(start, end - start);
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
    // A number out of range becomes the largest value, so the cost caps reject it rather than
    // parsing. Empty digits, a sign or trailing text give no value.
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// The PLC's value of the line's address as the image holds it. An address without an item never
// hears from the PLC: its image element is 0, not the PLC's value, so the line keeps its own.
std::optional<double> ValueInImage(const SystemParameterLine& line, const PlcImage& image) {
    // A marker gives 0 or 1 straight from MB; a word or real needs an item, and without one the
    // save leaves the line alone.
    if (IsMarker(line)) {
        return (image.MB[line.Address] >> line.Bit) & 1;
    }
    if (IsWord(line) && OPCItemTable::WordHandle(line.Address)) {
        return image.VW[line.Address / 2];
    }
    if (IsReal(line) && OPCItemTable::RealHandle(line.Address)) {
        return image.VD[line.Address / 4];
    }
    return std::nullopt;
}

// The machine parameter screen's field of the line's address, whose limits the value must keep.
std::optional<PlcValueField> ScreenFieldOf(const SystemParameterLine& line,
                                           const DefaultSettings& settings) {
    // Rows match by area and address only, not by bit, and the first row wins; without a row the
    // save checks against ±1e6.
    for (const MachineParameterRow& row : MachineParameterRows(settings)) {
        if (line.Area == row.Field.Area && line.Address == row.Field.Address) {
            return row.Field;
        }
    }
    return std::nullopt;
}

// A value with two decimals; no "-0.00".
std::string TwoDecimals(double value) {
    // -0.004 would print "-0.00"; it is written as "0.00".
    const std::string text = text::FormatC("%.2f", value);
    return text == "-0.00" ? "0.00" : text;
}

std::filesystem::path ListPath(const std::filesystem::path& programFolder, const char* name) {
    return programFolder / "ini" / name;
}

}  // namespace

// Fields are split on runs of spaces and tabs, at most five, so text after the value is ignored; a
// line with fewer than five is written back as its text. "Speed 2 408 0 45.5" gives Area 2,
// Address 408, Bit 0, Value 45.5.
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

// The line is rebuilt with tabs and two decimals, so "45.5" formats as "45.50".
std::string SystemParameterLine::Format() const {
    if (!IsParameter) {
        return Text;
    }
    return text::FormatC("%s\t%d\t%d\t%d\t", Name.c_str(), Area, Address, Bit) + TwoDecimals(Value);
}

std::optional<SystemParameterFile> SystemParameterFile::Read(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = ReadSiteFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    SystemParameterFile file;
    std::u16string units;
    file.utf16_ = bytes->starts_with("\xFF\xFE");
    if (file.utf16_) {
        for (std::size_t i = 2; i + 1 < bytes->size(); i += 2) {
            units.push_back(static_cast<char16_t>(static_cast<std::uint8_t>((*bytes)[i]) |
                                                  static_cast<std::uint8_t>((*bytes)[i + 1]) << 8));
        }
        // An odd trailing byte is kept aside and appended again by Bytes, so the file keeps its
        // length.
        if (bytes->size() % 2 != 0) {
            file.oddByte_ = bytes->substr(bytes->size() - 1);
        }
    } else {
        for (const char byte : *bytes) {
            units.push_back(static_cast<std::uint8_t>(byte));
        }
    }
    for (std::size_t start = 0; start < units.size();) {
        // A line includes its '\n'. The last line without one ends at the data's end, because npos
        // is capped at size - 1 before the + 1.
        const std::size_t end = std::min(units.find(u'\n', start), units.size() - 1) + 1;
        file.raw_.push_back(units.substr(start, end - start));
        const std::string decoded = DecodedLine(file.raw_.back(), file.utf16_);
        const std::string_view trimmed = text::Trim(decoded);
        if (!trimmed.empty() && trimmed.front() != '#') {
            file.lines_.push_back(SystemParameterLine::Parse(trimmed));
            // rawOfLine_ maps each parsed line to its raw line: "# c\nA 2 408 0 1\n" gives two raw
            // lines, one parsed line and rawOfLine_ {1}.
            file.rawOfLine_.push_back(file.raw_.size() - 1);
        }
        start = end;
    }
    return file;
}

void SystemParameterFile::SetValue(std::size_t i, double value) {
    // at throws for an index past the parsed lines. A value equal at two decimals leaves the raw
    // line and its original number text untouched.
    SystemParameterLine& line = lines_.at(i);
    SystemParameterLine changed = line;
    changed.Value = value;
    if (changed.Format() == line.Format()) {
        return;
    }
    line = changed;
    std::u16string& raw = raw_[rawOfLine_[i]];
    const std::string fields =
        text::FormatC("\t%d\t%d\t%d\t", line.Area, line.Address, line.Bit) + TwoDecimals(value);
    // The name stays in the file's units, with its line end; the fields are ASCII, so widening
    // each char suits both encodings.
    raw = std::u16string(NameUnits(raw)) + std::u16string(fields.begin(), fields.end()) +
          std::u16string(LineEnd(raw));
}

std::string SystemParameterFile::Bytes() const {
    std::string bytes = utf16_ ? "\xFF\xFE" : "";
    for (const std::u16string& line : raw_) {
        for (const char16_t unit : line) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            if (utf16_) {
                bytes.push_back(static_cast<char>(unit >> 8));
            }
        }
    }
    return bytes + oddByte_;
}

std::optional<SystemParameterFile> ReadSystemParameterFile(
    const std::filesystem::path& programFolder, bool* fromBackup) {
    // The backup is read when system.txt does not open or has no parameter line. fromBackup is set
    // then even if the backup fails too, and a file without parameter lines counts as none.
    auto file = SystemParameterFile::Read(ListPath(programFolder, "system.txt"));
    *fromBackup = !file || file->Lines().empty();
    if (*fromBackup) {
        file = SystemParameterFile::Read(ListPath(programFolder, "system.bak"));
    }
    if (file && file->Lines().empty()) {
        return std::nullopt;
    }
    return file;
}

std::vector<SystemParameterLine> ReadSystemParameterList(const std::filesystem::path& programFolder,
                                                         bool* fromBackup) {
    const auto file = ReadSystemParameterFile(programFolder, fromBackup);
    return file ? file->Lines() : std::vector<SystemParameterLine>{};
}

bool SaveSystemParameterList(COPCClient& plc, const PlcImage& image,
                             const std::filesystem::path& programFolder,
                             const ParameterSaveRules& rules) {
    // The parameter-save marker is set first; when the link is down or that write fails, nothing
    // is read or written.
    if (!plc.Connected ||
        !plc.WriteM(plc_address::kParameterSave.Byte, plc_address::kParameterSave.Bit, 1)) {
        return false;
    }
    return WriteSystemParameterList(plc, image, programFolder, rules);
}

bool WriteSystemParameterList(COPCClient& plc, const PlcImage& image,
                              const std::filesystem::path& programFolder,
                              const ParameterSaveRules& rules) {
    if (!plc.Connected) {
        return false;
    }
    bool fromBackup = false;
    auto file = ReadSystemParameterFile(programFolder, &fromBackup);
    if (!file) {
        return false;
    }
    // The group goes inactive before the image lock is taken and becomes active again only after
    // the lock is released.
    plc.SetGroupActive(false);
    {
        std::lock_guard lock(plc.ImageLock);
        for (std::size_t i = 0; i < file->Lines().size(); ++i) {
            const SystemParameterLine& line = file->Lines()[i];
            const auto value = ValueInImage(line, image);
            // Lines with no PLC value in the image, and names in NotTaken, keep the file's value.
            if (!value || std::find(rules.NotTaken.begin(), rules.NotTaken.end(), line.Name) !=
                              rules.NotTaken.end()) {
                continue;
            }
            // A value the saw could not take from F10, or no number a saw holds, is no site's
            // value: the next connection would send it back.
            const auto field = ScreenFieldOf(line, rules.Settings);
            const double low = field ? field->Low : -kPlcRealLimit;
            const double high = field ? field->High : kPlcRealLimit;
            // A line whose screen field allows -0.25..0.25 and whose image holds 0.3 is logged and
            // keeps the file's value.
            if (!CheckedPlcReal(static_cast<float>(*value), low, high)) {
                rules.Log(
                    text::FormatC("PLC中的机床参数%s（VD%d）为%s，超出允许范围%g—%g，"
                                  "参数表保留原值%s",
                                  line.Name.c_str(), line.Address, TwoDecimals(*value).c_str(), low,
                                  high, TwoDecimals(line.Value).c_str()));
                continue;
            }
            file->SetValue(i, *value);
        }
    }
    plc.SetGroupActive(true);

    const auto listPath = ListPath(programFolder, "system.txt");
    // system.bak is refreshed only once system.txt has been replaced; a failure of either step
    // fails the save.
    return files::ReplaceFile(listPath, file->Bytes()) &&
           files::CopyFileReplacing(listPath, ListPath(programFolder, "system.bak"));
}

bool LoadSystemParameterList(COPCClient& plc, const std::filesystem::path& programFolder,
                             ParameterListAnswered answered) {
    if (!plc.Connected) {
        return false;
    }
    bool fromBackup = false;
    const auto lines = ReadSystemParameterList(programFolder, &fromBackup);
    if (lines.empty()) {
        return false;
    }
    // A list read from the backup is copied over system.txt first; a failed copy does not stop the
    // load.
    if (fromBackup) {
        files::CopyFileReplacing(ListPath(programFolder, "system.bak"),
                                 ListPath(programFolder, "system.txt"));
    }
    // One write of every value that has an item: the PLC takes the list in as few requests as
    // the PDU allows, and a slow PLC gets it whole in a few answers. Words and markers take the
    // value rounded half up. A line without an item fails at once as its single write does.
    ParameterLoadOutcome outcome;
    std::vector<PlcValue> values;
    std::vector<std::string> names;
    for (const SystemParameterLine& line : lines) {
        // Markers truncate this shifted value and look at its magnitude: 0.5 gives 1, 0.4 gives 0,
        // -0.6 gives 0 and -1.6 gives 1.
        const double rounded = line.Value + 0.5;
        std::optional<PlcValue> value;
        if (IsWord(line)) {
            value = PlcValue{kPlcWords, line.Address, 0, rounded};
        } else if (IsReal(line)) {
            value = PlcValue{kPlcReals, line.Address, 0, line.Value};
        } else if (IsMarker(line)) {
            value = PlcValue{kPlcMarkers, line.Address, line.Bit,
                             std::abs(std::trunc(rounded)) >= 1.0 ? 1.0 : 0.0};
        }
        // A line with an unknown area, or with an address or bit out of range, is skipped without
        // any report.
        if (!value) {
            continue;
        }
        if (plc.HasItem(*value)) {
            // values and names grow together, so answer i of the batch belongs to names[i].
            values.push_back(*value);
            names.push_back(line.Name);
            continue;
        }
        plc.WriteValues({*value});  // fails at once and says so, as a single write does
        // A marker without an item is one the PLC cannot take; a word or real without one never
        // reaches it, and counts as taken.
        if (IsMarker(line)) {
            outcome.Refused.push_back(line.Name);
        }
    }
    const auto tell = [answered](const ParameterLoadOutcome& told) {
        if (answered) {
            answered(told);
        }
    };
    // With nothing batched, the outcome holds only the refused markers and is reported at once.
    if (values.empty()) {
        tell(outcome);
        return true;
    }
    plc.SetGroupActive(false);
    // The callback holds copies of outcome and names, so it may run after this function returns;
    // the client is held by reference. Each item's answer comes from LastAnswerOf, not from the
    // bool.
    const int handed = plc.WriteValues(values, [&plc, outcome, names, tell](bool) {
        ParameterLoadOutcome told = outcome;
        for (std::size_t i = 0; i < names.size(); ++i) {
            switch (plc.LastAnswerOf(i)) {
                case COPCClient::ItemOutcome::Taken:
                    break;
                case COPCClient::ItemOutcome::Refused:
                    told.Refused.push_back(names[i]);
                    break;
                case COPCClient::ItemOutcome::NotCarried:
                    told.NotCarried.push_back(names[i]);
                    break;
            }
        }
        tell(told);
    });
    plc.SetGroupActive(true);
    // A list the link could not take is no refusal: it goes again with the others.
    if (!handed) {
        outcome.NotCarried.insert(outcome.NotCarried.end(), names.begin(), names.end());
        tell(outcome);
    }
    // The result is true whenever the list was read with the link up; what the PLC took is known
    // only from the callback.
    return true;
}

// Only the first field that starts with "m=" is read. In it, m= is the memory and t= the passes;
// other keys are ignored and a repeated key keeps its last value, so "m=65536,t=2,p=1" gives 65536
// and 2.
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
    // A hash that does not start with "$argon2", or a missing or unparsed m= or t=, gives no cost.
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
    // Only the first line is read; an empty file counts as a wrong password.
    if (!file.ReadString(line)) {
        return PasswordCheck::Wrong;
    }
    const std::string hash(text::Trim(line));
    const auto cost = Argon2CostOf(hash);
    // The hash must be shorter than crypto_pwhash_STRBYTES, whose count includes the terminating
    // NUL, and sodium_init must succeed before libsodium is used.
    if (!cost || hash.size() >= crypto_pwhash_STRBYTES || sodium_init() < 0) {
        return PasswordCheck::Wrong;
    }
    // The cost is capped before verifying, since Argon2 verification spends the memory and passes
    // the hash names.
    if (cost->MemoryKiB > kMaxPasswordMemoryKiB || cost->Passes > kMaxPasswordPasses) {
        return PasswordCheck::TooCostly;
    }
    return crypto_pwhash_str_verify(hash.c_str(), entered.data(), entered.size()) == 0
               ? PasswordCheck::Passed
               : PasswordCheck::Wrong;
}

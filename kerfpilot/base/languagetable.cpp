#include "kerfpilot/base/languagetable.h"

#include <algorithm>

#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

constexpr std::string_view kIdSeparators = " \t";
using text::Trim;

// "<id> <text>"; blank lines and lines starting with '#' hold no entry.
std::optional<LanguageEntry> ParseLine(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    const auto separator = line.find_first_of(kIdSeparators);
    LanguageEntry entry;
    entry.Id = text::ParseIntPrefix(line.substr(0, separator));
    if (separator != std::string_view::npos) {
        entry.Text = Trim(line.substr(separator + 1));
    }
    return entry;
}

// A text that would lose its menu item or control: empty, longer than any label, or holding
// control characters or bytes the file's code page cannot read (U+FFFD).
bool IsUsableText(std::string_view text) {
    constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
    const auto isControl = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    };
    return !text.empty() && text::Utf16Length(text) <= LanguageTable::kMaxTextUnits &&
           std::none_of(text.begin(), text.end(), isControl) &&
           text.find(kReplacementCharacter) == std::string_view::npos;
}

// Every entry of the file in file order; nothing when the file does not open. An entry keeps its
// place when its text is unusable, with no text, so that its owner keeps the built-in one.
std::optional<std::vector<LanguageEntry>> ReadLanguageEntries(const std::filesystem::path& file) {
    CStdioFileEx stream;
    if (!OpenSiteFile(stream, file)) {
        return std::nullopt;
    }
    std::vector<LanguageEntry> entries;
    std::string line;
    while (stream.ReadString(line)) {
        auto entry = ParseLine(line);
        // An over-long line comes in pieces: it is one entry, whose text is too long.
        const bool overLong = stream.LastLineCut();
        std::string rest;
        while (stream.LastLineCut() && stream.ReadString(rest)) {
        }
        if (entry) {
            if (overLong || !IsUsableText(entry->Text)) {
                entry->Text.clear();
            }
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

}  // namespace

std::filesystem::path LanguageFilePath(const std::filesystem::path& folder, std::string_view name) {
    return folder / "UI_Language" / (std::string(name) + ".txt");
}

std::vector<std::string> ReadLanguageTexts(const std::filesystem::path& folder,
                                           std::string_view name) {
    std::vector<std::string> texts;
    if (const auto entries = ReadLanguageEntries(LanguageFilePath(folder, name))) {
        for (const auto& entry : *entries) {
            texts.push_back(entry.Text);
        }
    }
    return texts;
}

bool LanguageTable::Read(const std::filesystem::path& folder, std::string_view name) {
    auto entries = ReadLanguageEntries(LanguageFilePath(folder, name));
    if (!entries) {
        return false;
    }
    Clear();
    for (auto& entry : *entries) {
        if (entry.Id >= kFirstMessageId) {
            messages_.push_back(std::move(entry.Text));
        } else {
            controls_.push_back(std::move(entry));
        }
    }
    return true;
}

void LanguageTable::Clear() {
    controls_.clear();
    messages_.clear();
}

std::string LanguageTable::Message(std::size_t index, std::string_view builtIn) const {
    return index < messages_.size() && !messages_[index].empty() ? messages_[index]
                                                                 : std::string(builtIn);
}

WindowTexts LanguageTable::TextsToApply() const {
    WindowTexts texts;
    std::size_t i = 0;
    for (; i < controls_.size() && controls_[i].Id <= kLastControlId; ++i) {
        if (!controls_[i].Text.empty()) {
            texts.ControlTexts.emplace_back(controls_[i].Id, controls_[i].Text);
        }
    }
    texts.StopIndex = i;
    if (i < controls_.size() && !controls_[i].Text.empty()) {
        texts.Caption = controls_[i].Text;
    }
    return texts;
}

void SharedLanguageTable::Load(const std::filesystem::path& folder, std::string_view name) {
    // A file of messages only does not count as loaded: it is read again next time.
    if (loadedCount_ == 0 && table_.Read(folder, name) && !table_.ControlEntries().empty()) {
        ++loadedCount_;
    }
}

void SharedLanguageTable::Free() {
    if (loadedCount_ > 0) {
        table_.Clear();
        loadedCount_ = 0;
    }
}

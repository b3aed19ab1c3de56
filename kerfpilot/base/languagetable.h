#pragma once
// The replaceable texts of a screen or dialog, read from "<folder>/UI_Language/<name>.txt".
// A line is an id and a text; ids up to 6000 name controls, 6001..6999 the caption, and ids from
// 7000 are messages that the owner uses by their position in the file. A text that cannot be used
// as a label (empty, over-long, control characters, undecodable bytes) is read as empty: its
// owner keeps the built-in text there.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct LanguageEntry {
    int Id = 0;
    std::string Text;
};

std::filesystem::path LanguageFilePath(const std::filesystem::path& folder, std::string_view name);

// Every entry's text in file order, ids dropped (the menu texts); empty when there is no file.
// An unusable text is empty.
std::vector<std::string> ReadLanguageTexts(const std::filesystem::path& folder,
                                           std::string_view name);

// What a window takes from its table.
struct WindowTexts {
    std::vector<std::pair<int, std::string>> ControlTexts;  // set on the child with that id
    std::optional<std::string> Caption;                     // for owners that have one
    std::size_t StopIndex = 0;  // control entry at which the walk stopped
};

class LanguageTable {
public:
    static constexpr int kLastControlId = 6000;
    static constexpr int kFirstMessageId = 7000;
    // Longer than any caption, label or message (UTF-16 units).
    static constexpr std::size_t kMaxTextUnits = 255;

    // Replaces the table with the file's texts; a file that does not open changes nothing.
    bool Read(const std::filesystem::path& folder, std::string_view name);
    void Clear();

    const std::vector<LanguageEntry>& ControlEntries() const { return controls_; }
    const std::vector<std::string>& Messages() const { return messages_; }
    int MessageCount() const { return static_cast<int>(messages_.size()); }

    // Message index when the file gave more than index messages and that one is usable, else the
    // built-in text.
    std::string Message(std::size_t index, std::string_view builtIn) const;

    // The control texts in file order up to the first id above 6000; that entry is the caption.
    // Empty texts are left out: their controls keep the built-in ones.
    WindowTexts TextsToApply() const;

private:
    std::vector<LanguageEntry> controls_;
    std::vector<std::string> messages_;
};

// One table shared by every instance of a dialog class: read until it holds a control text,
// kept until freed.
class SharedLanguageTable {
public:
    void Load(const std::filesystem::path& folder, std::string_view name);
    void Free();

    const LanguageTable& Table() const { return table_; }
    int LoadedCount() const { return loadedCount_; }

private:
    LanguageTable table_;
    int loadedCount_ = 0;
};

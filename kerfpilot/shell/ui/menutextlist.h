#pragma once
// The texts of UI_Language/Menu.txt in file order, by role: 0 and 1 the caption, 2 and 3 the
// exit question, 4..7 the about box, from 8 on the main menu and then the plan tree's menu.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class MenuTextList {
public:
    static constexpr std::size_t kFirstMenuText = 8;

    // A missing file changes nothing.
    void Load(const std::filesystem::path& appFolder);
    void Clear() { texts_.clear(); }

    std::size_t Count() const { return texts_.size(); }
    const std::vector<std::string>& Texts() const { return texts_; }

    std::string Caption(const std::string& builtIn) const;
    std::string ExitQuestion() const;
    std::string ExitQuestionCaption() const;
    // Caption, the two text lines and the OK button; only while more than 8 texts are held. An
    // empty one (unusable in the file) leaves its built-in text.
    std::optional<std::array<std::string, 4>> AboutTexts() const;

    // Hands the next menu text to a menu label, as long as texts last: from text 8 on, one per
    // call, starting again for each menu; none for a text that was unusable in the file.
    class Cursor {
    public:
        explicit Cursor(const MenuTextList& list) : list_(list) {}
        const std::string* Next();
        std::size_t Position() const { return next_; }

    private:
        const MenuTextList& list_;
        std::size_t next_ = kFirstMenuText;
    };

    // The main menu took the texts 8 up to end: the tree menu's texts move up to index 8.
    void DropMainMenuTexts(std::size_t end);

private:
    std::vector<std::string> texts_;
};

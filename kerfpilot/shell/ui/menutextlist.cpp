/*
 * Reads Menu.txt's texts into one list and gives each role its text, falling back to the built-in
 * text when the file held too few texts or an empty one; menu labels take theirs in order through
 * Cursor.
 */
#include "kerfpilot/shell/ui/menutextlist.h"

#include "kerfpilot/base/languagetable.h"

namespace {

constexpr char kBuiltInExitQuestion[] = "是否退出系统？";
constexpr char kBuiltInExitCaption[] = "提示信息";

}  // namespace

void MenuTextList::Load(const std::filesystem::path& appFolder) {
    // Appends to the texts already held, so loading again without Clear puts the file's texts
    // after the earlier ones.
    auto texts = ReadLanguageTexts(appFolder, "Menu");
    texts_.insert(texts_.end(), texts.begin(), texts.end());
}

std::string MenuTextList::Caption(const std::string& builtIn) const {
    // Both parts must be present and non-empty; texts "A" and "B" give "A-B".
    if (texts_.size() < 2 || texts_[0].empty() || texts_[1].empty()) {
        return builtIn;
    }
    return texts_[0] + "-" + texts_[1];
}

std::string MenuTextList::ExitQuestion() const {
    return texts_.size() < 4 || texts_[2].empty() ? kBuiltInExitQuestion : texts_[2];
}

std::string MenuTextList::ExitQuestionCaption() const {
    return texts_.size() < 4 || texts_[3].empty() ? kBuiltInExitCaption : texts_[3];
}

std::optional<std::array<std::string, 4>> MenuTextList::AboutTexts() const {
    // Nine or more texts are needed, even though only 4 to 7 are used.
    if (texts_.size() <= kFirstMenuText) {
        return std::nullopt;
    }
    return std::array<std::string, 4>{texts_[4], texts_[5], texts_[6], texts_[7]};
}

const std::string* MenuTextList::Cursor::Next() {
    if (next_ >= list_.texts_.size()) {
        return nullptr;
    }
    const std::string& text = list_.texts_[next_++];
    return text.empty() ? nullptr : &text;  // an unusable text: the label keeps its own
}

void MenuTextList::DropMainMenuTexts(std::size_t end) {
    if (texts_.size() > kFirstMenuText && end > kFirstMenuText) {
        texts_.erase(texts_.begin() + kFirstMenuText, texts_.begin() + end);
    }
}

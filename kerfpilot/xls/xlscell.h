#pragma once
// One cell of a sheet: nothing, an int, a double, an 8-bit text or a UTF-16 text. 8-bit texts are
// UTF-8 here; text lengths count UTF-16 code units, as the file does.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

class CXlsCell {
public:
    enum CellType : int { kUndefined = 0, kInt = 1, kDouble = 2, kText = 3, kWideText = 4 };
    // The longest text that a cell of the file can hold.
    static constexpr std::size_t kMaxTextLength = 65535;

    int Type() const { return type; }

    // A double gives its value truncated toward zero, false when that is no int.
    bool GetInt(int& value) const;
    bool GetDouble(double& value) const;
    int GetInt() const;
    double GetDouble() const;
    // The cell's own text, or null when it holds no text of that width; valid until it changes.
    const char* GetText() const;
    const char16_t* GetWideText() const;
    // Copies the text: only for a cell that holds a text of that width.
    bool GetText(std::string& copy) const;
    bool GetWideText(std::u16string& copy) const;
    // 0 for a cell without text.
    std::size_t TextLength() const;

    void SetInt(int value);
    void SetDouble(double value);
    // An empty text makes the cell undefined; a text over kMaxTextLength is refused and the cell
    // stays as it was.
    bool SetText(std::string_view utf8);
    bool SetWideText(std::u16string_view utf16);
    // An empty text of that width, as a file may hold one: read as a text, it is saved as one.
    void SetEmptyText(bool wide);
    void Clear();

private:
    int type = kUndefined;
    int intValue = 0;
    double doubleValue = 0.0;
    std::string text;
    std::u16string wideText;
};

// Undefined cells write one NUL character; doubles take the stream's format; UTF-16 texts UTF-8.
std::ostream& operator<<(std::ostream& out, const CXlsCell& cell);

/*
 * Holds one typed value per cell and converts on read. Ints read as doubles, doubles read as ints
 * when their truncation fits, and texts read only at the width they were stored in. Every setter
 * clears the cell first, so type alone decides which field is current.
 */
#include "kerfpilot/xls/xlscell.h"

#include <cmath>
#include <limits>

#include "platform/text/encoding.h"

bool CXlsCell::GetInt(int& value) const {
    if (type == kInt) {
        value = intValue;
        return true;
    }
    // Truncation is toward zero: 2.9 gives 2 and -2.9 gives -2. 3e9 fails the range test, and so
    // does NaN, since it compares false both ways.
    const double truncated = std::trunc(doubleValue);
    if (type != kDouble || !(truncated >= std::numeric_limits<int>::min() &&
                             truncated <= std::numeric_limits<int>::max())) {
        return false;
    }
    value = static_cast<int>(truncated);
    return true;
}

bool CXlsCell::GetDouble(double& value) const {
    if (type == kInt) {
        value = intValue;
        return true;
    }
    if (type == kDouble) {
        value = doubleValue;
        return true;
    }
    return false;
}

// Returns 0 both for a zero and for a cell that GetInt(value) refuses.
int CXlsCell::GetInt() const {
    int value = 0;
    return GetInt(value) ? value : 0;
}

double CXlsCell::GetDouble() const {
    double value = 0.0;
    return GetDouble(value) ? value : 0.0;
}

const char* CXlsCell::GetText() const {
    return type == kText ? text.c_str() : nullptr;
}

const char16_t* CXlsCell::GetWideText() const {
    return type == kWideText ? wideText.c_str() : nullptr;
}

bool CXlsCell::GetText(std::string& copy) const {
    if (type != kText) {
        return false;
    }
    copy = text;
    return true;
}

bool CXlsCell::GetWideText(std::u16string& copy) const {
    if (type != kWideText) {
        return false;
    }
    copy = wideText;
    return true;
}

std::size_t CXlsCell::TextLength() const {
    if (type == kText) {
        return text::Utf16Length(text);
    }
    return type == kWideText ? wideText.size() : 0;
}

void CXlsCell::SetInt(int value) {
    Clear();
    type = kInt;
    intValue = value;
}

void CXlsCell::SetDouble(double value) {
    Clear();
    type = kDouble;
    doubleValue = value;
}

bool CXlsCell::SetText(std::string_view utf8) {
    // The length is measured in UTF-16 code units before Clear, so a refused text leaves the cell
    // as it was.
    if (text::Utf16Length(utf8) > kMaxTextLength) {
        return false;
    }
    Clear();
    if (!utf8.empty()) {
        type = kText;
        text = utf8;
    }
    return true;
}

bool CXlsCell::SetWideText(std::u16string_view utf16) {
    if (utf16.size() > kMaxTextLength) {
        return false;
    }
    Clear();
    if (!utf16.empty()) {
        type = kWideText;
        wideText = utf16;
    }
    return true;
}

// Clear leaves both strings empty, so the cell holds an empty text of that width.
void CXlsCell::SetEmptyText(bool wide) {
    Clear();
    type = wide ? kWideText : kText;
}

// intValue and doubleValue keep their old values, but reads go by type, which is now undefined.
void CXlsCell::Clear() {
    type = kUndefined;
    text.clear();
    wideText.clear();
}

std::ostream& operator<<(std::ostream& out, const CXlsCell& cell) {
    switch (cell.Type()) {
        case CXlsCell::kInt:
            return out << cell.GetInt();
        case CXlsCell::kDouble:
            return out << cell.GetDouble();
        case CXlsCell::kText:
            return out << cell.GetText();
        case CXlsCell::kWideText:
            return out << text::Utf16ToUtf8(cell.GetWideText());
        default:
            return out.put('\0');
    }
}

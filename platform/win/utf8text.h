#pragma once
// The system keeps its texts in UTF-8; this is the one way they reach wx.

#include <wx/string.h>

#include <string_view>

namespace win {

inline wxString Utf8(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace win

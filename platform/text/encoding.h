#pragma once
// Conversions between the encodings that meet at file and record boundaries. Core strings are
// UTF-8 std::string; UTF-16LE appears only as char16_t data; 8-bit text files are in a code page.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

constexpr int kCodePageAnsi = 936;    // the system's ANSI code page: GBK
constexpr int kCodePageUtf8 = 65001;  // UTF-8
constexpr char kUnmappedChar = '#';   // written for a character the code page lacks

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Number of UTF-16 code units the UTF-8 text takes; the unit every length rule counts in.
std::size_t Utf16Length(std::string_view utf8);

// Code page -1 and 0 mean the ANSI code page; 65001 is UTF-8.
std::u16string CodePageToUtf16(std::string_view bytes, int codePage = kCodePageAnsi);
std::string Utf16ToCodePage(std::u16string_view utf16, int codePage = kCodePageAnsi);

std::string CodePageToUtf8(std::string_view bytes, int codePage = kCodePageAnsi);

// The length of the longest start of the bytes that ends on a character boundary of the code
// page (GBK pairs, UTF-8 sequences), so that a cut never splits a character.
std::size_t WholeCharactersLength(std::string_view bytes, int codePage = kCodePageAnsi);
std::string Utf8ToCodePage(std::string_view utf8, int codePage = kCodePageAnsi);

// True when the bytes are well-formed UTF-8 throughout (no overlong forms or surrogates).
bool IsValidUtf8(std::string_view bytes);

// The code page of a text file that may be in either UTF-8 or GBK: UTF-8 when it starts with the
// byte-order mark, or when it is valid UTF-8 that reads as such more plausibly than as GBK (it
// holds sequences of three or more bytes, the form of Chinese, and no two-byte sequence beyond
// the Latin and Greek letters, the form many GBK pairs happen to take); otherwise GBK.
int DetectUtf8OrAnsi(std::string_view bytes);

}  // namespace text

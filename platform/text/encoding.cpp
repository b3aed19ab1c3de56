/*
 * Converts text between UTF-8, UTF-16 and 8-bit code pages. UTF-8 and UTF-16 are handled by hand:
 * NextUtf8 and NextUtf16 decode one code point and turn every malformed input into U+FFFD, and
 * AppendUtf8 and AppendUtf16 encode it again. Other code pages go through iconv, with one
 * descriptor per direction and code page held per thread by IconvCache and reset on each reuse.
 * Code page 0 or below resolves to the ANSI code page first, and the UTF-8 code page never reaches
 * iconv. The file also guesses between UTF-8 and GBK and finds where bytes may be cut between
 * characters.
 */
#include "platform/text/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <string>

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points from U+10000 become a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600; its
// top ten bits, 0x3D, give D83D and its low ten bits, 0x200, give DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Example: U+00E9 gives C3 A9, that is 0xC0 | 3 followed by 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one code point at pos and advances pos; a malformed sequence gives U+FFFD and skips
// one byte.
char32_t NextUtf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // The sequence would run past the end. Only the lead byte is consumed, and each continuation
    // byte after it then decodes to U+FFFD on its own.
    if (pos + extra >= s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a possible start.
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF,
    // and encoded surrogates such as ED A0 80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

// Decodes one code point at pos of UTF-16 text; a lone surrogate gives U+FFFD.
char32_t NextUtf16(std::u16string_view s, std::size_t& pos) {
    const char16_t u = s[pos++];
    if (u >= 0xD800 && u <= 0xDBFF && pos < s.size() && s[pos] >= 0xDC00 && s[pos] <= 0xDFFF) {
        // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high
        // surrogate with no low one after it consumes one unit and falls through to U+FFFD.
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[pos++] - 0xDC00);
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
        return kReplacement;
    }
    return u;
}

int ResolveCodePage(int codePage) {
    return codePage <= 0 ? kCodePageAnsi : codePage;
}

std::string IconvName(int codePage) {
    return "CP" + std::to_string(codePage);
}

// One iconv descriptor per direction and code page and thread; iconv handles keep shift state
// and may not be shared between threads.
class IconvCache {
public:
    ~IconvCache() {
        for (auto& [key, cd] : handles_) {
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                iconv_close(cd);
            }
        }
    }
    // Keys have the form "to<from". A failed iconv_open is cached as -1 as well, so a code page
    // iconv cannot open is not retried and every later call gets -1. A cached handle is reset so
    // that shift state from an earlier, possibly aborted, conversion does not carry over.
    iconv_t Get(const std::string& to, const std::string& from) {
        auto [it, inserted] = handles_.try_emplace(to + "<" + from, reinterpret_cast<iconv_t>(-1));
        if (inserted) {
            it->second = iconv_open(to.c_str(), from.c_str());
        } else if (it->second != reinterpret_cast<iconv_t>(-1)) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        }
        return it->second;
    }

private:
    std::map<std::string, iconv_t> handles_;
};

IconvCache& Cache() {
    // thread_local gives each thread its own descriptors, which the destructor closes when the
    // thread ends.
    thread_local IconvCache cache;
    return cache;
}

// Runs one iconv step over [in, in + inLen) into out; returns false on an unconvertible input.
bool IconvChunk(iconv_t cd, const char* in, std::size_t inLen, std::string& out) {
    // E2BIG only means the 64-byte buffer is full: its contents are appended and the loop goes on.
    // Any other error returns false, with the part converted so far already in out.
    char buffer[64];
    auto* src = const_cast<char*>(in);
    while (inLen > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t r = iconv(cd, &src, &inLen, &dst, &room);
        out.append(buffer, dst);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Each UTF-16 unit takes at least one byte, so the byte count bounds the unit count.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        AppendUtf16(out, NextUtf8(utf8, pos));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // Each unit yields at most three bytes; a surrogate pair's two units yield four.
    out.reserve(utf16.size() * 3);
    for (std::size_t pos = 0; pos < utf16.size();) {
        AppendUtf8(out, NextUtf16(utf16, pos));
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        // Counts the units Utf8ToUtf16 would emit without building the string. Each malformed byte
        // counts as one U+FFFD unit.
        units += NextUtf8(utf8, pos) >= 0x10000 ? 2 : 1;
    }
    return units;
}

// UTF-8 serves as the pivot in both directions.
std::u16string CodePageToUtf16(std::string_view bytes, int codePage) {
    return Utf8ToUtf16(CodePageToUtf8(bytes, codePage));
}

std::string Utf16ToCodePage(std::u16string_view utf16, int codePage) {
    return Utf8ToCodePage(Utf16ToUtf8(utf16), codePage);
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
    codePage = ResolveCodePage(codePage);
    if (codePage == kCodePageUtf8) {
        return Utf16ToUtf8(Utf8ToUtf16(bytes));  // normalises malformed sequences to U+FFFD
    }
    iconv_t cd = Cache().Get("UTF-8", IconvName(codePage));
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return out;
    }
    // A byte the code page cannot decode becomes U+FFFD; decoding resumes at the next byte.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t inLen = bytes.size() - pos;
        auto* src = const_cast<char*>(bytes.data() + pos);
        char buffer[256];
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        // iconv stops with src at the byte it could not decode, and pos is taken back from src.
        // That byte, or an incomplete pair at the end (EINVAL), becomes one U+FFFD, and the shift
        // state is reset before decoding resumes.
        const std::size_t r = iconv(cd, &src, &inLen, &dst, &room);
        out.append(buffer, dst);
        pos = static_cast<std::size_t>(src - bytes.data());
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            AppendUtf8(out, kReplacement);
            ++pos;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
    codePage = ResolveCodePage(codePage);
    if (codePage == kCodePageUtf8) {
        return std::string(utf8);
    }
    iconv_t cd = Cache().Get(IconvName(codePage), "UTF-8");
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return out;
    }
    // iconv has no default character: convert one character at a time and write '#' for each
    // one the code page cannot hold.
    std::string one;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t cp = NextUtf8(utf8, pos);
        one.clear();
        // The decoder's U+FFFD for malformed bytes also becomes '#', and so does a real U+FFFD in
        // the input.
        if (cp == kReplacement || !IconvChunk(cd, utf8.data() + start, pos - start, one)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.push_back(kUnmappedChar);
        } else {
            out += one;
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        // The decoder returns U+FFFD both for bad bytes and for a real encoded U+FFFD. Comparing
        // the bytes at start with EF BF BD tells the two apart.
        if (NextUtf8(bytes, pos) == kReplacement &&
            bytes.substr(start, kEncodedReplacement.size()) != kEncodedReplacement) {
            return false;
        }
    }
    return true;
}

// Pure ASCII has no sequence of three or more bytes, so it comes out as the ANSI code page. "中"
// (E4 B8 AD) alone gives UTF-8. Cyrillic "д" (D0 B4, U+0434) lies past U+03FF and gives GBK even
// inside otherwise Chinese UTF-8 text.
int DetectUtf8OrAnsi(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return kCodePageUtf8;
    }
    if (!IsValidUtf8(bytes)) {
        return kCodePageAnsi;
    }
    constexpr char32_t kLastGreek = 0x3FF;
    bool longSequence = false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const char32_t cp = NextUtf8(bytes, pos);
        const std::size_t length = pos - start;
        if (length == 2 && cp > kLastGreek) {
            return kCodePageAnsi;
        }
        longSequence = longSequence || length >= 3;
    }
    return longSequence ? kCodePageUtf8 : kCodePageAnsi;
}

std::size_t WholeCharactersLength(std::string_view bytes, int codePage) {
    std::size_t length = 0;
    if (ResolveCodePage(codePage) == kCodePageUtf8) {
        // Back over the continuation bytes to the start of the last sequence.
        length = bytes.size();
        // Example: for "a" followed by E4 B8, the loop stops at length 2; the lead E4 wants 3
        // bytes but only 2 are there, so the result is 1. A last ASCII byte counts as a one-byte
        // sequence and keeps the whole length. Bytes that are all continuation bytes are kept
        // whole.
        while (length > 0 && (static_cast<unsigned char>(bytes[length - 1]) & 0xC0) == 0x80) {
            --length;
        }
        if (length == 0) {
            return bytes.size();
        }
        const auto lead = static_cast<unsigned char>(bytes[length - 1]);
        const std::size_t sequence = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return bytes.size() - (length - 1) >= sequence ? bytes.size() : length - 1;
    }
    // Double-byte code pages: a lead byte (0x81..0xFE) takes the byte after it.
    while (length < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[length]);
        const std::size_t step = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
        if (length + step > bytes.size()) {
            break;
        }
        length += step;
    }
    return length;
}

}  // namespace text

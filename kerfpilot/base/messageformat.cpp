/*
 * Checks a language file's message format against its built-in one, then fills it with arguments.
 * Conversions splits a format into its conversions: flags, at most two width and two precision
 * digits, and one of the letters d i f F e E g G s, with an 'l' allowed only before a float
 * letter. CheckedFormat keeps the file's text only when both formats parse and their kinds agree
 * in order. FormatMessage copies the literal runs with "%%" folded to "%", and formats each
 * conversion with the argument at its position.
 */
#include "kerfpilot/base/messageformat.h"

#include <optional>

#include "platform/text/bytecodec.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kDigits = "0123456789";
// A wider field than any message needs would have printf fill memory with blanks.
constexpr std::size_t kMostFieldDigits = 2;

enum class ArgKind { Integer, Floating, Text };

struct Conversion {
    std::size_t Start = 0;  // at the '%'
    std::size_t End = 0;    // past the conversion letter
    ArgKind Kind = ArgKind::Integer;
};

// Past the digits of a width or precision; nullopt when there are too many.
std::optional<std::size_t> SkipFieldDigits(std::string_view format, std::size_t position) {
    // Zero digits are allowed and three are refused, so "%99s" passes and "%100s" does not.
    std::size_t end = format.find_first_not_of(kDigits, position);
    if (end == std::string_view::npos) {
        end = format.size();
    }
    if (end - position > kMostFieldDigits) {
        return std::nullopt;
    }
    return end;
}

std::optional<ArgKind> KindOf(char letter) {
    switch (letter) {
        case 'd':
        case 'i':
            return ArgKind::Integer;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return ArgKind::Floating;
        case 's':
            return ArgKind::Text;
        default:
            return std::nullopt;
    }
}

// The conversion starting at the '%' at start; nullopt when it is not one we format.
std::optional<Conversion> ParseConversion(std::string_view format, std::size_t start) {
    // Flags may repeat in any order; a '%' with nothing after its flags is no conversion.
    std::size_t position = format.find_first_not_of(kFlags, start + 1);
    if (position == std::string_view::npos) {
        return std::nullopt;
    }
    auto end = SkipFieldDigits(format, position);
    // Precision digits follow a '.' only after the width; "%.3s" has zero width digits, then the
    // '.', then 3.
    if (end && *end < format.size() && format[*end] == '.') {
        end = SkipFieldDigits(format, *end + 1);
    }
    if (!end || *end >= format.size()) {
        return std::nullopt;
    }
    // "%lf" is printf's "%f" for a double; no other length is taken.
    const bool longFloat = format[*end] == 'l' && *end + 1 < format.size();
    // With "%lf" the letter is the one after the 'l'; an 'l' at the very end of the format is
    // taken as the letter itself and refused by KindOf.
    const std::size_t letter = longFloat ? *end + 1 : *end;
    const auto kind = KindOf(format[letter]);
    // A length before any other letter, as in "%ld" or "%ls", makes the whole format unusable.
    if (!kind || (longFloat && *kind != ArgKind::Floating)) {
        return std::nullopt;
    }
    return Conversion{start, letter + 1, *kind};
}

// Every conversion in order; nullopt when one is not usable.
std::optional<std::vector<Conversion>> Conversions(std::string_view format) {
    // A format holding a NUL byte gives no conversion list, so CheckedFormat picks the built-in.
    if (format.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<Conversion> conversions;
    for (std::size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
        // "%%" is skipped as a literal; the search resumes past both signs, so "%%d" is no
        // conversion.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            i += 2;
            continue;
        }
        const auto conversion = ParseConversion(format, i);
        if (!conversion) {
            return std::nullopt;
        }
        conversions.push_back(*conversion);
        i = conversion->End;
    }
    return conversions;
}

bool SameKinds(const std::vector<Conversion>& a, const std::vector<Conversion>& b) {
    // Only counts and kinds are compared: a file's "%-8s: %3d" matches a built-in "%s %d", while
    // the two swapped do not.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Kind != b[i].Kind) {
            return false;
        }
    }
    return true;
}

// "%%" as "%", the rest as it stands.
void AppendLiteral(std::string& out, std::string_view literal) {
    for (std::size_t i = 0; i < literal.size(); ++i) {
        out += literal[i];
        // The second '%' of a pair is skipped, so "100%%" appends "100%".
        if (literal[i] == '%' && i + 1 < literal.size() && literal[i + 1] == '%') {
            ++i;
        }
    }
}

// The text padded to the width and cut to the precision, both counted in characters.
std::string FormatText(std::string_view directive, std::string_view value) {
    const bool leftAligned =
        directive.substr(0, directive.find_first_not_of(kFlags, 1)).find('-') !=
        std::string_view::npos;
    const std::size_t widthStart = directive.find_first_not_of(kFlags, 1);
    const std::size_t dot = directive.find('.');
    // The width is the number between the flags and the '.', or up to the letter when there is no
    // precision.
    const int width = text::ParseIntPrefix(directive.substr(widthStart, dot - widthStart));
    std::string shown(value);
    if (dot != std::string_view::npos) {
        // Example: "%-6.3s" with "切割机床" keeps 3 UTF-16 units, "切割机", then pads three blanks on the
        // right.
        shown = text::TruncateToUtf16Units(value, text::ParseIntPrefix(directive.substr(dot + 1)));
    }
    const std::size_t length = text::Utf16Length(shown);
    if (length < static_cast<std::size_t>(width)) {
        const std::string padding(width - length, ' ');
        shown = leftAligned ? shown + padding : padding + shown;
    }
    return shown;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string FormatOne(std::string_view directive, ArgKind kind, const FormatArg* arg) {
    if (kind == ArgKind::Text) {
        // A missing argument, or one of another type than the conversion's, prints as empty text,
        // 0.0 or 0.
        const auto* value = arg ? std::get_if<std::string_view>(arg) : nullptr;
        return FormatText(directive, value ? *value : std::string_view());
    }
    if (kind == ArgKind::Floating) {
        const auto* value = arg ? std::get_if<double>(arg) : nullptr;
        return text::FormatC(std::string(directive).c_str(), value ? *value : 0.0);
    }
    const auto* value = arg ? std::get_if<long long>(arg) : nullptr;
    std::string wide(directive);
    // "ll" goes before the letter so that "%5d" becomes "%5lld" and matches the long long passed.
    wide.insert(wide.size() - 1, "ll");
    return text::FormatC(wide.c_str(), value ? *value : 0LL);
}
#pragma GCC diagnostic pop

}  // namespace

std::string_view CheckedFormat(std::string_view format, std::string_view builtInFormat) {
    const auto own = Conversions(format);
    const auto builtIn = Conversions(builtInFormat);
    return own && builtIn && SameKinds(*own, *builtIn) ? format : builtInFormat;
}

std::string FormatMessage(std::string_view format, std::string_view builtInFormat,
                          const std::vector<FormatArg>& args) {
    const std::string_view chosen = CheckedFormat(format, builtInFormat);
    // When the built-in itself does not parse, no conversions are taken, and it is copied as
    // literal text with "%%" folded.
    const auto conversions = Conversions(chosen).value_or(std::vector<Conversion>{});
    std::string out;
    std::size_t literalStart = 0;
    for (std::size_t i = 0; i < conversions.size(); ++i) {
        const Conversion& conversion = conversions[i];
        AppendLiteral(out, chosen.substr(literalStart, conversion.Start - literalStart));
        const std::string_view directive =
            chosen.substr(conversion.Start, conversion.End - conversion.Start);
        // Arguments pair with conversions by position; extra arguments past the last conversion
        // are ignored.
        out += FormatOne(directive, conversion.Kind, i < args.size() ? &args[i] : nullptr);
        literalStart = conversion.End;
    }
    AppendLiteral(out, chosen.substr(literalStart));
    return out;
}

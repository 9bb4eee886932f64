#include "platform/format.h"

#include "platform/context.h"
#include "platform/log.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace aq {

namespace {
// The device's separator: what the program sets before it starts an engine (its reading of
// the locale). Each engine starts with it; a change while an engine runs stays that engine's.
char g_device = '.';
struct Separator {
    char c = g_device;
};
char& separator() {
    return Context::current().part<Separator>().c;
}

std::string withSeparator(std::string s) {
    const char sep = separator();
    if (sep != '.')
        for (char& c : s)
            if (c == '.') c = sep;
    return s;
}

std::string nonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}
} // namespace

char NumberFormat::decimalSeparator() {
    return separator();
}
void NumberFormat::SetDecimalSeparator(char c) {
    if (Context::standingBy()) g_device = c;
    separator() = c;
}

char NumberFormat::SeparatorForLocale(std::string_view locale) {
    // Languages whose usual number format writes a decimal comma.
    static constexpr std::array<std::string_view, 24> comma = {
        "ru", "fr", "es", "de", "it", "pt", "nl", "pl", "uk", "be", "cs", "sk",
        "tr", "sv", "da", "fi", "nb", "no", "el", "hu", "ro", "bg", "sr", "hr"};
    std::string lang;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (auto l : comma)
        if (lang == l) return ',';
    return '.';
}

char NumberFormat::SeparatorFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return SeparatorForLocale(v);
    }
    return '.';
}

namespace detail {

std::string floatText(float v) {
    if (!std::isfinite(v)) return nonFinite(v);
    // %G strips trailing zeros, so 1.12f (1.1200000047...) reads 1.12 at seven digits.
    return withSeparator(fmt::format("{:.7G}", static_cast<double>(v)));
}

std::string doubleText(double v) {
    if (!std::isfinite(v)) return nonFinite(v);
    return withSeparator(fmt::format("{:.15G}", v));
}

std::string formatTexts(std::string_view format, const std::vector<std::string>& args) {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    for (const std::string& a : args) store.push_back(a);
    try {
        return fmt::vformat(fmt::string_view(format.data(), format.size()), store);
    } catch (const fmt::format_error& e) {
        Log::Error(fmt::format("Format: bad format text \"{}\" ({}); shown unfilled", format, e.what()));
        return std::string(format);
    }
}

} // namespace detail
namespace {
// The code point starting at text[i] and its length in bytes; length 0 when malformed.
std::pair<char32_t, size_t> decodeUtf8(std::string_view text, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const size_t left = text.size() - i;
    const unsigned char c = b(0);
    if (c < 0x80) return {c, 1};
    const auto tail = [&](size_t k) { return k < left && (b(k) & 0xC0) == 0x80; };
    if ((c & 0xE0) == 0xC0 && c >= 0xC2 && tail(1)) return {char32_t(c & 0x1F) << 6 | (b(1) & 0x3F), 2};
    if ((c & 0xF0) == 0xE0 && tail(1) && tail(2)) {
        const char32_t cp = char32_t(c & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        if (cp >= 0x800) return {cp, 3};
    }
    return {0, 0}; // four-byte letters have no case in these languages: copied as bytes
}
void encodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
char32_t upperOf(char32_t cp) {
    if (cp >= U'a' && cp <= U'z') return cp - 0x20;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20; // à..þ, not ÷
    if (cp == 0xFF) return 0x178;                                 // ÿ
    if (cp == 0x153) return 0x152;                                // œ
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;             // а..я
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;             // ѐ..џ, ё among them
    return cp;
}
} // namespace

std::string ToUpper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [cp, len] = decodeUtf8(text, i);
        if (len == 0) {
            out += text[i++];
            continue;
        }
        encodeUtf8(upperOf(cp), out);
        i += len;
    }
    return out;
}

} // namespace aq

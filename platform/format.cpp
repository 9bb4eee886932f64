#include "platform/format.h"

#include "platform/log.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace aq {

namespace {
char g_separator = '.';

std::string withSeparator(std::string s) {
    if (g_separator != '.')
        for (char& c : s)
            if (c == '.') c = g_separator;
    return s;
}

std::string nonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}
} // namespace

char NumberFormat::decimalSeparator() {
    return g_separator;
}
void NumberFormat::SetDecimalSeparator(char c) {
    g_separator = c;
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
} // namespace aq

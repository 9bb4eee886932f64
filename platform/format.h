#pragma once
// Texts for players: composite formats with numbered placeholders ("{0}/{1}", "x{0}"),
// integers in plain decimal, 32-bit floats in general form with at most seven significant
// digits and no trailing zeros (1, 1.5, 1.12), and the decimal separator of the device's
// number format.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace aq {

// The device's number format. '.' until the backend (or a test) sets another.
class NumberFormat {
public:
    static char decimalSeparator();
    // Set before an engine starts, it is the device's separator that every engine starts
    // with; set while one runs, it holds for that engine only.
    static void SetDecimalSeparator(char c);
    // The separator of a locale name such as "ru_RU.UTF-8", "fr-FR" or "en_US": ',' for
    // languages that write a decimal comma, '.' otherwise (and for "C", "POSIX" or empty).
    static char SeparatorForLocale(std::string_view locale);
    // The separator of the process's number locale as the environment names it: LC_ALL when
    // set and not empty, else LC_NUMERIC, else LANG (the order in which they take effect).
    static char SeparatorFromEnvironment();
};

namespace detail {
std::string floatText(float v);
std::string doubleText(double v);
std::string formatTexts(std::string_view format, const std::vector<std::string>& args);
template <class> inline constexpr bool kUnsupported = false;
} // namespace detail

// One value as it appears in a player's text.
template <class T> std::string ToText(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, v);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        if constexpr (std::is_enum_v<T>)
            return std::to_string(static_cast<std::underlying_type_t<T>>(v));
        else
            return std::to_string(v);
    } else if constexpr (std::is_same_v<T, float>) {
        return detail::floatText(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return detail::doubleText(static_cast<double>(v));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else {
        static_assert(detail::kUnsupported<T>, "no player text form for this type");
    }
}

// Upper case of a UTF-8 text in the game's four languages: ASCII, the Latin-1 letters of French
// and Spanish (with "œ" and "ÿ") and Cyrillic. Anything else, malformed bytes included, is
// copied unchanged.
std::string ToUpper(std::string_view text);

// Fills "{0}", "{1}" ... with the arguments' texts. A malformed format logs an error and is
// returned unchanged.
template <class... Args> std::string Format(std::string_view format, const Args&... args) {
    return detail::formatTexts(format, std::vector<std::string>{ToText(args)...});
}

} // namespace aq

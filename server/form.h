// Parsing of application/x-www-form-urlencoded bodies, the only request format the game sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aqs {

struct FormField {
    std::string name;
    std::string value;
};

// The decoded fields in body order, or nullopt when the body is not well-formed (a bad percent
// escape). '+' decodes to a space as browsers and HTTP clients encode it; bytes are kept
// verbatim otherwise, so any UTF-8 the client sent survives unchanged.
std::optional<std::vector<FormField>> ParseForm(std::string_view body);

// Looks a field up by name; the first occurrence wins, as most form readers do.
const std::string* FindField(const std::vector<FormField>& fields, std::string_view name);
std::string* FindField(std::vector<FormField>& fields, std::string_view name);

// A player id written as decimal digits only, 1 .. 2^63-1; anything else (sign, spaces, empty,
// overflow) is refused.
std::optional<std::int64_t> ParsePlayerId(std::string_view text);

// A sign-in service's id as the forms carry it: 1 .. kMaxServiceIdBytes bytes of valid UTF-8
// without control characters. Checked before any database sees it: a NUL would be cut short by
// one store's client library and refused by the other, so the two would disagree.
inline constexpr std::size_t kMaxServiceIdBytes = 256;
bool IsServiceId(std::string_view text);

// Percent-encodes a value for a form body (used by our own clients and tools).
std::string FormEncode(std::string_view value);

} // namespace aqs

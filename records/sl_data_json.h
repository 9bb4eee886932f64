#pragma once
// JSON text of the save record.
//
// Writer: no whitespace, keys in declaration order, absent lists as empty arrays, enums as
// integers, floats and doubles by their shortest text that reads back to the same value.
// Reader: missing keys keep the record's defaults, unknown keys are ignored; a value of the
// wrong type or out of range for its field is an error naming the key's path
// ("dataList[0].aquasStatic[2].px: ..."). Input size and list lengths are bounded, so a
// hostile text cannot make the reader allocate without limit.
#include "records/sl_data.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace aq {

// Limits of the reader. A real save holds a few locations of at most a few hundred objects.
// Memory follows the element count more than the text size ("{}," is three bytes of text and
// a whole record in memory), so the elements of all lists together are bounded too.
struct SLDataJsonLimits {
    size_t maxBytes = 16u << 20;     // whole text
    size_t maxListLength = 1u << 20; // elements of any one list
    size_t maxElements = 1u << 20;   // elements of all lists together
};

// The JSON text of `data`, or nothing with `error` set (a float that is not finite has no
// JSON form).
std::optional<std::string> ToJson(const SLData& data, std::string* error = nullptr);
// Appends the text to `out` (cleared first); false with `error` set on failure.
bool ToJson(const SLData& data, std::string& out, std::string* error);

// A new record parsed from `json`, or nothing with `error` set.
SLDataPtr FromJson(std::string_view json, std::string* error = nullptr, const SLDataJsonLimits& limits = {});

} // namespace aq

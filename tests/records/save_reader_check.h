#pragma once
// What the save-file reader must do with any input, shared by the fuzz target and the replay
// test: return a record or an error (never crash, never allocate beyond its limits), and a
// record it returns must write and read back to the same text.
#include "records/sl_data_json.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace aq::test {

inline constexpr SLDataJsonLimits kCheckLimits{1u << 20, 1u << 12, 1u << 14};

// Returns true when the input parsed.
inline bool CheckSaveReader(std::string_view input) {
    std::string error;
    SLDataPtr d = FromJson(input, &error, kCheckLimits);
    if (!d) {
        if (error.empty()) std::abort(); // every refusal says why
        return false;
    }
    auto text = ToJson(*d, &error);
    if (!text) {
        std::fprintf(stderr, "a parsed record cannot be written: %s\n", error.c_str());
        std::abort();
    }
    SLDataPtr again = FromJson(*text, &error);
    if (!again || ToJson(*again) != text) {
        std::fprintf(stderr, "a written record does not read back the same: %s\n", text->c_str());
        std::abort();
    }
    return true;
}

} // namespace aq::test

// Fuzz target for the form parser: no input may crash it, and whatever it accepts must survive
// re-encoding unchanged. Built with libFuzzer under clang; the unit tests replay the corpus.
#include "server/form.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto fields = aqs::ParseForm(body);
    if (fields) {
        std::string again;
        for (const auto& f : *fields) {
            if (!again.empty()) again += '&';
            again += aqs::FormEncode(f.name) + "=" + aqs::FormEncode(f.value);
        }
        auto reparsed = aqs::ParseForm(again);
        if (!reparsed || reparsed->size() != fields->size()) std::abort();
        for (std::size_t i = 0; i < fields->size(); ++i)
            if ((*reparsed)[i].name != (*fields)[i].name || (*reparsed)[i].value != (*fields)[i].value)
                std::abort();
    }
    if (auto id = aqs::ParsePlayerId(body)) {
        std::string_view digits = body.substr(std::min(body.find_first_not_of('0'), body.size()));
        if (*id <= 0 || std::to_string(*id) != digits) std::abort();
    }
    return 0;
}

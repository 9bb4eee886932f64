#include "records/sl_data_json.h"

namespace aq {

bool ToJson(const SLData&, std::string& out, std::string* error) {
    out.clear();
    if (error) *error = "not built yet";
    return false;
}

std::optional<std::string> ToJson(const SLData& data, std::string* error) {
    std::string out;
    if (!ToJson(data, out, error)) return std::nullopt;
    return out;
}

SLDataPtr FromJson(std::string_view, std::string* error, const SLDataJsonLimits&) {
    if (error) *error = "not built yet";
    return nullptr;
}

} // namespace aq

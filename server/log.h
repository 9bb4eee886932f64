// JSON log lines on standard error, one write per line so concurrent lines never interleave.
#pragma once

#include <string>
#include <string_view>

namespace aqs {

std::string JsonEscape(std::string_view s);
// `fields` is the inside of a JSON object ("\"a\":1,\"b\":\"x\""); the time and level are added.
void LogLine(std::string_view level, const std::string& fields);

} // namespace aqs

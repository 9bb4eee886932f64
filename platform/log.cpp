#include "platform/log.h"

#include "platform/context.h"

#include <cstdio>

namespace aq {

namespace {
// The engine's lines: each engine starts with none. Echoing is the program's choice and
// stays set across engines.
struct Lines {
    std::vector<LogLine> lines;
};
std::vector<LogLine>& store() {
    return Context::current().part<Lines>().lines;
}
std::optional<LogLevel>& echo() {
    static std::optional<LogLevel> from = LogLevel::Warning;
    return from;
}
// A long run logs without end (the crowd logs each change of direction), so memory keeps
// only the newest lines: past the cap the oldest half is dropped at once, which keeps the
// cost per line constant.
constexpr size_t kMaxLines = 20000;

void write(LogLevel level, std::string_view text) {
    auto& s = store();
    if (s.size() >= kMaxLines) s.erase(s.begin(), s.begin() + static_cast<long>(kMaxLines / 2));
    s.push_back({level, std::string(text)});
    if (echo() && level >= *echo()) {
        const char* tag = level == LogLevel::Error     ? "error: "
                          : level == LogLevel::Warning ? "warning: "
                                                       : "";
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}
} // namespace

void Log::Info(std::string_view text) {
    write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    write(LogLevel::Error, text);
}
const std::vector<LogLine>& Log::lines() {
    return store();
}
void Log::Clear() {
    store().clear();
}
void Log::SetEcho(std::optional<LogLevel> from) {
    echo() = from;
}

bool Log::Contains(std::string_view text, LogLevel level) {
    for (auto& l : store())
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}
bool Log::Contains(std::string_view text) {
    for (auto& l : store())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}
int Log::Count(std::string_view text) {
    int n = 0;
    for (auto& l : store())
        if (l.text == text) ++n;
    return n;
}

} // namespace aq

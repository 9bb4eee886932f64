#pragma once
// The engine log: information, warning and error lines, kept for tests to read.
#include <string>
#include <string_view>
#include <vector>

namespace aq {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);

    // The newest lines written since the engine started or since Clear() (at most 20,000).
    static const std::vector<LogLine>& lines();
    static bool Contains(std::string_view text, LogLevel level);
    static bool Contains(std::string_view text); // any level
    static int Count(std::string_view text);
    static void Clear();
    // Copy lines to standard error as they are written (the headless runner turns it on).
    static void SetEcho(bool echo);
};

} // namespace aq

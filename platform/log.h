#pragma once
// The engine log: information, warning and error lines, kept for tests to read and copied to
// standard error as they are written: warnings and errors by default, so a program never
// fails in silence; information lines only when asked for (a program's --verbose).
#include <optional>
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
    // Lines at `from` and above are copied to standard error; nullopt copies none.
    static void SetEcho(std::optional<LogLevel> from);
    static void SetEcho(bool all) { SetEcho(all ? std::optional(LogLevel::Info) : std::nullopt); }
};

} // namespace aq

#include "server/log.h"

#include "records/json_escape.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace aqs {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 (overlong forms,
// surrogates and code points above U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(std::string_view s) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n == 0 || s.size() < n) return 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
    if (b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((b(i) & 0xc0) != 0x80) return 0;
    return n;
}

} // namespace

std::string JsonEscape(std::string_view s) {
    // Request paths and error texts may hold any bytes; a byte that is not part of well-formed
    // UTF-8 becomes U+FFFD so that every line stays valid JSON.
    std::string quoted;
    std::string clean;
    clean.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = Utf8SequenceLength(s.substr(i));
        if (n == 0) {
            clean += "\xef\xbf\xbd";
            ++i;
        } else {
            clean.append(s, i, n);
            i += n;
        }
    }
    aq::AppendJsonString(quoted, clean);
    return quoted.substr(1, quoted.size() - 2); // the log writer places its own quotes
}

namespace {

void WriteAll(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) break; // a closed log must not stop the service
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Request threads append whole lines to a buffer; one thread writes it out every few
// milliseconds, so a busy server makes one write per batch instead of one per request and
// its threads never queue on the log. Lines keep their order; exit writes what is left.
class LogWriter {
public:
    LogWriter() : thread_([this] { Loop(); }) {}
    ~LogWriter() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    void Add(const std::string& line) {
        std::lock_guard lock(m_);
        pending_ += line;
    }

private:
    void Loop() {
        std::string out;
        std::unique_lock lock(m_);
        while (true) {
            cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return stop_; });
            out.swap(pending_);
            bool stop = stop_;
            lock.unlock();
            WriteAll(out);
            out.clear();
            lock.lock();
            if (stop && pending_.empty()) return;
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::string pending_;
    bool stop_ = false;
    std::thread thread_;
};

LogWriter& Writer() {
    static LogWriter writer;
    return writer;
}

} // namespace

void LogLine(std::string_view level, const std::string& fields) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    std::string line = "{\"time\":\"";
    line += stamp;
    line += "\",\"level\":\"";
    line += level;
    line += "\"";
    if (!fields.empty()) {
        line += ',';
        line += fields;
    }
    line += "}\n";
    Writer().Add(line);
}

} // namespace aqs

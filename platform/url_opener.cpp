/*
 * Screens a web address and passes it to a replaceable launcher. OpenURL asks Refusal first, and
 * only an empty answer lets the address through, as a single element of an argument vector. The
 * current launcher is a function-local static shared by OpenURL and SetLauncher, both of which
 * lock the same mutex to reach it. SpawnDetached, the default launcher, starts the program and
 * leaves the wait for its exit to a detached thread.
 */
#include "platform/url_opener.h"

#include "platform/log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace aq {

namespace {

std::mutex& launcherMutex() {
    static std::mutex m;
    return m;
}
UrlOpener::Launcher& launcher() {
    static UrlOpener::Launcher l = UrlOpener::SpawnDetached;
    return l;
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Unreserved and reserved characters of a URL (RFC 3986) and the percent sign. Spaces,
// quotes, backticks, backslashes, angle brackets, braces, pipes, carets and control or
// non-ASCII bytes are not among them.
bool IsUrlChar(char c) {
    if (IsAlpha(c) || IsDigit(c)) return true;
    // strchr also matches the terminating zero of its set, so a NUL byte has to be excluded
    // separately.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The log shows what was refused without letting its bytes break the line.
std::string Printable(std::string_view s) {
    std::string out;
    // Unsigned, so bytes from 0x80 up stay positive and both nibbles index hex within 0 to 15;
    // byte 0xE9 prints as \xE9.
    for (unsigned char c : s.substr(0, 200)) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (s.size() > 200) out += "...";
    return out;
}

} // namespace

std::string UrlOpener::Refusal(std::string_view url) {
    if (url.empty()) return "empty address";
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return "no scheme";
    const std::string scheme = Lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return "scheme '" + Printable(scheme) + "' is not http or https";
    if (url.substr(colon + 1, 2) != "//") return "no host";
    // In range because the two slashes after the colon have just been matched.
    const std::string_view rest = url.substr(colon + 3);
    const size_t hostEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, hostEnd);
    const size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host[0] == ':') return "no host";
    for (size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (!IsUrlChar(c))
            return "character " + Printable(url.substr(i, 1)) + " does not belong in an address";
        // The length test comes first so the digits are read only when present: a '%' at index 8
        // of a 10-byte address fails, as 8 + 2 >= 10.
        if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])))
            return "bad percent escape";
    }
    return {};
}

bool UrlOpener::OpenURL(std::string_view url) {
    if (const std::string why = Refusal(url); !why.empty()) {
        Log::Error("OpenURL refused (" + why + "): " + Printable(url));
        return false;
    }
    Launcher l;
    {
        // Only the copy is made under the lock; the launcher runs after release, so it may itself
        // call SetLauncher without deadlocking.
        std::lock_guard lock(launcherMutex());
        l = launcher();
    }
    const std::vector<std::string> argv{"xdg-open", std::string(url)};
    if (!l || !l(argv)) {
        Log::Error("OpenURL: could not start xdg-open for " + Printable(url));
        return false;
    }
    Log::Info("OpenURL: " + std::string(url));
    return true;
}

UrlOpener::Launcher UrlOpener::SetLauncher(Launcher l) {
    std::lock_guard lock(launcherMutex());
    Launcher old = std::move(launcher());
    launcher() = l ? std::move(l) : Launcher(SpawnDetached);
    return old;
}

bool UrlOpener::SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // These pointers borrow from argv, which must stay unchanged until the spawn call returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        Log::Error(std::string("OpenURL: ") + argv[0] + ": " + std::strerror(rc));
        return false;
    }
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, so EINTR retries; other errors end the loop.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace aq

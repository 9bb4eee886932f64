// The URL opener: only http and https addresses reach the launcher, as an argument vector.
#include "platform/log.h"
#include "platform/url_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aq;

namespace {

// Stands in as the launcher for its own lifetime and keeps each argument vector it is given,
// answering true so that OpenURL sees a successful start. The installed lambda captures this, so
// the object must not be copied or moved, and the destructor has to put the previous launcher
// back: a later OpenURL would otherwise write into a dead object.
struct RecordingLauncher {
    std::vector<std::vector<std::string>> calls;
    UrlOpener::Launcher previous;
    RecordingLauncher() {
        previous = UrlOpener::SetLauncher([this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return true;
        });
    }
    ~RecordingLauncher() { UrlOpener::SetLauncher(previous); }
};

TEST(UrlOpener, OpensWebAddressesAsOneArgumentAndRefusesTheRestWithALogLine) {
    const char* opened[] = {
        "https://example.org/privacy?lang=en#top",
        "HTTP://example.org",
        "https://user@example.org:8443/a%20b",
    };
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "https://example.org/$(touch /tmp/owned)", // a space
        "https://example.org/`id`",
        "https://example.org/a|sh",
        "http://example.org/\"; rm -rf ~",
        "https://example.org/\nnext",
        "https://example.org/%zz",
        "https:///nohost",
        "https:example.org",
        "-https://example.org",
        "mailto:someone@example.org",
        "",
    };
    RecordingLauncher launcher;
    for (const char* url : opened) EXPECT_TRUE(UrlOpener::OpenURL(url)) << url;
    // An ASSERT, because calls[0] below would be read out of bounds if nothing had been recorded.
    ASSERT_EQ(launcher.calls.size(), 3u);
    EXPECT_EQ(launcher.calls[0],
              (std::vector<std::string>{"xdg-open", "https://example.org/privacy?lang=en#top"}));
    for (const char* url : refused) {
        // Cleared before each address, so the line found below belongs to this refusal and not to
        // an earlier one.
        Log::Clear();
        EXPECT_FALSE(UrlOpener::OpenURL(url)) << url;
        EXPECT_TRUE(Log::Contains("OpenURL refused", LogLevel::Error)) << url;
    }
    EXPECT_EQ(launcher.calls.size(), 3u) << "nothing refused reached the launcher";
}

TEST(UrlOpener, ALauncherThatFailsIsReportedAndTheDefaultSpawnsWithoutAShell) {
    // SetLauncher hands back the launcher it replaces, kept here so that later tests in the
    // process get it again.
    UrlOpener::Launcher previous =
        UrlOpener::SetLauncher([](const std::vector<std::string>&) { return false; });
    Log::Clear();
    EXPECT_FALSE(UrlOpener::OpenURL("https://example.org"));
    EXPECT_TRUE(Log::Contains("OpenURL: could not start xdg-open", LogLevel::Error));
    UrlOpener::SetLauncher(previous);

    // Words a shell would split or expand arrive as they are: `true` ignores them and exits.
    EXPECT_TRUE(UrlOpener::SpawnDetached({"true", "a b; exit 1", "$(false)"}));
    Log::Clear();
    // A program that does not exist must make the call itself return false, with the program's
    // name in the error line.
    EXPECT_FALSE(UrlOpener::SpawnDetached({"aq-no-such-program-here", "x"}));
    EXPECT_TRUE(Log::Contains("aq-no-such-program-here", LogLevel::Error));
}

} // namespace

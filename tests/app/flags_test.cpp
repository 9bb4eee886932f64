// Every flag of the program through each of its front-ends, the real binary run as a player or
// a QA script would: the window (under Xvfb, driven through its automation port), the headless
// game, and the automation driver on standard input. A flag must show its effect, or be refused
// with a message where it cannot apply.
#include "../support/silent_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum Front { kWindow = 1, kHeadless = 2, kAutomation = 4 };
constexpr int kAll = kWindow | kHeadless | kAutomation;

struct Outcome {
    int code = -1;
    std::string out; // standard output and standard error, and the driver's answers
};

Outcome Shell(const std::string& command) {
    Outcome r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int w = ::pclose(p);
    r.code = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

// What the driven front-ends are asked: enter as a guest (refused when a silent sign-in entered
// already), let real time pass for the server requests, then read the bar, the videos and the
// state, and quit.
const char* const kPause = "";
const std::vector<std::string> kCommands = {
    "wait 0.5", "click ButtonGuest",       "wait 1", kPause, "step 2", "ads",
    "store",    "text Text (AddMoneyKof)", "state",  "quit"};

// Under the sanitizers the window's system libraries keep allocations to exit that are not ours.
// The display search starts at a number of this shell's own: runs started together would
// otherwise all pick the first free one and all but one fail to start their server.
const std::string kXvfb = "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" timeout 120 xvfb-run -n $((100 + "
                          "$$ % 20000)) -a -s '-screen 0 1280x1024x24' ";

Outcome Window(const std::string& args, bool driven) {
    if (!driven) return Shell(kXvfb + AQ_AQUARIUM_BIN + " --stats " + args);
    Outcome r;
    FILE* game = ::popen((kXvfb + AQ_AQUARIUM_BIN + " --automation-port 0 " + args + " 2>&1").c_str(), "r");
    if (!game) return r;
    int port = 0;
    char line[1024];
    while (port == 0 && std::fgets(line, sizeof line, game)) {
        r.out += line;
        std::sscanf(line, "automation port %d", &port);
    }
    if (port > 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            for (const std::string& c : kCommands) {
                if (c == kPause) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    continue;
                }
                const std::string sent = c + "\n";
                if (::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size()))
                    break;
                for (char ch; ::recv(fd, &ch, 1, 0) == 1;) {
                    r.out += ch;
                    if (ch == '\n') break;
                }
            }
        if (fd >= 0) ::close(fd);
    }
    while (std::fgets(line, sizeof line, game)) r.out += line;
    const int w = ::pclose(game);
    r.code = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

Outcome Headless(const std::string& args) {
    const bool timed = args.find("--seconds") != std::string::npos;
    return Shell(std::string("timeout 60 ") + AQ_AQUARIUM_BIN + " --headless " +
                 (timed ? "" : "--seconds 2 ") + args);
}

Outcome Automation(const std::string& args) {
    std::string before, after;
    int answers = 0; // the commands before the pause, which are answered before it starts
    std::string* part = &before;
    for (const std::string& c : kCommands) {
        if (c == kPause) {
            part = &after;
            continue;
        }
        *part += c + "\\n";
        if (part == &before) ++answers;
    }
    // The pause starts once the driver has answered what came before it: a slow start (a
    // sanitizer build on a busy machine) would otherwise spend it before the first frame.
    const std::string n = std::to_string(answers);
    return Shell(
        "out=$(mktemp); done=\"$out.done\"; (printf '" + before +
        "'; for i in $(seq 600); do [ -e \"$done\" ] && exit 0; [ $(grep -c '^{\"ok\"' \"$out\") -ge " + n +
        " ] && break; sleep 0.05; done; sleep 1; printf '" + after + "') | { timeout 60 " + AQ_AQUARIUM_BIN +
        " --automation " + args +
        " >\"$out\" 2>&1; echo $? >\"$done\"; }; code=$(cat \"$done\"); cat \"$out\"; rm -f \"$out\" "
        "\"$done\"; exit $code");
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using aq::test::SilentServer;

// The first match of `pattern`'s group 1 as a number, or -1.
long Number(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::stol(m[1]) : -1;
}

struct Case {
    const char* flags; // {dir}: the case's folder, {port}: the silent server's
    int fronts;        // where the flag applies; elsewhere it is not run (see the README)
    bool progress;     // {dir}/data starts with a game in progress: 2 fish, bonuses x1.03
    bool driven;       // the window: driven through its port, else run until --seconds end it
    std::function<void(Front, const Outcome&, const fs::path& dir)> check;
};

class FlagsTest : public ::testing::TestWithParam<Front> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("aq-flags-" + std::to_string(::getpid()));
        if (GetParam() == kWindow && Shell("command -v xvfb-run").code != 0)
            GTEST_SKIP()
                << "xvfb-run is not installed (Debian package xvfb): the window's flags are not tested";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(FlagsTest, EveryFlagTakesEffectOrIsRefused) {
    const Front front = GetParam();
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    auto refused = [](const std::string& why) {
        return [why](Front, const Outcome& r, const fs::path&) {
            EXPECT_EQ(r.code, 1) << r.out;
            EXPECT_TRUE(Has(r.out, "error: " + why)) << r.out;
        };
    };
    auto fishAfter = [](const fs::path& data) {
        const Outcome probe = Headless("--seconds 0 --data-dir '" + data.string() + "'");
        std::smatch m;
        std::regex_search(probe.out, m, std::regex(" resumed .* (\\d+)/\\d+ "));
        return m.empty() ? std::string("none:\n" + probe.out) : m[1].str();
    };
    const std::vector<Case> cases = {
        {"", kAll, false, true,
         [](Front f, const Outcome& r, const fs::path& dir) {
             EXPECT_EQ(r.code, 0) << r.out;
             EXPECT_FALSE(Has(r.out, "start:")) << "information lines need --verbose\n" << r.out;
             // The default data folder; the driver without --data-dir keeps nothing.
             EXPECT_EQ(fs::exists(dir / "xdg" / "aquarium" / "LocalFileName"), f != kAutomation) << r.out;
         }},
        {"--data-dir '{dir}/other'", kAll, false, true,
         [](Front, const Outcome& r, const fs::path& dir) {
             EXPECT_EQ(r.code, 0) << r.out;
             EXPECT_TRUE(fs::exists(dir / "other" / "LocalFileName")) << r.out;
             EXPECT_FALSE(fs::exists(dir / "xdg" / "aquarium"));
         }},
        {"--seed 7 --verbose", kAll, false, true,
         [](Front, const Outcome& r, const fs::path&) {
             EXPECT_TRUE(Has(r.out, "start: seed 7,")) << r.out;
         }},
        {"--data-dir '{dir}/data' --fresh", kAll, true, true,
         [&](Front f, const Outcome& r, const fs::path& dir) {
             EXPECT_EQ(r.code, 0) << r.out;
             if (f == kHeadless) // which then buys its first objects again
                 EXPECT_TRUE(Has(r.out, "new game, saved to")) << r.out;
             else
                 EXPECT_EQ(fishAfter(dir / "data"), "0") << r.out;
         }},
        {"--data-dir '{dir}/data' --decimal-separator ,", kAll, true, true,
         [](Front f, const Outcome& r, const fs::path&) {
             EXPECT_TRUE(Has(r.out, f == kHeadless ? " x1,03 " : R"("text":"x1,03")")) << r.out;
         }},
        // A signed-in player logs in at the start; the server given takes the request and
        // never answers, so the request time limit decides when the login fails.
        {"--server http://127.0.0.1:{port} --request-timeout 0.5 --sign-in gp.status=Success", kAll, false,
         true,
         [&](Front, const Outcome& r, const fs::path&) {
             EXPECT_TRUE(Has(r.out, "error: Login failed: time-out after 0.5 s")) << r.out;
             EXPECT_GT(server.Connections(), 0) << "the save server given was not asked";
         }},
        {"--ads skipped", kWindow | kAutomation, false, true,
         [](Front, const Outcome& r, const fs::path&) {
             EXPECT_TRUE(Has(r.out, R"("outcome":"skipped")")) << r.out;
         }},
        // The headless game sells nothing; its start line shows the outcome it would use.
        {"--store failed --verbose", kAll, false, true,
         [](Front f, const Outcome& r, const fs::path&) {
             EXPECT_EQ(r.code, 0) << r.out;
             EXPECT_TRUE(Has(r.out, ", store failed")) << r.out;
             if (f != kHeadless) {
                 EXPECT_TRUE(Has(r.out, R"("outcome":"failed")")) << r.out;
             }
         }},
        {"--frame-time 0.25", kAll, false, true,
         [](Front f, const Outcome& r, const fs::path&) {
             if (f == kHeadless)
                 EXPECT_LT(Number(r.out, "of game time in (\\d+) frames"), 40) << r.out;
             else // `wait 1`: four frames, not sixty
                 EXPECT_LT(Number(r.out, R"("frame":(\d+),"time")"), 12) << r.out;
         }},
        {"--seconds 1 --frame-time 0.25", kWindow | kHeadless, false, false,
         [](Front f, const Outcome& r, const fs::path&) {
             EXPECT_EQ(r.code, 0) << r.out;
             // Four frames of the game after the start-up, not sixty, and not a run without end.
             EXPECT_LT(Number(r.out, f == kHeadless ? "of game time in (\\d+) frames" : "(\\d+) frames: "),
                       40)
                 << r.out;
         }},
        {"--seconds 1", kAutomation, false, true, refused("--seconds does not apply with --automation")},
        {"--tutorial", kAll, false, true,
         [&](Front f, const Outcome& r, const fs::path& d) {
             if (f == kHeadless) return refused("--tutorial applies with --automation")(f, r, d);
             EXPECT_EQ(r.code, 0) << r.out;
             if (f == kAutomation) {
                 EXPECT_TRUE(Has(r.out, R"("tutorial":{"step":)")) << r.out;
             }
         }},
        {"--no-vsync", kAll, false, true,
         [&](Front f, const Outcome& r, const fs::path& d) {
             if (f == kWindow)
                 EXPECT_EQ(r.code, 0) << r.out;
             else
                 refused("--no-vsync applies to the window only")(f, r, d);
         }},
        {"--assets '{dir}'", kAll, false, true,
         [](Front, const Outcome& r, const fs::path& dir) {
             EXPECT_EQ(r.code, 1) << r.out;
             EXPECT_TRUE(Has(r.out, "assets folder " + dir.string() + " has no catalogue.json")) << r.out;
         }},
    };
    for (const Case& c : cases) {
        if (!(c.fronts & front)) continue;
        SCOPED_TRACE(c.flags);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
        if (c.progress) {
            ASSERT_EQ(Headless("--data-dir '" + (dir_ / "data").string() + "'").code, 0);
            ASSERT_EQ(fishAfter(dir_ / "data"), "2");
            std::ofstream(dir_ / "data" / "settings.txt", std::ios::app) << "i 1 Tutorial\n"; // past it
        }
        std::string flags = c.flags;
        for (auto [key, value] : {std::pair<std::string, std::string>{"{dir}", dir_.string()},
                                  {"{port}", std::to_string(server.port())}})
            for (size_t at; (at = flags.find(key)) != std::string::npos;)
                flags.replace(at, key.size(), value);
        server.Connections();
        const Outcome r = front == kWindow     ? Window(flags, c.driven)
                          : front == kHeadless ? Headless(flags)
                                               : Automation(flags);
        c.check(front, r, dir_);
    }
}

INSTANTIATE_TEST_SUITE_P(Fronts, FlagsTest, ::testing::Values(kWindow, kHeadless, kAutomation),
                         [](const ::testing::TestParamInfo<Front>& i) {
                             return i.param == kWindow     ? "Window"
                                    : i.param == kHeadless ? "Headless"
                                                           : "Automation";
                         });

} // namespace

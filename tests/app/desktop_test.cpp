// The windowed game started under Xvfb and driven by its test script: what it draws, what a
// click on the shop button changes, and what it says without a display.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

namespace fs = std::filesystem;

constexpr float kLayoutW = 720.f, kLayoutH = 1280.f;
// The margins beside the portrait view are cleared to this colour.
constexpr std::array<int, 3> kClear{4, 8, 15};

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    explicit Picture(const fs::path& file) {
        int n = 0;
        px.reset(stbi_load(file.string().c_str(), &w, &h, &n, 3));
    }
    // The pixel at a point of the portrait layout (origin bottom left), as the window maps it.
    const unsigned char* At(float lx, float ly) const {
        const float s = std::min(static_cast<float>(w) / kLayoutW, static_cast<float>(h) / kLayoutH);
        const float ox = (static_cast<float>(w) - kLayoutW * s) * 0.5f,
                    oy = (static_cast<float>(h) - kLayoutH * s) * 0.5f;
        int x = static_cast<int>(ox + lx * s), y = static_cast<int>(oy + (kLayoutH - ly) * s);
        return px.get() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    }
    // How many sampled points of a layout rectangle are not the clear colour.
    int NotClear(float x0, float y0, float x1, float y1) const {
        int n = 0;
        for (float y = y0; y < y1; y += (y1 - y0) / 10.f)
            for (float x = x0; x < x1; x += (x1 - x0) / 10.f) {
                const unsigned char* p = At(x, y);
                if (std::abs(p[0] - kClear[0]) + std::abs(p[1] - kClear[1]) + std::abs(p[2] - kClear[2]) > 12)
                    ++n;
            }
        return n;
    }
    // The mean of the three channels over a layout rectangle.
    double Brightness(float x0, float y0, float x1, float y1) const {
        double sum = 0;
        int n = 0;
        for (float y = y0; y < y1; y += 4.f)
            for (float x = x0; x < x1; x += 4.f, ++n) {
                const unsigned char* p = At(x, y);
                sum += (p[0] + p[1] + p[2]) / 3.0;
            }
        return n ? sum / n : 0.0;
    }
    // Mean absolute difference per channel to another picture over a layout rectangle.
    double Difference(const Picture& o, float x0, float y0, float x1, float y1) const {
        double sum = 0;
        int n = 0;
        for (float y = y0; y < y1; y += 4.f)
            for (float x = x0; x < x1; x += 4.f, ++n) {
                const unsigned char *a = At(x, y), *b = o.At(x, y);
                for (int c = 0; c < 3; ++c) sum += std::abs(a[c] - b[c]);
            }
        return n ? sum / (3.0 * n) : 0.0;
    }
};

struct Outcome {
    int code = -1;
    std::string output;
};

Outcome Shell(const std::string& command) {
    Outcome r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool HaveXvfb() {
    return Shell("command -v xvfb-run").code == 0;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("aq-desktop-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Under the sanitizers the window's system libraries (the session bus client, the software
    // renderer's compiled shaders) keep allocations to exit that are not ours; address and
    // behaviour errors still abort the run.
    // The display search starts at a number of this shell's own, so tests started together do
    // not race for the same free display.
    Outcome Windowed(const std::string& script) {
        return Shell("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" timeout 120 xvfb-run -n $((100 + $$ % "
                     "20000)) -a -s '-screen 0 "
                     "1280x1024x24' " +
                     std::string(AQ_GAME_BINARY) + " --data-dir '" + (dir_ / "data").string() +
                     "' --script '" + script + "'");
    }
    fs::path dir_;
};

TEST_F(DesktopTest, TheGameSceneIsDrawnAndTheShopButtonOpensTheShopThatEscCloses) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    const fs::path before = dir_ / "before.png", after = dir_ / "after.png", closed = dir_ / "closed.png";
    Outcome r = Windowed("frames 10; press ButtonGuest; frames 30; shot " + before.string() +
                         "; press ButtonShop; frames 10; shot " + after.string() +
                         "; key Escape; frames 5; shot " + closed.string() + "; quit");
    ASSERT_EQ(r.code, 0) << r.output;
    Picture a(before), b(after), c(closed);
    ASSERT_TRUE(a.px && b.px && c.px) << r.output;

    // The aquarium fills the middle of the view and the resource bar the top.
    EXPECT_GT(a.NotClear(40, 300, 680, 1100), 95);
    EXPECT_GT(a.NotClear(40, 1200, 680, 1265), 95);
    // The sand runs to the bottom of the frame (between the bottom buttons) as bright as it
    // lies in the middle of the tank: no dark stand shows under it.
    EXPECT_GT(a.Brightness(220, 20, 500, 180), 0.7 * a.Brightness(220, 300, 500, 600));
    // The click opens the shop over the aquarium; the bar above it stays.
    EXPECT_GT(a.Difference(b, 40, 300, 680, 1100), 10.0) << "the shop panel did not appear";
    EXPECT_LT(a.Difference(b, 40, 1200, 680, 1265), 3.0) << "the resource bar should stay as it was";
    EXPECT_GT(b.Difference(c, 40, 300, 680, 1100), 10.0) << "Esc did not close the shop";
}

TEST_F(DesktopTest, AFirstStartDarkensAllButTheShopButtonWhichLeadsOn) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    const fs::path first = dir_ / "first.png", done = dir_ / "done.png", shop = dir_ / "shop.png";
    Outcome r =
        Windowed("frames 10; press ButtonGuest; frames 40; shot " + first.string() +
                 "; press ButtonShop; frames 20; shot " + shop.string() + "; setint Tutorial 1; quit");
    ASSERT_EQ(r.code, 0) << r.output;
    Outcome later = Windowed("frames 10; press ButtonGuest; frames 40; shot " + done.string() + "; quit");
    ASSERT_EQ(later.code, 0) << later.output;
    Picture a(first), b(done), c(shop);
    ASSERT_TRUE(a.px && b.px && c.px) << r.output << later.output;
    // The spotlight leaves the shop button as it is; the aquarium and the bar are darkened.
    EXPECT_LT(a.Difference(b, 545, 45, 675, 110), 4.0) << "the spotlight should show the button as it is";
    EXPECT_GT(a.Difference(b, 40, 300, 680, 1100), 8.0) << "the aquarium is not darkened";
    EXPECT_GT(a.Difference(b, 40, 1200, 680, 1265), 8.0) << "the resource bar is not darkened";
    // The press went through the opening: the shop opened with the next spotlight.
    EXPECT_GT(a.Difference(c, 40, 300, 680, 1100), 10.0) << "the shop did not open";
}

TEST_F(DesktopTest, TheMapButtonOpensTheLocationMapOverTheAquarium) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    const fs::path before = dir_ / "before.png", map = dir_ / "map.png";
    // A player past the tutorial, whose dark area would otherwise hold every other button.
    Outcome r = Windowed("setint Tutorial 1; frames 10; press ButtonGuest; frames 40; shot " +
                         before.string() + "; press ButtonMap; frames 10; shot " + map.string() + "; quit");
    ASSERT_EQ(r.code, 0) << r.output;
    Picture a(before), b(map);
    ASSERT_TRUE(a.px && b.px) << r.output;
    EXPECT_GT(b.NotClear(40, 300, 680, 1100), 95) << "the map is blank";
    EXPECT_GT(a.Difference(b, 40, 300, 680, 1100), 10.0) << "the map did not open";
}

TEST_F(DesktopTest, AnOpenDialogDimsTheResourceBarAndTheSettingsButtonToo) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    const fs::path before = dir_ / "before.png", dialog = dir_ / "dialog.png";
    Outcome r =
        Windowed("setint Tutorial 1; frames 10; press ButtonGuest; frames 40; shot " + before.string() +
                 "; press ButtonMaxFish; frames 10; shot " + dialog.string() + "; quit");
    ASSERT_EQ(r.code, 0) << r.output;
    Picture a(before), b(dialog);
    ASSERT_TRUE(a.px && b.px) << r.output;
    struct Area {
        const char* what;
        float x0, y0, x1, y1;
    } areas[] = {{"resource bar", 20, 1196, 700, 1268}, {"settings button", 540, 1136, 700, 1184}};
    for (const Area& z : areas)
        EXPECT_LT(b.Brightness(z.x0, z.y0, z.x1, z.y1), 0.8 * a.Brightness(z.x0, z.y0, z.x1, z.y1))
            << "the " << z.what << " is not dimmed";
}

TEST_F(DesktopTest, TheWindowPlacementIsRememberedInTheStoredSettings) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    ASSERT_EQ(Windowed("frames 2; quit").code, 0);
    std::ifstream f(dir_ / "data" / "settings.txt");
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("WindowWidth"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("WindowHeight"), std::string::npos) << text.str();
}

TEST_F(DesktopTest, ClosingTheWindowSavesWhatWasBought) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    Outcome played =
        // A player past the tutorial, which would otherwise start the game over at this start.
        Windowed(
            "setint Tutorial 1; frames 10; press ButtonGuest; frames 40; press ButtonShop; frames 5; press "
            "Button - Gradient With Shadow - Blue; frames 10; quit");
    ASSERT_EQ(played.code, 0) << played.output;
    // The headless game on the same data folder resumes the save the window wrote at close.
    Outcome resumed = Shell("timeout 60 " + std::string(AQ_GAME_BINARY) +
                            " --headless --seconds 0 --data-dir '" + (dir_ / "data").string() + "'");
    ASSERT_EQ(resumed.code, 0) << resumed.output;
    EXPECT_NE(resumed.output.find("resumed from"), std::string::npos) << resumed.output;
    EXPECT_NE(resumed.output.find("1/30"), std::string::npos) << resumed.output;
}

TEST_F(DesktopTest, ClosingTheWindowWhenTheGameCannotBeSavedEndsWithAFailure) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    // A folder where the save file belongs: no write can replace it, whoever runs the test.
    fs::create_directories(dir_ / "data" / "LocalFileName" / "inside");
    Outcome r = Windowed("setint Tutorial 1; frames 10; press ButtonGuest; frames 40; quit");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("error: the quit save failed"), std::string::npos) << r.output;
}

// A line-at-a-time client of the automation port.
class PortClient {
public:
    bool Connect(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~PortClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    std::string Ask(const std::string& command) {
        const std::string line = command + "\n";
        if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return "";
        std::string answer;
        char c;
        while (::recv(fd_, &c, 1, 0) == 1 && c != '\n') answer += c;
        return answer;
    }

private:
    int fd_ = -1;
};

bool Ok(const std::string& answer) {
    return answer.rfind("{\"ok\":true", 0) == 0;
}

// The windowed game taking commands on its automation port, and one connection to it. A game
// the test leaves running (a failed assertion) is asked to quit, so it does not wait for its
// timeout.
class PortGame {
public:
    explicit PortGame(const fs::path& dataDir) {
        const std::string cmd = "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" timeout 120 xvfb-run -n "
                                "$((100 + $$ % 20000)) -a -s '-screen 0 "
                                "1280x1024x24' " +
                                std::string(AQ_GAME_BINARY) + " --data-dir '" + dataDir.string() +
                                "' --automation-port 0 2>&1";
        game_ = popen(cmd.c_str(), "r");
        if (!game_) return;
        int port = 0;
        char line[512];
        while (port == 0 && fgets(line, sizeof line, game_)) std::sscanf(line, "automation port %d", &port);
        connected_ = port > 0 && client_.Connect(port);
    }
    ~PortGame() {
        if (!game_) return;
        if (connected_) client_.Ask("quit");
        pclose(game_);
    }
    bool connected() const { return connected_; }
    std::string Ask(const std::string& command) { return client_.Ask(command); }
    // Asks, and fails the test unless the answer is ok.
    std::string Do(const std::string& command) {
        const std::string a = client_.Ask(command);
        EXPECT_TRUE(Ok(a)) << command << " -> " << a;
        return a;
    }
    // `quit`, then the program's exit status.
    int Quit() {
        EXPECT_EQ(client_.Ask("quit"), R"({"ok":true})");
        const int status = pclose(game_);
        game_ = nullptr;
        return status;
    }

private:
    FILE* game_ = nullptr;
    PortClient client_;
    bool connected_ = false;
};

TEST_F(DesktopTest, TheAutomationPortDrivesTheWindowAndTakesItsScreenshots) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    PortGame c(dir_ / "data");
    ASSERT_TRUE(c.connected()) << "the game did not announce its port";
    const fs::path menu = dir_ / "menu.png", before = dir_ / "before.png", after = dir_ / "after.png";
    // The start-up stops in the menu (no account is configured); its guest button enters.
    c.Do("step 10");
    c.Do("screenshot " + menu.string());
    EXPECT_EQ(c.Ask("click ButtonGuest"), R"({"ok":true,"path":"Menu/MainMenu/ButtonGuest"})");
    c.Do("step 30");
    EXPECT_EQ(c.Ask("screenshot " + before.string()), "{\"ok\":true,\"file\":\"" + before.string() + "\"}");
    EXPECT_EQ(c.Ask("click ButtonShop"), R"({"ok":true,"path":"Interface/ButtonShop"})");
    c.Do("step 5");
    c.Do("screenshot " + after.string());
    EXPECT_EQ(c.Ask("bogus"), R"({"ok":false,"error":"unknown command 'bogus'"})");
    EXPECT_EQ(c.Quit(), 0);
    Picture m(menu), a(before), b(after);
    ASSERT_TRUE(m.px && a.px && b.px);
    EXPECT_GT(m.NotClear(160, 300, 560, 760), 95) << "the menu's buttons are not drawn";
    EXPECT_GT(m.Difference(a, 40, 300, 680, 1100), 10.0) << "the game did not replace the menu";
    EXPECT_GT(a.NotClear(40, 300, 680, 1100), 95) << "the aquarium is blank";
    EXPECT_GT(a.NotClear(40, 1200, 680, 1265), 95) << "the resource bar is blank";
    EXPECT_GT(a.Difference(b, 40, 300, 680, 1100), 10.0) << "the shop panel did not appear";
}

// The tutorial's member of a `state` answer.
std::string TutorialOf(const std::string& state) {
    const size_t at = state.find("\"tutorial\":{");
    if (at == std::string::npos) return {};
    return state.substr(at, state.find('}', at) - at + 1);
}

// The window's own mouse must not end a touch the driver put down.
TEST_F(DesktopTest, ATapThroughThePortPassesTheTutorialsDarkAreaStep) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    PortGame c(dir_ / "data"); // a new player's first start: the tutorial runs
    ASSERT_TRUE(c.connected()) << "the game did not announce its port";
    c.Do("step 10");
    c.Do("click ButtonGuest");
    c.Do("wait 1");
    EXPECT_NE(TutorialOf(c.Do("state")).find(R"("awaits":"Interface/ButtonShop","showing":true)"),
              std::string::npos);
    c.Do("click ButtonShop");
    c.Do("click Interface/Shop/ContentFish/BuyButton/Button - Gradient With Shadow - Blue");
    const std::string hunger = TutorialOf(c.Do("state"));
    ASSERT_NE(hunger.find(R"("dismissOnClick":true)"), std::string::npos) << hunger;
    c.Do("tap 4 400");
    c.Do("wait 0.3");
    const std::string eat = TutorialOf(c.Do("state"));
    EXPECT_NE(eat.find(R"("awaits":"Interface/EatButt")"), std::string::npos) << eat;
    EXPECT_EQ(c.Quit(), 0);
}

TEST_F(DesktopTest, EscThroughThePortClosesTheTopmostPopupAsTheKeyboardsEscDoes) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed build is not tested";
    fs::create_directories(dir_ / "data");
    // A player past the tutorial, whose dark area would otherwise cover the settings button.
    std::ofstream(dir_ / "data" / "settings.txt") << "i 1 Tutorial\n";
    PortGame c(dir_ / "data");
    ASSERT_TRUE(c.connected()) << "the game did not announce its port";
    c.Do("step 10");
    c.Do("click ButtonGuest");
    c.Do("wait 1");
    c.Do("click ButtonSettings");
    c.Do("click ButtonClearData"); // its confirmation opens over the settings window
    const std::string none = R"({"ok":true,"paths":[]})";
    ASSERT_NE(c.Ask("find PoupClearData(Clone)"), none);
    c.Do("key Escape");
    EXPECT_EQ(c.Ask("find PoupClearData(Clone)"), none) << "Esc did not close the confirmation";
    EXPECT_NE(c.Ask("find SettingWindow(Clone)"), none) << "Esc closed more than the topmost popup";
    c.Do("key Escape");
    EXPECT_EQ(c.Ask("find SettingWindow(Clone)"), none) << "a second Esc did not close the settings";
    EXPECT_EQ(c.Quit(), 0);
}

TEST_F(DesktopTest, WithoutADisplayItSaysHowToRunHeadless) {
    // No driver is chosen: SDL's own fallback, a driver that draws nowhere, must not count as a
    // display (the game would run unseen without end).
    Outcome r = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 " +
                      std::string(AQ_GAME_BINARY) + " --data-dir '" + (dir_ / "data").string() + "'");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("cannot start: no display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("aquarium --headless"), std::string::npos) << r.output;
}

} // namespace

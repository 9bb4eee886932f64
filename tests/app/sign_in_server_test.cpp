// The game headless against the real save server, both real processes on loopback: what a
// guest, a new player and a returning player on a used or a fresh device send and receive,
// and the settings window's sign-out and account linking.
//
// The exchange with the server runs in real time while the driver's frames run as fast as
// they can, so every wait for the server is a bounded loop of short game waits.
#include "driven_game.h"
#include "tests/server/harness.h"

#include "../support/silent_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using aq::test::DrivenGame;
using aq::test::JsonInt;

const std::string kBuyGuppy =
    "click Interface/Shop/ContentFish/BuyButton/Button - Gradient With Shadow - Blue";
const std::string kWindow = "Interface/Settings/SettingWindow(Clone)";

bool Has(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

std::string Slurp(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using aq::test::SilentServer;

class GameAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<aqt::ServerProcess>(
            dir.path(), std::vector<std::string>{"--db", dir.path() + "/aq.db", "--keys-dir",
                                                 aqt::TestKeys().dir, "--metrics-listen", "127.0.0.1:0"});
        ASSERT_TRUE(server->ok()) << server->Log();
        const std::string log = server->Log();
        const size_t at = log.find("\"port\":", log.find("\"listener\":\"metrics\""));
        ASSERT_NE(at, std::string::npos) << log;
        metricsPort = static_cast<unsigned short>(std::stoi(log.substr(at + 7)));
    }
    void TearDown() override {
        server->Signal(SIGTERM);
        EXPECT_EQ(server->Wait().code, 0) << server->Log();
    }

    fs::path Data(const std::string& device) const { return fs::path(dir.path()) / device; }

    // The game's flags for one device (its own data folder), against this server, with the
    // services' keys the server trusts and the given sign-in settings.
    std::vector<std::string> Device(const std::string& device, const std::vector<std::string>& signIn = {}) {
        fs::create_directories(Data(device));
        std::vector<std::string> f = {"--data-dir", Data(device).string(),
                                      "--server",   "http://127.0.0.1:" + std::to_string(server->port()),
                                      "--sign-in",  "keys=" + aqt::TestKeys().dir};
        for (const std::string& s : signIn) {
            f.push_back("--sign-in");
            f.push_back(s);
        }
        return f;
    }
    static std::vector<std::string> Google(const std::string& id) {
        return {"gp.status=Success", "gp.id=" + id};
    }

    // Short game waits with a little real time between them until `done(state)`, at most
    // about ten seconds; the last state.
    static std::string PlayUntil(DrivenGame& g, const std::function<bool(const std::string&)>& done) {
        std::string s;
        for (int i = 0; i < 500; ++i) {
            s = g.Do("state");
            if (done(s)) return s;
            g.Do("wait 0.1");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return s;
    }
    static std::string SignedInAs(DrivenGame& g, int global) {
        return PlayUntil(g,
                         [global](const std::string& s) { return JsonInt(s, "idPlayerGlobal") == global; });
    }
    // Whether the game has logged `text`: its log answers so far are gathered in `seen`.
    static bool Logged(DrivenGame& g, std::string& seen, const std::string& text) {
        seen += g.Do("log");
        return Has(seen, text);
    }
    // Plays until the start-up load (login, any download, then the save file) has opened the
    // location; the state then. Playing earlier would be undone by that load.
    static std::string StartedUp(DrivenGame& g, std::string& log) {
        return PlayUntil(g, [&](const std::string&) { return Logged(g, log, "Data Was Loaded"); });
    }
    // Plays until the server has answered an upload of the game.
    static void Uploaded(DrivenGame& g, std::string& log) {
        PlayUntil(g, [&](const std::string&) { return Logged(g, log, "Send (not reed): saved"); });
    }
    static void Quit(DrivenGame& g) {
        g.Do("quit");
        EXPECT_EQ(g.Close(), 0);
    }

    // Device "a" of the Google player `id` buys a guppy and quits: the server's copy holds it.
    void PlayerWithAFish(const std::string& id) {
        DrivenGame a(Device("a", Google(id)));
        std::string log;
        StartedUp(a, log);
        Uploaded(a, log);
        a.Do("click ButtonShop");
        a.Do(kBuyGuppy);
        Quit(a);
        ASSERT_TRUE(Has(ServerCopy(id), "\"prefID\"")) << "device a's fish did not reach the server";
    }
    // Plays on a device until its first location shows the player's fish; the state then.
    static std::string FishShown(DrivenGame& g) {
        return PlayUntil(g, [](const std::string& s) { return JsonInt(s, "nowFish") == 1; });
    }

    // A login of the test itself, as another device of the player with these ids would make.
    aqt::Response Login(const std::string& gp, const std::string& fb = "NotSet") {
        std::vector<std::pair<std::string, std::string>> f{{"gp_id", gp}, {"fb_id", fb}, {"gc_id", "NotSet"}};
        // Each assertion logs in once. The games sign at about the present second, so the test
        // signs seconds from minutes ago (still valid), a new one per login, apart from theirs.
        const int64_t when = aqt::Now() - 280 + (signedLogins++ % 60);
        if (gp != "NotSet") f.emplace_back("gp_assertion", aqt::Assertion(aqs::Service::Gp, gp, when));
        if (fb != "NotSet") f.emplace_back("fb_assertion", aqt::Assertion(aqs::Service::Fb, fb, when));
        return aqt::Client(server->port()).Send("POST", "/velmora/login/", aqt::Form(f));
    }
    // The server's newest save of the player of these ids, as a download gives it.
    std::string ServerCopy(const std::string& gp, const std::string& fb = "NotSet") {
        aqt::Response login = Login(gp, fb);
        EXPECT_EQ(login.status, 200u) << login.body;
        return aqt::Client(server->port())
            .Send("POST", "/velmora/loadSave.php", aqt::Form({{"user_id", login.body}}),
                  {{"Authorization", "Bearer " + login.Header("aquarium-session")}})
            .body;
    }
    // How many requests the server answered on the game's endpoint ("login", "save", "load").
    long Answered(const std::string& endpoint) {
        const std::string m = aqt::Client(metricsPort).Send("GET", "/metrics", "").body;
        long n = 0;
        const std::string key = "aquarium_requests_total{endpoint=\"" + endpoint + "\"";
        for (size_t at = m.find(key); at != std::string::npos; at = m.find(key, at + 1))
            n += std::stol(m.substr(m.find("} ", at) + 2));
        return n;
    }

    aqt::TempDir dir;
    std::unique_ptr<aqt::ServerProcess> server;
    unsigned short metricsPort = 0;
    int signedLogins = 0;
};

TEST_F(GameAgainstServer, AGuestSendsNothing) {
    DrivenGame g(Device("guest"));
    g.EnterAsGuest();
    g.Do("click ButtonShop");
    g.Do(kBuyGuppy);
    g.Do("wait 65"); // one autosave
    std::string log;
    EXPECT_TRUE(Logged(g, log, "Guest not Send"));
    Quit(g);
    for (const char* endpoint : {"login", "save", "load"}) EXPECT_EQ(Answered(endpoint), 0) << endpoint;
}

// The player the server creates is the second one, so an upload for the wrong global id
// would land on the first.
TEST_F(GameAgainstServer, ANewPlayersFullSaveGoesToThePlayerTheLoginAnswered) {
    ASSERT_EQ(Login("someone-else").body, "1");

    DrivenGame g(Device("phone", Google("g-new")));
    std::string log;
    const std::string state = StartedUp(g, log);
    EXPECT_EQ(JsonInt(state, "idPlayerGlobal"), 2) << state;
    Uploaded(g, log);
    EXPECT_TRUE(Has(log, R"(Load: ID not found\n)")) << log;
    g.Do("click ButtonShop");
    g.Do(kBuyGuppy);
    Quit(g); // the quit save uploads too, and the program waits for it

    const std::string local = Slurp(Data("phone") / "LocalFileName");
    ASSERT_TRUE(Has(local, "\"prefID\":1")) << local;
    EXPECT_EQ(ServerCopy("g-new"), local) << "the newest upload is the device's whole save";
    EXPECT_GE(Answered("save"), 2); // the start-up and quit saves: the count a guest keeps at 0
    std::string other;
    EXPECT_EQ(aqt::RunServerCommand({"history", "--player", "1", "--db", dir.path() + "/aq.db"}, &other).code,
              1)
        << "nothing was stored for the other player: " << other;
}

// Device A plays and quits; a fresh device of the same player opens with A's progress, while
// a device with a save of its own (a guest's) keeps it after signing in.
TEST_F(GameAgainstServer, OnlyAFreshDeviceOpensWithTheServersCopy) {
    {
        DrivenGame used(Device("used"));
        used.EnterAsGuest();
        Quit(used);
    }
    std::string played;
    {
        DrivenGame a(Device("a", Google("g-5")));
        std::string log;
        EXPECT_EQ(JsonInt(StartedUp(a, log), "idPlayerGlobal"), 1);
        Uploaded(a, log); // the start-up save's upload, so the quit save's is the newest
        a.Do("click ButtonShop");
        a.Do(kBuyGuppy);
        a.Do("click EatButt");
        a.Do("click EatButt");
        played = a.Do("state");
        Quit(a);
    }
    ASSERT_EQ(JsonInt(played, "nowFish"), 1) << played;
    ASSERT_NE(JsonInt(played, "food"), 100) << played;

    {
        DrivenGame fresh(Device("fresh", Google("g-5")));
        const std::string s =
            PlayUntil(fresh, [](const std::string& s) { return JsonInt(s, "nowFish") == 1; });
        EXPECT_EQ(JsonInt(s, "nowFish"), 1) << s;
        // Fish pay money as time passes, never food: food and hunger are exactly A's.
        EXPECT_EQ(JsonInt(s, "food"), JsonInt(played, "food")) << s;
        EXPECT_EQ(JsonInt(s, "hunger"), JsonInt(played, "hunger")) << s;
        Quit(fresh);
    }
    {
        DrivenGame used(Device("used", Google("g-5")));
        std::string log;
        const std::string s = StartedUp(used, log);
        EXPECT_EQ(JsonInt(s, "idPlayerGlobal"), 1) << s;
        EXPECT_EQ(JsonInt(s, "nowFish"), 0) << s;
        EXPECT_EQ(JsonInt(s, "food"), 100) << s;
        EXPECT_FALSE(Has(log, "Load: ")) << "a device with a save asks for no copy: " << log;
        Quit(used);
    }
    EXPECT_FALSE(Has(Slurp(Data("used") / "LocalFileName"), "\"prefID\""))
        << "A's fish reached the used device";
}

// A signed-in first start that cannot reach the server plays a game of its own; its saves
// neither go over the player's copy nor keep it from the device at the next start.
TEST_F(GameAgainstServer, AFreshDeviceThatStartsOfflineOpensTheServersCopyNextTime) {
    {
        DrivenGame a(Device("a", Google("g-7")));
        std::string log;
        StartedUp(a, log);
        Uploaded(a, log);
        a.Do("click ButtonShop");
        a.Do(kBuyGuppy);
        Quit(a);
    }
    {
        std::vector<std::string> flags = Device("phone", Google("g-7"));
        for (size_t i = 0; i + 1 < flags.size(); ++i)
            if (flags[i] == "--server") flags[i + 1] = "http://127.0.0.1:1"; // nothing listens there
        DrivenGame offline(flags);
        std::string log;
        EXPECT_EQ(JsonInt(StartedUp(offline, log), "nowFish"), 0);
        offline.Do("wait 2");
        Quit(offline);
    }
    ASSERT_TRUE(fs::exists(Data("phone") / "LocalFileName"));
    EXPECT_TRUE(Has(ServerCopy("g-7"), "\"prefID\"")) << "the offline game went over A's fish";

    DrivenGame phone(Device("phone", Google("g-7")));
    const std::string s = PlayUntil(phone, [](const std::string& s) { return JsonInt(s, "nowFish") == 1; });
    EXPECT_EQ(JsonInt(s, "nowFish"), 1) << "the next start did not open the server's copy: " << s;
    int aside = 0;
    for (const auto& e : fs::directory_iterator(Data("phone")))
        aside += e.path().filename().string().rfind("LocalFileName.offline-", 0) == 0;
    EXPECT_EQ(aside, 1) << "the device's own game was not kept";
    Quit(phone);
}

// A new device starts as a new player's does (the stored "Tutorial" unset): the server's copy
// is looked at before the tutorial could clear the save, and the player's progress opens.
TEST_F(GameAgainstServer, AReturningPlayerOnANewDeviceKeepsTheServersCopyThroughTheTutorialsStart) {
    PlayerWithAFish("g-9");
    std::vector<std::string> flags = Device("new", Google("g-9"));
    flags.push_back("--tutorial");
    DrivenGame g(flags);
    const std::string s = FishShown(g);
    EXPECT_EQ(JsonInt(s, "nowFish"), 1) << "the server's copy was not opened: " << s;
    EXPECT_TRUE(Has(s, R"("showing":false)")) << "the player is led through the tutorial again: " << s;
    Quit(g);
    EXPECT_TRUE(Has(ServerCopy("g-9"), "\"prefID\"")) << "a fresh game is the server's newest save";
}

// A new device's first start that ends while the server has not answered (the window closed,
// or the process killed) leaves nothing that the next start uploads over the player's copy.
TEST_F(GameAgainstServer, AFirstStartCutShortBeforeTheServerAnswersUploadsNothingOverTheCopy) {
    PlayerWithAFish("g-4");
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "quit");
        const std::string device = kill ? "killed" : "quit";
        {
            SilentServer silent;
            std::vector<std::string> flags = Device(device, Google("g-4"));
            for (size_t i = 0; i + 1 < flags.size(); ++i)
                if (flags[i] == "--server") flags[i + 1] = silent.url();
            flags.insert(flags.end(), {"--tutorial", "--request-timeout", "3"});
            DrivenGame cut(flags);
            PlayUntil(cut, [](const std::string& s) { return Has(s, R"("name":"Game")"); });
            cut.Do("wait 2");
            if (kill)
                cut.Kill();
            else
                cut.Ask("quit"); // the login is still pending: the program ends without its answer
        }
        std::vector<std::string> flags = Device(device, Google("g-4"));
        flags.push_back("--tutorial");
        DrivenGame next(flags);
        EXPECT_EQ(JsonInt(FishShown(next), "nowFish"), 1) << "the next start did not open the server's copy";
        Quit(next);
        EXPECT_TRUE(Has(ServerCopy("g-4"), "\"prefID\"")) << "the cut-short start's game went over the copy";
    }
}

// Signing out saves what was played since the last save (and uploads it, as the player is
// still signed in then); the guest's saves after it send nothing.
TEST_F(GameAgainstServer, SigningOutInTheSettingsWindowKeepsTheProgressAndLaterSavesSendNothing) {
    DrivenGame g(Device("phone", Google("g-6")));
    std::string log;
    EXPECT_EQ(JsonInt(StartedUp(g, log), "idPlayerGlobal"), 1);
    Uploaded(g, log);
    const long saves = Answered("save");

    g.Do("click ButtonShop");
    g.Do(kBuyGuppy);
    g.Do("click ButtonSettings");
    g.Do("click " + kWindow + "/ButtonSighOut");
    const std::string menu = PlayUntil(
        g, [&](const std::string& s) { return Has(s, R"("name":"Menu")") && Answered("save") > saves; });
    EXPECT_TRUE(Has(menu, R"("registry":"Guest")")) << menu;
    EXPECT_TRUE(Has(menu, R"("idPlayerGP":"NotSet")")) << menu;
    EXPECT_TRUE(Has(menu, R"("name":"Menu")")) << menu;
    EXPECT_TRUE(Has(ServerCopy("g-6"), "\"prefID\":1")) << "the sign-out's save reached the server";

    g.EnterAsGuest();
    EXPECT_EQ(JsonInt(g.Do("state"), "nowFish"), 1) << "the fish bought before the sign-out is kept";
    g.Do("wait 65"); // one autosave
    EXPECT_TRUE(Logged(g, log, "Guest not Send")) << log;
    Quit(g);
    EXPECT_EQ(Answered("save"), saves + 1);
}

// Linking Facebook from the window of a Google player: the server links the Facebook id to
// the same player, so a device that signs in with Facebook alone finds that player's progress.
TEST_F(GameAgainstServer, AFacebookAccountLinkedInTheSettingsWindowReachesTheSamePlayer) {
    std::vector<std::string> services = Google("g-7");
    services.insert(services.end(), {"fb.login=success", "fb.id=f-7"});
    DrivenGame g(Device("phone", services));
    std::string log;
    EXPECT_EQ(JsonInt(StartedUp(g, log), "idPlayerGlobal"), 1);
    g.Do("click ButtonSettings");
    g.Do("click " + kWindow + "/ButtonLinkFacebook");
    const std::string s = g.Do("state");
    EXPECT_TRUE(Has(s, R"("registry":"Google")")) << s;
    EXPECT_TRUE(Has(s, R"("idPlayerFB":"f-7")")) << s;
    Quit(g); // the program ends once its requests have

    const aqt::Response facebookOnly = Login("NotSet", "f-7");
    EXPECT_EQ(facebookOnly.status, 200u);
    EXPECT_EQ(facebookOnly.body, "1") << "the linked id names the same player";
    // The settings window's own save form, which names the player by one of its service ids.
    const aqt::Response windowForm =
        aqt::Client(server->port())
            .Send("POST", "/velmora/save/", aqt::Form({{"data", "{}"}, {"id", "g-7"}}),
                  {{"Authorization", "Bearer " + facebookOnly.Header("aquarium-session")}});
    EXPECT_EQ(windowForm.status, 200u) << windowForm.body;
}

// A guest who links Facebook in the window becomes a Facebook player of the server at once:
// the game gets a global id and its saves are stored from then on.
TEST_F(GameAgainstServer, AGuestWhoLinksFacebookInTheSettingsWindowIsSavedOnTheServer) {
    DrivenGame g(Device("phone", {"fb.login=success", "fb.id=f-8"}));
    g.EnterAsGuest();
    g.Do("click ButtonSettings");
    g.Do("click " + kWindow + "/ButtonLinkFacebook");
    const std::string s = SignedInAs(g, 1);
    EXPECT_TRUE(Has(s, R"("registry":"Facebook")")) << s;
    g.Do("click " + kWindow + "/ButtonSave"); // closes the window
    g.Do("click ButtonShop");
    g.Do(kBuyGuppy);
    Quit(g);
    EXPECT_EQ(ServerCopy("NotSet", "f-8"), Slurp(Data("phone") / "LocalFileName"));
}

} // namespace

// The real aquarium-server over loopback, against a fresh SQLite file, or a fresh PostgreSQL
// database when the harness is given a cluster.
// Sections: fixture, login, save and load, access, request shape, history, operations,
// concurrency and stopping, backup and schema.
#include "tests/server/harness.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace aqt {
namespace {

using aqs::Service;

// ---- fixture

// The newline-terminated lines of `log` that are not one well-formed JSON object in valid UTF-8.
std::vector<std::string> NonJsonLines(const std::string& log) {
    std::vector<std::string> bad;
    simdjson::dom::parser parser;
    // Stops at the last newline, so a final line still being written is not judged. The outer
    // parentheses matter: nl must receive the position, not the result of the comparison.
    for (std::size_t at = 0, nl; (nl = log.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = log.substr(at, nl - at);
        simdjson::dom::element e;
        // The element is looked at only after a successful parse, and before the parser is used
        // again, since the next parse invalidates it.
        if (parser.parse(line).get(e) != simdjson::SUCCESS || !e.is_object()) bad.push_back(line);
    }
    return bad;
}

// What a login hands back: the player's number and the bearer token for later requests. A player
// of 0 means that the login did not succeed.
struct Session {
    std::int64_t player = 0;
    std::string token;
};

// Gives each test a database of its own and a running server on it. Tests that need other flags
// call Start again, which replaces the process but keeps the database, so players and saves carry
// over. Extra servers built with BaseArgs share that database as well.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    // Every line any server of the test wrote is JSON, whatever the requests held.
    void TearDown() override {
        // The process is let go before its logs are read, so that they are examined after the
        // server's work is over.
        server.reset();
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 can match only at the start of the name, so this is a prefix
            // test. Other files in the directory, such as the database, are skipped.
            if (name.rfind("server", 0) != 0 || entry.path().extension() != ".log") continue;
            for (const std::string& line : NonJsonLines(ReadLog(entry.path().string())))
                ADD_FAILURE() << name << ": " << line;
        }
    }

    static std::string ReadLog(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Everything a server needs to join this test's database. The login rate of 0 keeps the
    // limiter out of tests that log in many times; a test of the limiter appends its own value,
    // and relies on the later flag winning.
    std::vector<std::string> BaseArgs() const {
        return {"--db", db, "--keys-dir", TestKeys().dir, "--threads", "2", "--login-rate", "0"};
    }

    // Starts a server on the current value of db, with extra flags placed after the base ones. An
    // ASSERT that fails here returns from Start alone; when SetUp made the call, gtest then skips
    // the test body.
    void Start(const std::vector<std::string>& extra = {}) {
        // Reset first: the assignment below builds the new process before it would destroy the old
        // one, and the two would overlap.
        server.reset();
        auto args = BaseArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<ServerProcess>(dir.path(), args);
        ASSERT_TRUE(server->ok()) << server->Log();
        // A suite meant for PostgreSQL must not pass on SQLite by mistake.
        EXPECT_NE(
            server->Log().find(UsingPostgres() ? "\"backend\":\"postgresql\"" : "\"backend\":\"sqlite\""),
            std::string::npos);
    }

    // Opens a new connection for each call. A null target means the fixture's own server, and an
    // empty token sends no Authorization header at all.
    Response Post(const std::string& path, const std::string& body, const std::string& token = "",
                  ServerProcess* to = nullptr) {
        Client c((to ? to : server.get())->port());
        std::vector<std::pair<std::string, std::string>> headers;
        if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
        return c.Send("POST", path, body, headers);
    }

    // Each assertion is taken once, and one signed over the same second is the same bytes:
    // the clock and a count of logins both only go up, so their sum is a new second for every
    // login, minutes ago and still valid. Tests that sign an assertion themselves sign the
    // present second, apart from these.
    static std::int64_t FreshSecond() {
        // Atomic because racing tests log in from several threads. The result is an age in seconds
        // that LoginBody subtracts from the clock: the first call gives 290, the next 289, down to
        // 41, and the 251st gives 290 again.
        static std::atomic<int> n{0};
        return 290 - n++ % 250;
    }

    // Builds a login form with all three ids. NotSet marks an id as absent: it is still posted,
    // but no assertion is signed for it.
    static std::string LoginBody(const std::string& gp, const std::string& fb = "NotSet",
                                 const std::string& gc = "NotSet") {
        std::vector<std::pair<std::string, std::string>> f{{"gp_id", gp}, {"fb_id", fb}, {"gc_id", gc}};
        // Entry i is signed with the key of kServices[i], so the order here has to match that
        // array.
        const std::array<std::string, 3> ids{gp, fb, gc};
        for (std::size_t i = 0; i < 3; ++i)
            if (ids[i] != "NotSet")
                f.emplace_back(std::string(aqs::ServiceName(aqs::kServices[i])) + "_assertion",
                               Assertion(aqs::kServices[i], ids[i], Now() - FreshSecond()));
        return Form(f);
    }

    // Logs in and unpacks the reply: the body is the player's number in decimal and the token
    // comes in a header. A refusal is recorded as a failure but does not stop the test.
    Session Login(const std::string& gp, const std::string& fb = "NotSet", const std::string& gc = "NotSet",
                  ServerProcess* to = nullptr) {
        Response r = Post("/velmora/login/", LoginBody(gp, fb, gc), "", to);
        EXPECT_EQ(r.status, 200u) << r.body;
        Session s;
        // Converted only on a 200, because std::stoll throws on a text that does not start with a
        // number.
        s.player = r.status == 200 ? std::stoll(r.body) : 0;
        s.token = r.Header("aquarium-session");
        return s;
    }

    // Saves under the session's token, for its own player unless userId names another. Tests use
    // that override to claim an id the token does not own.
    Response Save(const Session& s, const std::string& data, const std::string& userId = "") {
        return Post("/velmora/save/",
                    Form({{"data", data},
                          {"user_id", userId.empty() ? std::to_string(s.player) : userId},
                          {"gp_id", "NotSet"},
                          {"fb_id", "NotSet"},
                          {"gc_id", "NotSet"}}),
                    s.token);
    }

    // An empty userId stands for the session's own player, so a request that lacks the field
    // altogether has to be posted by hand.
    Response Load(const Session& s, const std::string& userId = "") {
        return Post("/velmora/loadSave.php",
                    Form({{"user_id", userId.empty() ? std::to_string(s.player) : userId}}), s.token);
    }

    // Declaration order matters: the initializer of db uses dir. Members are destroyed in reverse,
    // so the server goes before the directory that holds its files.
    TempDir dir;
    std::string db = FreshDatabase(dir.path());
    std::unique_ptr<ServerProcess> server;
};

// ---- login

TEST_F(ServerTest, LoginFindsLinksAndCreatesPlayersByTheFirstLinkedId) {
    Session a = Login("g-a");
    ASSERT_GT(a.player, 0);
    EXPECT_EQ(a.token.size(), 43u);
    EXPECT_EQ(Login("g-a").player, a.player);

    // New ids posted beside a linked one join its player.
    EXPECT_EQ(Login("g-a", "f-a").player, a.player);
    EXPECT_EQ(Login("NotSet", "f-a").player, a.player);
    // Here g-a2 is still unknown, so f-a decides the player and g-a2 is linked to it. The next
    // line proves the link by logging in with g-a2 alone.
    EXPECT_EQ(Login("g-a2", "f-a").player, a.player);
    EXPECT_EQ(Login("g-a2").player, a.player);

    // gp wins over fb; an id linked to another player stays with that player.
    Session b = Login("NotSet", "f-b");
    EXPECT_NE(b.player, a.player);
    // Both ids are already linked, to different players. The gp one decides, and the line after
    // shows that f-b was not moved over.
    EXPECT_EQ(Login("g-a", "f-b").player, a.player);
    EXPECT_EQ(Login("NotSet", "f-b").player, b.player);
    // The first of these logins creates the player and the other finds it, so the comparison holds
    // in whichever order the compiler evaluates them.
    EXPECT_EQ(Login("NotSet", "NotSet", "c-b").player, Login("NotSet", "NotSet", "c-b").player);

    // Ids are compared as exact text, SQL metacharacters included.
    Session quoted = Login("g-a' OR '1'='1");
    EXPECT_NE(quoted.player, a.player);
    EXPECT_EQ(Login("g-a' OR '1'='1").player, quoted.player);
}

// A 400 means the form or an id is malformed, a 401 that the identity is not proven. The malformed
// ids come with an assertion signed for that very id, so the id itself is the only reason left to
// refuse them.
TEST_F(ServerTest, LoginRefusesMalformedRequestsAndUnprovenIdentities) {
    std::int64_t now = Now();
    // Fills in everything but the assertion, so each case differs from a valid login in one
    // respect.
    auto with = [](const std::string& assertion, const std::string& id = "g1") {
        return Form({{"gp_id", id}, {"fb_id", "NotSet"}, {"gc_id", "NotSet"}, {"gp_assertion", assertion}});
    };
    // Also the raw material for the altered and truncated cases below. It is posted unchanged only
    // at the end.
    std::string good = Assertion(Service::Gp, "g1", now);
    struct Case {
        const char* what;
        std::string body;
        unsigned status;
    } cases[] = {
        {"missing gp_id", "fb_id=NotSet&gc_id=NotSet", 400},
        {"missing gc_id", "gp_id=NotSet&fb_id=NotSet", 400},
        {"no id set", "gp_id=NotSet&fb_id=NotSet&gc_id=NotSet", 400},
        {"bad escape", "gp_id=%zz&fb_id=NotSet&gc_id=NotSet", 400},
        {"empty id", with(Assertion(Service::Gp, "", now), ""), 400},
        {"control character in id", with(Assertion(Service::Gp, "g\n1", now), "g\n1"), 400},
        {"NUL in id", with(Assertion(Service::Gp, std::string("g1\0", 3), now), std::string("g1\0", 3)), 400},
        {"over-long id", with(Assertion(Service::Gp, std::string(257, 'g'), now), std::string(257, 'g')),
         400},
        {"no assertion", Form({{"gp_id", "g1"}, {"fb_id", "NotSet"}, {"gc_id", "NotSet"}}), 401},
        {"signed by another service's key",
         with(aqs::SignAssertion(Service::Gp, "g1", now, TestKeys().secret[1])), 401},
        {"made for another service", with(Assertion(Service::Fb, "g1", now)), 401},
        {"made for another id", with(Assertion(Service::Gp, "g2", now)), 401},
        {"stale", with(Assertion(Service::Gp, "g1", now - aqs::kAssertionMaxAgeSeconds - 5)), 401},
        {"from the future", with(Assertion(Service::Gp, "g1", now + 60)), 401},
        {"altered time", with(std::to_string(now - 1) + good.substr(good.find('.'))), 401},
        {"truncated signature", with(good.substr(0, good.size() - 4)), 401},
        {"not an assertion", with("hello"), 401},
    };
    for (const Case& c : cases) {
        Response r = Post("/velmora/login/", c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_TRUE(r.Header("aquarium-session").empty()) << c.what;
    }
    // The untouched assertion still logs in. This shows that the earlier refusals came from what
    // was changed in each case, and that refused variants do not use up the original.
    EXPECT_EQ(Post("/velmora/login/", with(good)).status, 200u);
}

// The second server runs on the same database as the first. It must refuse the replay although it
// did not take the original login itself.
TEST_F(ServerTest, AnAssertionLogsInOnceOnEveryInstance) {
    ServerProcess second(dir.path(), BaseArgs());
    ASSERT_TRUE(second.ok()) << second.Log();
    std::string body = LoginBody("g-replay", "f-replay");
    Response first = Post("/velmora/login/", body);
    ASSERT_EQ(first.status, 200u) << first.body;
    for (ServerProcess* to : {server.get(), &second}) {
        Response again = Post("/velmora/login/", body, "", to);
        EXPECT_EQ(again.status, 401u) << again.body;
        EXPECT_TRUE(again.Header("aquarium-session").empty());
    }
    // A used assertion beside a fresh one is refused whole: the new id is not linked.
    std::string gpUsed = body.substr(body.find("gp_assertion=") + 13);
    gpUsed = gpUsed.substr(0, gpUsed.find('&'));
    std::string mixed = "gp_id=g-replay&fb_id=f-replay-new&gc_id=NotSet&gp_assertion=" + gpUsed +
                        "&fb_assertion=" + Assertion(Service::Fb, "f-replay-new", Now());
    EXPECT_EQ(Post("/velmora/login/", mixed).status, 401u);
    // Had the refused request linked the new id, this login would have returned the first player.
    // Instead it gets a player of its own.
    EXPECT_NE(Login("NotSet", "f-replay-new").player, std::stoll(first.body));
    EXPECT_EQ(Login("g-replay").player, std::stoll(first.body));
}

// ---- save and load

TEST_F(ServerTest, SavedTextComesBackVerbatim) {
    Session s = Login("g-verbatim");
    // Grows past 50 KiB with repeated entries. Each entry ends in a comma, so the empty object
    // added after the loop keeps the text well-formed JSON.
    std::string big = "{\"dataList\":[";
    while (big.size() < 50 * 1024) big += "{\"id\":12,\"level\":3,\"name\":\"Трюваса\"},";
    big += "{}]}";
    // The NUL text gives its length, 3 + 1 + 6 = 10, because a plain literal would stop after the
    // first three letters. The others aim at SQL quoting, printf formats, form separators, UTF-8
    // and line endings.
    const std::string texts[] = {
        "{\"money\":1}",
        "'); DROP TABLE saves; --",
        "\"quoted\" \\ back\\slash ' ; -- /* */ %s %n",
        "a=b&c=d%25+e",
        "Аквариум 🐟 çà",
        "line\nbreaks\r\nand\ttabs",
        std::string("nul\0inside", 10),
        big,
    };
    for (const std::string& text : texts) {
        // All texts go to the same player, so each load must return the newest save and not an
        // earlier one.
        ASSERT_EQ(Save(s, text).status, 200u);
        Response r = Load(s);
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.body, text);
    }
}

TEST_F(ServerTest, LoadAnswersTheProtocolTextsWhenNothingIsStored) {
    Session s = Login("g-empty");
    Response r = Load(s);
    EXPECT_EQ(r.status, 200u);
    // The texts are compared exactly: this one ends in a newline and the next does not. Both come
    // with status 200 on load, while a save for an unknown player answers 404.
    EXPECT_EQ(r.body, "ID not found\n");
    // A user id of 0 is answered like a missing one, not like a player without a save.
    EXPECT_EQ(Load(s, "0").body, "ID not set");
    EXPECT_EQ(Post("/velmora/loadSave.php", "", s.token).body, "ID not set");
}

TEST_F(ServerTest, SettingsWindowFormSavesForTheTokensOwnPlayer) {
    Session a = Login("g-set-a");
    Session b = Login("g-set-b");
    // This form has no user_id. It names the player by a service id, which must be linked to the
    // player the token belongs to.
    EXPECT_EQ(Post("/velmora/save/", Form({{"data", "from settings"}, {"id", "g-set-a"}}), a.token).status,
              200u);
    EXPECT_EQ(Load(a).body, "from settings");
    // One id belongs to another player and the other to nobody. The replies must match, so the
    // caller cannot learn which ids exist.
    for (const char* id : {"g-set-b", "unknown-id"}) {
        Response r = Post("/velmora/save/", Form({{"data", "hijack"}, {"id", id}}), a.token);
        EXPECT_EQ(r.status, 404u) << id;
        EXPECT_EQ(r.body, "ID not found\n") << id;
    }
    EXPECT_EQ(Load(b).body, "ID not found\n");
    EXPECT_EQ(Load(a).body, "from settings");

    // Malformed ids are refused before either store sees them: a NUL must not cut the id down
    // to the player's own one.
    const std::string badIds[] = {std::string("g-set-a\0x", 9), "g-set-a\x01", "g-set-a\xff",
                                  std::string(257, 'g')};
    for (const std::string& id : badIds) {
        Response r = Post("/velmora/save/", Form({{"data", "cut"}, {"id", id}}), a.token);
        EXPECT_EQ(r.status, 400u) << r.body;
        // The same bad id in the game's own form, beside a correct user_id. The request is still
        // refused, so a valid player number does not excuse a malformed id next to it.
        Response game =
            Post("/velmora/save/",
                 Form({{"data", "cut"}, {"user_id", std::to_string(a.player)}, {"gp_id", id}}), a.token);
        EXPECT_EQ(game.status, 400u) << game.body;
    }
    // None of the refused saves may have replaced the text, even those whose user_id was the
    // player's own.
    EXPECT_EQ(Load(a).body, "from settings");
}

// ---- access

TEST_F(ServerTest, TokensActOnlyForTheirOwnPlayer) {
    Session a = Login("g-own-a");
    Session b = Login("g-own-b");
    ASSERT_EQ(Save(a, "a's progress").status, 200u);
    // A number far above what the few logins on this fresh database hand out, so it stands for a
    // player that does not exist.
    const std::string aId = std::to_string(a.player), unknown = "987654321";

    // Another player's id answers exactly as an id nobody has.
    Response loadOther = Load(b, aId), loadUnknown = Load(b, unknown);
    EXPECT_EQ(loadOther.status, loadUnknown.status);
    EXPECT_EQ(loadOther.body, loadUnknown.body);
    EXPECT_EQ(loadOther.body, "ID not found\n");
    // Both halves are compared with each other as well as with the expected text: a difference in
    // status or body would reveal that the first id exists.
    Response saveOther = Save(b, "overwritten", aId), saveUnknown = Save(b, "overwritten", unknown);
    EXPECT_EQ(saveOther.status, 404u);
    EXPECT_EQ(saveOther.status, saveUnknown.status);
    EXPECT_EQ(saveOther.body, saveUnknown.body);
    EXPECT_EQ(Load(a).body, "a's progress");

    // In order: no header at all, a token that is too short, one of the right length with wrong
    // characters, and a well-formed one that no login issued.
    const std::string badTokens[] = {"", "short", std::string(43, '*'), aqs::NewSessionToken()};
    for (const std::string& token : badTokens) {
        // Pairs a real player's number with the bad token, so only the token can cause the
        // refusal.
        Session forged{a.player, token};
        EXPECT_EQ(Load(forged).status, 401u) << token;
        EXPECT_EQ(Save(forged, "x").status, 401u) << token;
    }
    // Uses the client directly because Post can send only the Bearer scheme. The token itself is
    // valid here; the scheme is what must be refused.
    Client c(server->port());
    Response basic = c.Send("POST", "/velmora/loadSave.php", Form({{"user_id", aId}}),
                            {{"Authorization", "Basic " + a.token}});
    EXPECT_EQ(basic.status, 401u);
    EXPECT_EQ(Load(a).body, "a's progress");
}

TEST_F(ServerTest, ExpiredTokenIsRefused) {
    Start({"--token-ttl", "3"}); // whole seconds: the margin before expiry is 2 to 3 s
    Session s = Login("g-expiring");
    ASSERT_EQ(Save(s, "kept").status, 200u);
    // Sleeps past the 3 s lifetime by more than a second, so that whole-second rounding on either
    // side cannot leave the token alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(4100));
    EXPECT_EQ(Load(s).status, 401u);
    EXPECT_EQ(Save(s, "late").status, 401u);
    // The save belongs to the player, not to the session, so a fresh login still finds it. It also
    // shows that the late save was not stored.
    EXPECT_EQ(Load(Login("g-expiring")).body, "kept");
}

TEST_F(ServerTest, UserIdsThatAreNotPlayerIdsAreRefused) {
    Session s = Login("g-ids");
    for (const char* id :
         {"abc", "-1", "+1", "1.5", " 1", "1 ", "0x10", "99999999999999999999", "9223372036854775808"}) {
        EXPECT_EQ(Load(s, id).status, 400u) << id;
        EXPECT_EQ(Save(s, "x", id).status, 400u) << id;
    }
    // The largest 64-bit number is a valid id, so it passes the format check and gets the ordinary
    // answer for a player that is not there. One more is refused in the list above.
    EXPECT_EQ(Load(s, "9223372036854775807").body, "ID not found\n");
    Response noData = Post("/velmora/save/", Form({{"user_id", std::to_string(s.player)}}), s.token);
    EXPECT_EQ(noData.status, 400u);
    Response noId = Post("/velmora/save/", Form({{"data", "x"}}), s.token);
    // On a save a missing id is a 400, although the text is the one that load sends with a 200.
    EXPECT_EQ(noId.status, 400u);
    EXPECT_EQ(noId.body, "ID not set");
}

// ---- request shape

TEST_F(ServerTest, RequestsOfTheWrongShapeGetHttpErrors) {
    Session s = Login("g-shape");
    std::string prefix = "user_id=" + std::to_string(s.player) + "&data=";
    // The filler brings the whole body, prefix included, to exactly 1,048,576 bytes. The form is
    // built by hand from characters that need no escaping, so its size is known. One byte more
    // must be refused.
    std::string fits = prefix + std::string((1 << 20) - prefix.size(), 'x');
    EXPECT_EQ(Post("/velmora/save/", fits, s.token).status, 200u);
    EXPECT_EQ(Post("/velmora/save/", fits + "x", s.token).status, 413u);
    // No token and no valid form are needed to reach this answer: size alone decides it, on the
    // login path too.
    EXPECT_EQ(Post("/velmora/login/", std::string(2 << 20, 'x')).status, 413u);

    // A known path with the wrong method gives 405, an unknown path 404. Paths match exactly, so
    // the save path without its final slash counts as unknown.
    struct Case {
        const char* method;
        const char* path;
        unsigned status;
    } cases[] = {
        {"GET", "/velmora/save/", 405},
        {"PUT", "/velmora/login/", 405},
        {"GET", "/velmora/loadSave.php", 405},
        {"POST", "/velmora/nothing", 404},
        {"POST", "/velmora/save", 404},
        {"GET", "/", 404},
        {"POST", "/metrics", 404},
        {"GET", "/metrics", 404}, // only on the metrics listener
    };
    for (const Case& c : cases) {
        Client client(server->port());
        EXPECT_EQ(client.Send(c.method, c.path, "").status, c.status) << c.method << " " << c.path;
    }
}

// ---- history

TEST_F(ServerTest, HistoryKeepsTheLastSavesAndRestoreMakesOneCurrent) {
    Start({"--history", "3"});
    Session s = Login("g-history");
    // With a depth of 3, five saves leave versions 3, 4 and 5.
    for (int v = 1; v <= 5; ++v) ASSERT_EQ(Save(s, "v" + std::to_string(v)).status, 200u);
    std::string out;
    ASSERT_EQ(RunServerCommand({"history", "--db", db, "--player", std::to_string(s.player)}, &out).code, 0)
        << out;
    // A row starts with its version number and a tab. The newline before the number ties the match
    // to the start of a row, so a 5 inside another number or column does not count.
    EXPECT_NE(out.find("\n5\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\n3\t"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n2\t"), std::string::npos) << out;

    // Version 2 has already been pruned, so restoring it must fail and not silently pick another
    // version.
    EXPECT_NE(RunServerCommand(
                  {"restore", "--db", db, "--player", std::to_string(s.player), "--version", "2"}, &out)
                  .code,
              0);
    // The depth is passed to the command as well; the test after this one covers leaving it out.
    ASSERT_EQ(RunServerCommand({"restore", "--db", db, "--player", std::to_string(s.player), "--version", "3",
                                "--history", "3"},
                               &out)
                  .code,
              0)
        << out;
    EXPECT_EQ(Load(s).body, "v3");
    // Named v7 because the restore is stored as a new version, the sixth, on top of the five
    // saves. Saving must go on normally after it.
    EXPECT_EQ(Save(s, "v7").status, 200u);
    EXPECT_EQ(Load(s).body, "v7");
}

TEST_F(ServerTest, RestoreWithoutADepthKeepsEveryVersion) {
    Start({"--history", "20"});
    Session s = Login("g-deep");
    for (int v = 1; v <= 12; ++v) ASSERT_EQ(Save(s, "v" + std::to_string(v)).status, 200u);
    std::string out;
    const std::string player = std::to_string(s.player);
    ASSERT_EQ(RunServerCommand({"restore", "--db", db, "--player", player, "--version", "1"}, &out).code, 0)
        << out;
    ASSERT_EQ(RunServerCommand({"history", "--db", db, "--player", player}, &out).code, 0) << out;
    // Twelve saves plus the one the restore adds make 13. Had the command applied a smaller depth
    // of its own, the oldest of these would be missing.
    for (int v = 1; v <= 13; ++v)
        EXPECT_NE(out.find("\n" + std::to_string(v) + "\t"), std::string::npos) << v;
    EXPECT_EQ(Load(s).body, "v1");
}

TEST(ServerCommandLine, OperatorCommandsNeverCreateADatabase) {
    TempDir dir;
    const std::string missing = dir.path() + "/mistyped.db";
    for (std::vector<std::string> args :
         {std::vector<std::string>{"history", "--player", "1"},
          std::vector<std::string>{"restore", "--player", "1", "--version", "1"}}) {
        // Both commands get the same path to a file that does not exist, inside a directory that
        // does.
        args.insert(args.end(), {"--db", missing});
        std::string out;
        ExitStatus st = RunServerCommand(args, &out);
        EXPECT_EQ(st.code, 3) << args[0] << ": " << out;
        EXPECT_NE(out.find("no SQLite database at"), std::string::npos) << out;
        // SQLite creates a missing file by default when it opens one, so a refusal in the output
        // is not enough: the path must still be absent.
        EXPECT_FALSE(std::filesystem::exists(missing)) << args[0];
    }
}

// ---- operations

TEST_F(ServerTest, LoginRateLimitAnswers429WithRetryAfter) {
    Start({"--login-rate", "0.5", "--login-burst", "3"});
    // The burst of 3 admits exactly these logins. The fourth follows at once, before the low rate
    // can make room for it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post("/velmora/login/", LoginBody("g-rate")).status, 200u);
    Response r = Post("/velmora/login/", LoginBody("g-rate"));
    EXPECT_EQ(r.status, 429u);
    // A 0 would invite the client to retry immediately. std::stoi throws if the header is missing,
    // which fails the test too.
    EXPECT_GE(std::stoi(r.Header("retry-after")), 1);
}

TEST_F(ServerTest, HealthAndMetricsEndpoints) {
    Start({"--metrics-listen", "127.0.0.1:0"});
    std::string log = server->Log();
    std::size_t at = log.find("\"listener\":\"metrics\"");
    ASSERT_NE(at, std::string::npos) << log;
    // Searches onward from the metrics entry, so the port of the main listener is not picked up.
    // The 7 skips the quoted key and its colon, and std::stoi stops at the first character that is
    // not a digit.
    at = log.find("\"port\":", at);
    const auto metricsPort = static_cast<unsigned short>(std::stoi(log.substr(at + 7)));
    ASSERT_NE(metricsPort, server->port());
    Session s = Login("g-metrics");
    ASSERT_EQ(Save(s, "secret-progress-text").status, 200u);
    ASSERT_EQ(Load(s).status, 200u);
    Client c(server->port());
    EXPECT_EQ(c.Send("GET", "/livez", "").status, 200u);
    EXPECT_EQ(c.Send("GET", "/readyz", "").status, 200u);
    // A path that is not UTF-8 is logged all the same (the fixture checks every line is JSON).
    EXPECT_EQ(c.Send("GET", "/bad\xff\xc3(\xed\xa0\x80", "").status, 404u);
    // The two listeners do not share paths: metrics are not served on the public port, and the
    // health check is not served on the metrics port.
    EXPECT_EQ(c.Send("GET", "/metrics", "").status, 404u);
    Client scraper(metricsPort);
    EXPECT_EQ(scraper.Send("GET", "/livez", "").status, 404u);
    Response m = scraper.Send("GET", "/metrics", "");
    EXPECT_EQ(m.status, 200u);
    EXPECT_NE(m.body.find("aquarium_requests_total{endpoint=\"save\",code=\"200\"} 1"), std::string::npos)
        << m.body;
    // Histogram buckets are cumulative, so the +Inf one counts every login this server timed: the
    // single one above.
    EXPECT_NE(m.body.find("aquarium_request_duration_seconds_bucket{endpoint=\"login\",le=\"+Inf\"} 1"),
              std::string::npos);
    EXPECT_EQ(m.body.find("g-metrics"), std::string::npos);

    // Logs: one JSON line per request, and no token, id or save text in them.
    server->Signal(SIGTERM);
    EXPECT_EQ(server->Wait().code, 0);
    log = server->Log();
    EXPECT_NE(log.find("\"endpoint\":\"save\",\"status\":200"), std::string::npos);
    // Each byte that is not valid UTF-8 becomes one replacement character, the bytes EF BF BD. The
    // path holds two such bytes, a parenthesis that is kept, and then three more, which gives two
    // replacements before it and three after.
    EXPECT_NE(log.find("\"path\":\"/bad\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""),
              std::string::npos)
        << log;
    for (const std::string& secret : {s.token, std::string("secret-progress-text"), std::string("g-metrics")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(ServerCommandLine, BadSettingsEndWithAClearErrorAndNonZeroExit) {
    TempDir dir;
    std::string out;
    // Each case has one fault and a fragment the error must contain, so that the message names the
    // setting or the file to blame.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* message;
        int code; // the documented exit codes: 2 settings, 3 database
    } cases[] = {
        {{"--no-such-flag"}, {}, "no-such-flag", 2},
        {{"--threads", "many"}, {}, "threads", 2},
        {{}, {"AQUARIUM_THREADS=many"}, "threads", 2},
        {{"--listen", "nowhere"}, {}, "--listen", 2},
        {{"--gp-key", dir.path() + "/missing.public"}, {}, "missing.public", 2},
        {{"--db", "host=127.0.0.1 port=1 dbname=x connect_timeout=2"}, {}, "cannot connect", 3},
        {{"--db", dir.path() + "/no/such/folder/x.db"}, {}, "cannot open", 3},
    };
    for (const Case& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--port-file", dir.path() + "/port"});
        // Cases that are not about the database get a usable path, so the setting under test is
        // the only thing wrong. The port file added above also keeps args[0] valid for the case
        // with no arguments.
        if (std::find(args.begin(), args.end(), "--db") == args.end())
            args.insert(args.end(), {"--db", dir.path() + "/ok.db"});
        ExitStatus s = RunServerCommand(args, &out, c.env);
        EXPECT_TRUE(s.exited) << args[0];
        EXPECT_EQ(s.code, c.code) << args[0] << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The serving server's stream holds JSON lines only, start-up errors included.
        EXPECT_NE(out.find("\"level\":\"error\""), std::string::npos) << out;
        for (const std::string& line : NonJsonLines(out)) ADD_FAILURE() << line;
    }
}

TEST_F(ServerTest, PortInUseEndsWithAClearError) {
    std::string out;
    // Uses a database file of its own, so that the port held by the fixture's server is the only
    // obstacle. The exit code 4 keeps this apart from settings (2) and database (3) errors.
    ExitStatus s = RunServerCommand(
        {"--db", dir.path() + "/other.db", "--listen", "127.0.0.1:" + std::to_string(server->port())}, &out);
    EXPECT_TRUE(s.exited);
    EXPECT_EQ(s.code, 4);
    EXPECT_NE(out.find("cannot listen"), std::string::npos) << out;
}

TEST_F(ServerTest, FlagsOverrideEnvironmentWhichOverridesDefaults) {
    server.reset();
    ServerProcess fromEnv(dir.path(), BaseArgs(), {"AQUARIUM_BODY_LIMIT=100"});
    ASSERT_TRUE(fromEnv.ok()) << fromEnv.Log();
    // Used for both servers. The first refuses it for its size, which leaves its assertion unused,
    // so the same bytes can log in at the second.
    std::string body = LoginBody("g-env");
    // The body has to exceed the limit from the environment, or the 413 below would prove nothing.
    ASSERT_GT(body.size(), 100u);
    EXPECT_EQ(Post("/velmora/login/", body, "", &fromEnv).status, 413u);

    auto args = BaseArgs();
    args.insert(args.end(), {"--body-limit", "100000"});
    // The environment still says 100. The login succeeds only if the flag's 100000 takes its
    // place.
    ServerProcess fromFlag(dir.path(), args, {"AQUARIUM_BODY_LIMIT=100"});
    ASSERT_TRUE(fromFlag.ok()) << fromFlag.Log();
    EXPECT_EQ(Post("/velmora/login/", body, "", &fromFlag).status, 200u);
}

// ---- concurrency and stopping

TEST_F(ServerTest, FirstLoginsRacingOnTwoInstancesCreateOnePlayer) {
    ServerProcess second(dir.path(), BaseArgs());
    ASSERT_TRUE(second.ok()) << second.Log();
    // New ids in each round make every round a race between first logins, not a lookup of players
    // that already exist.
    for (int round = 0; round < 5; ++round) {
        std::string gp = "g-race-" + std::to_string(round), fb = "f-race-" + std::to_string(round);
        // One slot per thread, sized in advance, so the threads can write without a lock. The
        // values are read after the joins.
        std::vector<std::int64_t> players(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // Half post both ids, half only one, on alternating instances.
                players[t] =
                    Login(gp, t % 2 ? fb : "NotSet", "NotSet", t % 2 ? &second : server.get()).player;
            });
        for (auto& th : threads) th.join();
        for (std::int64_t p : players) EXPECT_EQ(p, players[0]) << "round " << round;
        // The odd threads posted fb beside gp, so fb alone must now lead to the same player,
        // whichever thread created it.
        EXPECT_EQ(Login("NotSet", fb).player, players[0]);
    }
}

// Logins prune a few expired sessions each; on PostgreSQL one that finds them being deleted by
// another login skips them instead of waiting for that login to commit.
TEST_F(ServerTest, LoginPruneDoesNotWaitForAnotherPrune) {
    if (!UsingPostgres()) GTEST_SKIP() << "row locks of concurrent instances: PostgreSQL only";
    Session s = Login("g-prune");
    // A direct connection that plays the other instance, so the test decides how long the locks
    // are held.
    PGconn* c = PQconnectdb(db.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    auto exec = [c](const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            << sql << ": " << PQerrorMessage(c);
        PQclear(r);
    };
    // Inserted outside a transaction, so the 200 rows are committed and visible to the login
    // below. Their expiry of 1 is far in the past, which makes them due for pruning.
    exec("INSERT INTO sessions SELECT 'expired-' || g, " + std::to_string(s.player) +
         ", 1 FROM generate_series(1, 200) g");
    // Another login's prune in progress: it holds the expired rows until it commits.
    exec("BEGIN");
    exec("SELECT token_hash FROM sessions WHERE expires <= 1 FOR UPDATE");
    std::atomic<bool> finished{false};
    std::thread login([&] {
        Login("g-prune");
        finished = true;
    });
    // Allows up to 10 s (1000 waits of 10 ms), and leaves early once the login has returned.
    for (int i = 0; i < 1000 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(finished) << "the login waited for the other prune's row locks";
    // Must come before the join. If the login is waiting for these locks, joining first would hang
    // the test instead of letting it report the failure.
    exec("COMMIT");
    login.join();
    PQfinish(c);
    EXPECT_EQ(Login("g-prune").player, s.player);
}

TEST_F(ServerTest, SigtermFinishesTheRequestInFlight) {
    Session s = Login("g-stop");
    namespace net = boost::asio;
    // A raw socket, because the request has to be sent in two parts with the signal between them.
    net::io_context ioc;
    net::ip::tcp::socket sock(ioc);
    sock.connect({net::ip::make_address("127.0.0.1"), server->port()});
    std::string body = Form({{"data", std::string(20000, 'd')}, {"user_id", std::to_string(s.player)}});
    std::string head = "POST /velmora/save/ HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + s.token +
                       "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n";
    // The header announces the full body length but only 100 bytes of the body follow, so the
    // server is left waiting for the rest.
    net::write(sock, net::buffer(head + body.substr(0, 100)));
    // Gives the server time to read the first part, so that the request is under way when the
    // signal arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server->Signal(SIGTERM);
    // The rest is held back until the log says that stopping has begun, for at most 5 s. Sent
    // earlier, the request might finish before the shutdown and prove nothing.
    for (int i = 0; i < 500 && server->Log().find("stopping") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(server->Log().find("stopping"), std::string::npos);
    net::write(sock, net::buffer(body.substr(100)));
    std::string reply;
    boost::system::error_code ec;
    char buf[4096];
    // Reads until the server closes the connection, which ends the loop with an error code. A
    // connection kept alive would leave this read blocked.
    for (std::size_t n; (n = sock.read_some(net::buffer(buf), ec)) > 0 && !ec;) reply.append(buf, n);
    EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK") << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    ExitStatus st = server->Wait();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    // A new server on the same database shows that the reply was truthful: the save had been
    // stored, not merely acknowledged.
    Start();
    EXPECT_EQ(Load(s).body, std::string(20000, 'd'));
}

TEST_F(ServerTest, NoAcknowledgedSaveIsLostWhenTheServerIsKilled) {
    constexpr int kPlayers = 8;
    std::vector<Session> sessions;
    for (int p = 0; p < kPlayers; ++p) sessions.push_back(Login("g-kill-" + std::to_string(p)));
    // Slot p is written only by writer p, and the main thread reads it after the join, so plain
    // numbers are enough.
    std::vector<long> acked(kPlayers, 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int p = 0; p < kPlayers; ++p)
        writers.emplace_back([&, p] {
            Client c(server->port());
            // Each save starts with its own sequence number, which later tells how far the stored
            // text got.
            for (long n = 1; !stop && c.Open() && n < 1000000; ++n) {
                std::string data = std::to_string(n) + ":" + std::string(2000, 'p');
                Response r = c.Send("POST", "/velmora/save/",
                                    Form({{"data", data}, {"user_id", std::to_string(sessions[p].player)}}),
                                    {{"Authorization", "Bearer " + sessions[p].token}});
                if (r.status != 200) break;
                // Moves only after a 200, so it holds the last save the server promised to keep.
                acked[p] = n;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The signal cannot be caught, so the server gets no chance to flush or close anything. The
    // stop flag is raised only afterwards, so that the writers are still busy at that moment.
    server->Signal(SIGKILL);
    stop = true;
    for (auto& w : writers) w.join();
    EXPECT_EQ(server->Wait().signal, SIGKILL);

    Start();
    for (int p = 0; p < kPlayers; ++p) {
        // With no acknowledged save the comparison below would hold too easily.
        ASSERT_GT(acked[p], 0) << "player " << p << " got no save through";
        std::string body = Load(Login("g-kill-" + std::to_string(p))).body;
        // Takes the number before the colon: a text that starts with 42: gives 42. If 41 was the
        // last acknowledged, both 41 and 42 are acceptable.
        long stored = std::stol(body.substr(0, body.find(':')));
        // The one in flight when the server died may or may not have been committed.
        EXPECT_GE(stored, acked[p]) << "player " << p;
        EXPECT_LE(stored, acked[p] + 1) << "player " << p;
    }
}

// ---- backup and schema

TEST_F(ServerTest, BackupTakenUnderLoadRestoresToAServerThatAnswersTheSameLoads) {
    if (UsingPostgres()) GTEST_SKIP() << "backup copies SQLite files; PostgreSQL is backed up with pg_dump";
    constexpr int kPlayers = 6;
    std::vector<Session> sessions;
    for (int p = 0; p < kPlayers; ++p) sessions.push_back(Login("g-backup-" + std::to_string(p)));
    // Atomic, unlike in the kill test, because the main thread reads the counts while the writers
    // are still running.
    std::vector<std::atomic<long>> acked(kPlayers);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int p = 0; p < kPlayers; ++p)
        writers.emplace_back([&, p] {
            Client c(server->port());
            for (long n = 1; !stop && c.Open(); ++n) {
                // Large enough that each save spans overflow pages the copy must get whole.
                std::string data = std::to_string(n) + ":" + std::string(20000, static_cast<char>('a' + p));
                Response r = c.Send("POST", "/velmora/save/",
                                    Form({{"data", data}, {"user_id", std::to_string(sessions[p].player)}}),
                                    {{"Authorization", "Bearer " + sessions[p].token}});
                if (r.status != 200) break;
                acked[p] = n;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<long> before(kPlayers);
    // Taken before the backup starts, so these saves must be in the copy. The counts at the end
    // give the upper limit, since the copy cannot hold anything written later.
    for (int p = 0; p < kPlayers; ++p) before[p] = acked[p];
    std::string backupFile = dir.path() + "/backup.db", out;
    ExitStatus b = RunServerCommand({"backup", "--db", db, "--to", backupFile}, &out);
    // Lets the writers go on after the copy is done, so that the live database moves past it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (auto& w : writers) w.join();
    ASSERT_EQ(b.code, 0) << out;

    // The drill: a new server on the backup alone, the live file out of reach.
    server.reset();
    // Start reads db through BaseArgs, so changing it is enough to move the fixture to the copy.
    db = backupFile;
    Start();
    for (int p = 0; p < kPlayers; ++p) {
        ASSERT_GT(before[p], 0) << "player " << p << " got no save through before the backup";
        std::string body = Load(Login("g-backup-" + std::to_string(p))).body;
        auto colon = body.find(':');
        ASSERT_NE(colon, std::string::npos) << "player " << p << ": " << body.substr(0, 80);
        long stored = std::stol(body.substr(0, colon));
        EXPECT_GE(stored, before[p]) << "player " << p;
        EXPECT_LE(stored, acked[p] + 1) << "player " << p;
        // Every player has a letter of its own, the third one c for example. A torn copy, or a
        // page from another player's save, would show up as a wrong letter or length.
        EXPECT_EQ(body.substr(colon + 1), std::string(20000, static_cast<char>('a' + p))) << "player " << p;
    }
    // The backup is a database of its own: saving to it leaves the live file as it was.
    Session s = Login("g-backup-0");
    ASSERT_EQ(Save(s, "after the drill").status, 200u);
    EXPECT_EQ(Load(s).body, "after the drill");
}

TEST(ServerCommandLine, BackupRefusesWhatItCannotDoSafely) {
    TempDir dir;
    std::string existing = dir.path() + "/existing.db";
    {
        // Not a database at all, only a known text. It serves as an existing target that the
        // command must leave alone.
        std::FILE* f = std::fopen(existing.c_str(), "w");
        std::fputs("keep me", f);
        std::fclose(f);
    }
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // In order: a source that does not exist, a PostgreSQL source, which the command answers by
    // pointing to pg_dump, and a target that is already there.
    const std::vector<Case> cases{
        {{"backup", "--db", dir.path() + "/absent.db", "--to", dir.path() + "/b1.db"}, 3, "absent.db"},
        {{"backup", "--db", "host=127.0.0.1 dbname=aquarium", "--to", dir.path() + "/b2.db"}, 2, "pg_dump"},
        {{"backup", "--db", existing, "--to", existing}, 3, "exists"},
    };
    for (const Case& c : cases) {
        std::string out;
        ExitStatus e = RunServerCommand(c.args, &out);
        EXPECT_EQ(e.code, c.code) << c.args[2] << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    // access returns 0 for a path that exists. A refusal may leave neither a source, a target nor
    // a partial file behind, as any of them could later be mistaken for a real backup.
    for (const char* name : {"/absent.db", "/b1.db", "/b2.db", "/b1.db.part"})
        EXPECT_NE(::access((dir.path() + name).c_str(), F_OK), 0) << name << " was created";
    std::FILE* f = std::fopen(existing.c_str(), "r");
    char buf[16] = {};
    // The buffer starts out zeroed and the text is shorter than it, so one read gets the whole
    // content for the comparison.
    ASSERT_TRUE(f && std::fgets(buf, sizeof buf, f));
    std::fclose(f);
    EXPECT_STREQ(buf, "keep me");
}

TEST(ServerCommandLine, MigrateBringsTheSchemaUpAndANewerOneIsRefused) {
    TempDir dir;
    std::string db = dir.path() + "/store.db", out;
    // Reads the schema number straight from the file, independently of the server's own report.
    // The file is opened read-only so that looking cannot create or change it, and -1 means that
    // it could not be read.
    auto version = [&] {
        sqlite3* c = nullptr;
        int v = -1;
        if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(c, "PRAGMA user_version", -1, &st, nullptr);
            if (st && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
            // The statement has to be finalized before the close, which would otherwise refuse
            // with a busy error. Both calls accept null, so the failure paths need no branch of
            // their own.
            sqlite3_finalize(st);
        }
        sqlite3_close(c);
        return v;
    };
    ExitStatus m = RunServerCommand({"migrate", "--db", db}, &out);
    ASSERT_EQ(m.code, 0) << out;
    EXPECT_NE(out.find("schema at version 2"), std::string::npos) << out;
    EXPECT_EQ(version(), 2);
    // Pending steps are applied once: a second run finds nothing to do and keeps the data.
    {
        // Runs a server on the migrated file between the two migrations, to show that it accepts
        // this schema. The block ends its life before migrate runs again.
        ServerProcess s(dir.path(), {"--db", db, "--keys-dir", TestKeys().dir});
        ASSERT_TRUE(s.ok()) << s.Log();
    }
    ASSERT_EQ(RunServerCommand({"migrate", "--db", db}, &out).code, 0) << out;

    // A database a later build migrated: neither migrate nor the server may touch it.
    {
        sqlite3* c = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
        // Only the version number is changed. It alone must be enough for a refusal, whatever the
        // tables look like.
        ASSERT_EQ(sqlite3_exec(c, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(c);
    }
    m = RunServerCommand({"migrate", "--db", db}, &out);
    EXPECT_EQ(m.code, 3) << out;
    EXPECT_NE(out.find("schema version 99 is newer than this server understands (2)"), std::string::npos)
        << out;
    ServerProcess s(dir.path(), {"--db", db, "--keys-dir", TestKeys().dir});
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.Wait().code, 3);
    EXPECT_NE(s.Log().find("newer than this server understands"), std::string::npos) << s.Log();
    // Still 99: neither refusal wrote its own version over the newer one.
    EXPECT_EQ(version(), 99);
}

} // namespace
} // namespace aqt

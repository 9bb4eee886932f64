// The desktop's sign-in services: their settings and the identity assertions they sign.
#include "platform/engine.h"
#include "platform/sign_in_services.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace aq::test {
namespace {

namespace fs = std::filesystem;

// Owns a fresh folder for one test: the constructor makes it and the destructor deletes it with
// everything inside. Don't copy one, as both copies would delete the same path.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string of its
        // own.
        std::string t = (fs::temp_directory_path() / "aq-signin-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A file that can't be opened gives an empty string, so in Verifies a missing public key fails the
// length check.
std::string ReadLine(const fs::path& f) {
    std::ifstream in(f);
    std::string l;
    std::getline(in, l);
    return l;
}

// Checks an assertion as the save server does: the public key file, the signed text.
bool Verifies(const fs::path& keys, const std::string& service, const std::string& id, const std::string& a) {
    // An assertion is the signing time in seconds, a dot, then the signature; the first dot splits
    // them.
    const size_t dot = a.find('.');
    if (dot == std::string::npos) return false;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sig[crypto_sign_BYTES];
    const std::string pkHex = ReadLine(keys / (service + ".public"));
    size_t len = 0;
    // Shorter but valid hex decodes without an error and leaves the rest of pk unset, hence the
    // separate check on len. The signature below is checked in the same way.
    if (sodium_hex2bin(pk, sizeof pk, pkHex.data(), pkHex.size(), nullptr, &len, nullptr) != 0 ||
        len != sizeof pk)
        return false;
    const std::string b64 = a.substr(dot + 1);
    if (sodium_base642bin(sig, sizeof sig, b64.data(), b64.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        len != sizeof sig)
        return false;
    // The time before the dot is inside the signed text, so changing a digit of it breaks the
    // signature just as another service or id does.
    const std::string msg = "aquarium-identity-v1\n" + service + "\n" + id + "\n" + a.substr(0, dot);
    return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(),
                                       pk) == 0;
}

TEST(IdentityAssertion, IsSignedWithAKeyMadeOnFirstUseKeptPrivateAndReused) {
    // sodium_init returns 0 the first time, 1 if the library is already set up and -1 on failure,
    // so either of the first two will do.
    ASSERT_GE(sodium_init(), 0);
    TempDir d;
    const fs::path keys = d.path / "keys";
    const std::string a = SignIdentity(keys, "gp", "player-1", 1700000000);
    ASSERT_EQ(a.rfind("1700000000.", 0), 0u) << a;
    EXPECT_TRUE(Verifies(keys, "gp", "player-1", a));
    EXPECT_FALSE(Verifies(keys, "gp", "player-2", a)) << "the id is part of what is signed";
    EXPECT_FALSE(Verifies(keys, "fb", "player-1", a)) << "so is the service";
    // The mask keeps the group and other bits alone; one of them set makes the result differ from
    // none.
    EXPECT_EQ(fs::status(keys / "gp.secret").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    // Keys are stored as hex, two digits a byte: a 64-byte secret key takes 128 characters and a
    // 32-byte public key 64.
    EXPECT_EQ(ReadLine(keys / "gp.secret").size(), 128u);
    EXPECT_EQ(ReadLine(keys / "gp.public").size(), 64u);

    const std::string secret = ReadLine(keys / "gp.secret");
    EXPECT_TRUE(Verifies(keys, "gp", "player-1", SignIdentity(keys, "gp", "player-1", 1700000100)));
    EXPECT_EQ(ReadLine(keys / "gp.secret"), secret) << "the key pair is made once";

    // The temporary stream closes at the end of the statement, so the bad key is on disk before
    // SignIdentity looks for it.
    std::ofstream(keys / "fb.secret") << "not a key\n";
    std::string why;
    EXPECT_EQ(SignIdentity(keys, "fb", "x", 1), "");
    EXPECT_EQ(SignIdentity({}, "gp", "x", 1, &why), "");
    EXPECT_NE(why.find("no folder"), std::string::npos) << why;
}

TEST(SignInConfig, SettingsAreCheckedAndAFileIsReadLineByLine) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        {"gp.status", "Success", true}, {"gp.status", "NetworkError", true},
        {"gp.status", "Fine", false},   {"gp.id", "a b", false},
        {"gp.id", "", false},           {"fb.id", "fb-7", true},
        {"fb.login", "success", true},  {"fb.login", "maybe", false},
        {"fb.init", "false", true},     {"callbacks", "immediate", true},
        {"callbacks", "later", false},  {"gp.colour", "red", false},
    };
    // Each case starts from a new config, so no earlier setting affects it. A reason must be given
    // exactly when the setting is refused.
    for (const Case& c : cases) {
        SignInConfig cfg;
        std::string why;
        EXPECT_EQ(cfg.Set(c.key, c.value, &why), c.ok) << c.key << " = " << c.value;
        EXPECT_EQ(why.empty(), c.ok) << why;
    }

    TempDir d;
    SignInConfig cfg;
    EXPECT_TRUE(cfg.ReadFile(d.path / "absent.conf", nullptr)) << "no file configures nothing";
    // Covers a comment line, a blank line and spaces around the equals sign, which must not end up
    // in the value.
    std::ofstream(d.path / "a.conf") << "# a device with an account\n\ngp.status = Success\ngp.id = g-42\n";
    ASSERT_TRUE(cfg.ReadFile(d.path / "a.conf", nullptr));
    EXPECT_EQ(cfg.gpStatus, SignInStatus::Success);
    EXPECT_EQ(cfg.gpId, "g-42");
    // The second line has no equals sign, so the message must point to b.conf:2.
    std::ofstream(d.path / "b.conf") << "gp.status = Success\nfb.login\n";
    std::string why;
    EXPECT_FALSE(cfg.ReadFile(d.path / "b.conf", &why));
    EXPECT_NE(why.find("b.conf:2"), std::string::npos) << why;
}

// The save server takes an assertion once, so signing again at once (linking a second
// account, or a second game starting) must give other bytes, still within the valid window.
TEST(IdentityAssertion, SigningAgainAtOnceGivesANewAssertion) {
    Engine engine;
    TempDir d;
    SignInConfig cfg;
    cfg.immediate = true;
    cfg.gpStatus = SignInStatus::Success;
    cfg.gpId = "g-again";
    cfg.keysDir = d.path / "keys";
    // Configure comes before Activate and Authenticate. With immediate set, the callback runs
    // inside Authenticate, so signedIn holds without an engine step.
    SignInServices::Configure(cfg);
    PlayGamesService::Activate();
    PlayGamesService::Authenticate(0, [](SignInStatus) {});
    ASSERT_TRUE(PlayGamesService::signedIn());
    std::set<std::string> seen;
    const long long now = static_cast<long long>(std::time(nullptr));
    // Ed25519 signatures are deterministic, so the same second would give the same bytes. Twenty
    // different seconds no later than now + 1 must reach back to at least now - 18, well inside
    // the 240 allowed.
    for (int i = 0; i < 20; ++i) {
        const std::string a = PlayGamesService::IdentityAssertion();
        EXPECT_TRUE(Verifies(cfg.keysDir, "gp", "g-again", a)) << a;
        EXPECT_TRUE(seen.insert(a).second) << "signed twice: " << a;
        const long long t = std::stoll(a.substr(0, a.find('.')));
        EXPECT_LE(t, now + 1);
        EXPECT_GE(t, now - 240);
    }
    PlayGamesService::SignOut();
}

// Seconds other games on the machine took a moment ago, below the newest, stay taken: a range
// walked down from the newest second once gave them out again after the clock moved on.
TEST(IdentityAssertion, ASecondAnotherGameTookIsNotSignedAgain) {
    Engine engine;
    TempDir d;
    SignInConfig cfg;
    cfg.immediate = true;
    cfg.gpStatus = SignInStatus::Success;
    cfg.gpId = "g-shared";
    cfg.keysDir = d.path / "keys";
    // An ofstream doesn't create folders, and the record must be in place before the first
    // signing.
    std::filesystem::create_directories(cfg.keysDir);
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::set<long long> takenElsewhere{now - 1, now - 3};
    {
        // One decimal second per line. The enclosing block closes the file, so its lines are
        // written out before anything is signed.
        std::ofstream f(cfg.keysDir / "gp.signed");
        for (long long t : takenElsewhere) f << t << "\n";
    }
    SignInServices::Configure(cfg);
    PlayGamesService::Activate();
    PlayGamesService::Authenticate(0, [](SignInStatus) {});
    ASSERT_TRUE(PlayGamesService::signedIn());
    std::set<long long> signedAt;
    // Going down from now, the free seconds are now, now - 2, now - 4 and now - 5, so four
    // signings are enough to pass both taken ones.
    for (int i = 0; i < 4; ++i) {
        const std::string a = PlayGamesService::IdentityAssertion();
        const long long t = std::stoll(a.substr(0, a.find('.')));
        EXPECT_EQ(takenElsewhere.count(t), 0u) << t - now;
        EXPECT_TRUE(signedAt.insert(t).second) << "signed twice: " << t - now;
    }
    PlayGamesService::SignOut();
}

TEST(SignInServices, CallbacksComeAtTheNextFrameUnlessImmediate) {
    Engine engine;
    // Deferred, the count goes from 0 to 1 at the step; immediate, it is 1 at once and the step
    // must not deliver it again.
    for (bool immediate : {false, true}) {
        SignInConfig cfg;
        cfg.immediate = immediate;
        cfg.gpStatus = SignInStatus::Success;
        SignInServices::Configure(cfg);
        int calls = 0;
        PlayGamesService::Activate();
        PlayGamesService::Authenticate(0, [&](SignInStatus) { ++calls; });
        EXPECT_EQ(calls, immediate ? 1 : 0);
        engine.Step(0.01f);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(PlayGamesService::signedIn());
    }
}

TEST(ProfilePicture, ItsSizeIsReadFromThePngHeaderAndAnythingElseIsNoPicture) {
    TempDir d;
    // Only the start of a PNG: signature, then the IHDR chunk with width and height as big-endian
    // 32-bit numbers. Width bytes 0, 0, 1, 44 give 1 * 256 + 44 = 300.
    const unsigned char png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                   'I',  'H', 'D', 'R', 0,    0,    1,    44,   0, 0, 0, 199};
    std::ofstream(d.path / "p.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    // The name ends in .png but the content doesn't match, so the extension alone must not be
    // enough.
    std::ofstream(d.path / "text.png") << "not a picture at all";
    std::optional<ProfileImage> p = ReadPngSize(d.path / "p.png");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 300);
    EXPECT_EQ(p->height, 199);
    EXPECT_FALSE(ReadPngSize(d.path / "text.png"));
    EXPECT_FALSE(ReadPngSize(d.path / "absent.png"));
}

} // namespace
} // namespace aq::test

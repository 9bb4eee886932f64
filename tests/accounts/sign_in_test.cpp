// The start-up sign-in and the menu, in the game's own scenes, with the desktop's sign-in
// services configured as each case needs.
#include "../support/loopback_server.h"
#include "../support/step_until.h"
#include "accounts/authent.h"
#include "accounts/main_menu.h"
#include "content/catalogue.h"
#include "content/game_scenes.h"
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sign_in_services.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace aq::test {
namespace {

namespace fs = std::filesystem;

// A PNG header of the given size: all the services read of a picture.
void WritePng(const fs::path& file, uint32_t w, uint32_t h) {
    // The initialiser covers the first 16 bytes and leaves the other eight zero, ready for the
    // width at offset 16 and the height at offset 20.
    unsigned char b[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 4; ++i) {
        // Both sizes go in with the highest byte first: a height of 300 is 256 + 44, so its four
        // bytes become 0, 0, 1, 44.
        b[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        b[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the sign-in reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b), sizeof b);
}

// The sign-in state lives in static members of Authent, SaveLoadManager and the services, so it
// outlasts any one engine. Tests that play several cases through the scenes therefore call NewRun
// for each, while tests that call Authent directly reset just the values they check.
class SignInTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.02f;

    SignInTest() : dir(MakeDir()) { NewRun(); }
    // A new run of the app on the same device: a fresh engine, every run-wide value reset.
    void NewRun() {
        // The old engine has to be gone before the next is built; the assignment alone would
        // construct the new one while the old one still lived.
        e.reset();
        e = std::make_unique<Engine>(Config(dir));
        ResetRunState();
        // Signed-in start-ups log in; nobody answers there, which the start-up load survives.
        SaveLoadManager::serverAddress = LoopbackServer::DeadUrl();
        // This also runs from the constructor, where a fatal assertion cannot be used, so a failed
        // load is recorded with EXPECT and the set-up goes on.
        CatalogueResult cat = LoadCatalogue(fs::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json");
        EXPECT_TRUE(cat.ok) << cat.error;
        GameScenesConfig scenes;
        scenes.catalogue = cat.catalogue;
        RegisterGameScenes(*e, scenes);
        Log::Clear();
    }
    // The address is static and would carry over into the next test of this process. The
    // error_code form of remove_all keeps a failed removal from throwing out of a destructor.
    ~SignInTest() override {
        SaveLoadManager::serverAddress.clear();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static fs::path MakeDir() {
        // mkdtemp replaces the trailing X characters in place, so it needs this writable string,
        // and each fixture gets a folder of its own.
        std::string t = (fs::temp_directory_path() / "aq-accounts-XXXXXX").string();
        return fs::path(::mkdtemp(t.data()));
    }
    static EngineConfig Config(const fs::path& d) {
        EngineConfig c;
        c.dataDir = d;
        c.httpTimeout = 1.f;
        return c;
    }

    // A test starts from these settings and overrides just the fields its case needs. The keys
    // folder lies inside dir, so it is deleted with it.
    SignInConfig Services() const {
        SignInConfig c;
        c.keysDir = dir / "keys";
        return c;
    }
    // The app opens the menu scene; frames run until the loader is ready and a little beyond.
    void StartApp(const SignInConfig& c) {
        // The services are configured before the scene opens, because the menu's start-up sign-in
        // already uses them.
        SignInServices::Configure(c);
        e->LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
        // The loader pointer is tested before its flag because it can still be null in the first
        // frames. A timeout ends only this helper; the calling test carries on to its own checks.
        ASSERT_TRUE(StepUntil(
            *e, [] { return SceneLoader::_single && SceneLoader::_single->ready; }, kFrame));
        Frames(10);
    }
    // One frame is 0.02 s of game time, so 10 frames make 0.2 s and 60 make 1.2 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step(kFrame);
    }
    bool InGame() const { return e->GetSceneByBuildIndex(kGameSceneIndex) != nullptr; }
    bool InMenu() const { return e->GetSceneByBuildIndex(kMenuSceneIndex) != nullptr; }
    // Until the game scene's start-up load has opened its location.
    bool EnterGame() {
        // This presses nothing: the caller must already have set the entry in motion, by a button
        // or a silent sign-in. The manager is looked up again on every frame, as it may not exist
        // until the game scene is open. The result is false if the load is never seen to finish.
        return StepUntil(
            *e,
            [&] {
                SaveLoadManager* s = e->FindObjectOfType<SaveLoadManager>();
                return s && s->loadsDone >= 1;
            },
            kFrame);
    }
    // A name that finds no object counts as inactive, so a negative check also passes once the
    // scene holding the object has gone.
    bool Active(const char* name) const {
        SceneObject* o = e->FindObject(name);
        return o && o->activeInHierarchy();
    }
    // A missing object or one without a Button fails with its name. The failure returns from this
    // helper only, not from the test.
    void Press(const char* name) {
        SceneObject* o = e->FindObject(name);
        ASSERT_TRUE(o && o->GetComponent<Button>()) << name;
        o->GetComponent<Button>()->Press();
    }
    static void ExpectNoIds() {
        EXPECT_EQ(SaveLoadManager::idPlayerGP, "NotSet");
        EXPECT_EQ(SaveLoadManager::idPlayerFB, "NotSet");
        EXPECT_EQ(SaveLoadManager::idPlayerGC, "NotSet");
    }

    // The folder is declared before the engine because the constructor needs the path to build it.
    // Members are destroyed in reverse, so the engine goes first.
    fs::path dir;
    std::unique_ptr<Engine> e;
};

TEST_F(SignInTest, AFirstStartWithNoAccountShowsTheMenuAndWaitsForTheGuestButton) {
    SignInConfig c = Services();
    c.gpStatus = SignInStatus::UiSignInRequired;
    StartApp(c);

    EXPECT_EQ(Authent::registry, RegistryTipe::Guest);
    EXPECT_EQ(Authent::nameUser, "Guest");
    EXPECT_FALSE(Authent::avatar);
    EXPECT_EQ(Authent::log, "Unable to sign in to Google Play Games Services\nUiSignInRequired");
    EXPECT_TRUE(Log::Contains("Unable to sign in to Google Play Games Services"));
    // The menu: the buttons of this build, no cover; the Game Center one is listed for
    // another platform only and stays hidden.
    for (const char* b : {"ButtonGuest", "ButtonGooglePlay", "ButtonFacebook"}) EXPECT_TRUE(Active(b)) << b;
    EXPECT_FALSE(Active("ButtonGameCenter"));
    EXPECT_FALSE(Active("MenuLoadScreen"));
    EXPECT_EQ(FacebookService::activations(), 1)
        << "the social library initialised and was told of the start";
    // These 1.2 s of game time give an unwanted entry the chance to show itself.
    Frames(60);
    EXPECT_FALSE(InGame()) << "nothing enters the game before a button";
    ExpectNoIds();

    Press("ButtonGuest");
    ASSERT_TRUE(EnterGame());
    EXPECT_FALSE(InMenu());
    EXPECT_EQ(Authent::registry, RegistryTipe::Guest);
    ExpectNoIds();
}

// With `immediate`, the status arrives inside the sign-in call, before the start-up sign-in
// has shown the menu or the loader is ready.
TEST_F(SignInTest, ASilentSignInEntersTheGameByItselfEvenWhenItsAnswerComesAtOnce) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "callback inside the call" : "callback at the next frame");
        // The previous case ended inside the game as a Google player, so this one needs a fresh
        // engine and cleared state.
        NewRun();
        SignInConfig c = Services();
        c.gpStatus = SignInStatus::Success;
        c.gpId = "g-17";
        c.gpName = "Rita";
        c.gpPicture = dir / "face.png";
        c.immediate = immediate;
        WritePng(c.gpPicture, 256, 300);
        // StartApp is not used here, as it steps on through the menu, while this case leaves the
        // menu without input and EnterGame does all the stepping.
        SignInServices::Configure(c);
        e->LoadScene(kMenuSceneIndex, LoadSceneMode::Single);

        ASSERT_TRUE(EnterGame()) << "no button was pressed";
        EXPECT_FALSE(InMenu());
        EXPECT_EQ(Authent::registry, RegistryTipe::Google);
        EXPECT_EQ(Authent::nameUser, "Rita");
        ASSERT_TRUE(Authent::avatar);
        // The picture is 256 by 300, so the avatar's size is a fixed 200 by 200 and does not
        // follow the source.
        EXPECT_EQ(Authent::avatar->width, 200);
        EXPECT_EQ(Authent::avatar->height, 200);
        EXPECT_EQ(Authent::avatar->pivotX, 1.f);
        EXPECT_EQ(Authent::avatar->pivotY, 1.f);
        EXPECT_EQ(SaveLoadManager::idPlayerGP, "g-17");
        EXPECT_FALSE(SaveLoadManager::assertionGP.empty()) << "the sign-in hands over its proof";
        EXPECT_EQ(Log::Count("Logged in to Google Play Games Services"), 1);
        EXPECT_EQ(Authent::log, "");
        EXPECT_FALSE(Active("MenuLoadScreen"));
    }
}

TEST_F(SignInTest, AProfilePictureTooSmallOrAbsentGivesNoAvatar) {
    struct Case {
        const char* what;
        int w, h; // 0: no file written
        bool avatar;
    } cases[] = {
        {"no picture", -1, -1, false}, {"missing file", 0, 0, false}, {"narrow", 199, 400, false},
        {"low", 400, 199, false},      {"exact", 200, 200, true},     {"large", 640, 480, true},
    };
    // Both sides must reach 200: 199 by 400 and 400 by 199 give no avatar, while exactly 200 by
    // 200 does.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SignInConfig c = Services();
        c.gpStatus = SignInStatus::Success;
        // The answer arrives inside the sign-in call, so the results can be checked straight after
        // it without stepping a frame.
        c.immediate = true;
        // A width of -1 leaves the picture path unset, 0 names a file that is never written, and a
        // positive width writes the header at that path.
        if (k.w >= 0) c.gpPicture = dir / (std::string(k.what) + ".png");
        if (k.w > 0) WritePng(c.gpPicture, static_cast<uint32_t>(k.w), static_cast<uint32_t>(k.h));
        SignInServices::Configure(c);
        // Cleared so that an avatar left by an earlier case cannot pass for this one's.
        Authent::avatar = nullptr;
        Authent::SighInGooglePlay(nullptr, nullptr, true);
        EXPECT_EQ(static_cast<bool>(Authent::avatar), k.avatar);
        EXPECT_EQ(Authent::registry, RegistryTipe::Google) << "the sign-in itself succeeds";
        EXPECT_EQ(Authent::nameUser, c.gpName);
    }
}

TEST_F(SignInTest, TheFacebookButtonEntersOnlyWhenTheLoginSucceeds) {
    struct Case {
        const char* what;
        bool init, login;
    } cases[] = {
        {"cancelled", true, false}, {"library not initialised", false, true}, {"logged in", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        NewRun();
        SignInConfig c = Services();
        c.fbInit = k.init;
        c.fbLogin = k.login;
        c.fbId = "fb-9";
        StartApp(c);
        // Checked before the button is pressed, so the message must come from the initialisation
        // at start-up.
        if (!k.init) {
            EXPECT_TRUE(Log::Contains("Failed to Initialize the Facebook SDK"));
        }

        Press("ButtonFacebook");
        Frames(30);
        EXPECT_EQ(FacebookService::lastPermissions(), (std::vector<std::string>{"public_profile", "email"}));
        if (k.init && k.login) {
            EXPECT_TRUE(InGame());
            EXPECT_EQ(Authent::registry, RegistryTipe::Facebook);
            EXPECT_EQ(SaveLoadManager::idPlayerFB, "fb-9");
            EXPECT_FALSE(SaveLoadManager::assertionFB.empty());
            EXPECT_TRUE(Log::Contains("fb-9"));
            EXPECT_EQ(Authent::nameUser, "Guest") << "a Facebook sign-in keeps the name";
        } else {
            // Both failing cases end with this message, the one whose library never initialised
            // included.
            EXPECT_TRUE(Log::Contains("User cancelled login"));
            EXPECT_FALSE(InGame());
            EXPECT_EQ(Authent::registry, RegistryTipe::Guest);
            ExpectNoIds();
        }
    }
}

// The settings window links a second account with `rewrite` false: the id is kept, the kind
// only replaces a guest.
TEST_F(SignInTest, ASignInWithoutRewriteTakesOverOnlyFromAGuest) {
    struct Case {
        RegistryTipe before;
        bool google; // else Facebook
        RegistryTipe after;
    } cases[] = {
        {RegistryTipe::Guest, false, RegistryTipe::Facebook},
        {RegistryTipe::Google, false, RegistryTipe::Google},
        {RegistryTipe::Facebook, true, RegistryTipe::Facebook},
        {RegistryTipe::Guest, true, RegistryTipe::Google},
    };
    for (const Case& k : cases) {
        SignInConfig c = Services();
        c.immediate = true;
        c.gpStatus = SignInStatus::Success;
        c.gpName = "Rita";
        c.fbInit = c.fbLogin = true;
        SignInServices::Configure(c);
        // No menu scene is opened in this test, so the library has to be initialised by hand
        // before the login.
        FacebookService::Init(nullptr, nullptr);
        Authent::registry = k.before;
        Authent::nameUser = "Before";
        // Both ids are reset so that the check below proves this case's own sign-in wrote one.
        SaveLoadManager::idPlayerGP = SaveLoadManager::idPlayerFB = "NotSet";
        int ended = 0;
        if (k.google)
            Authent::SighInGooglePlay([&] { ++ended; }, nullptr, false);
        else
            Authent::SighInFacebook([&] { ++ended; }, nullptr, false);
        EXPECT_EQ(Authent::registry, k.after);
        // The first callback runs exactly once even when the kind stays the same, as for Facebook
        // after Google.
        EXPECT_EQ(ended, 1);
        EXPECT_NE(k.google ? SaveLoadManager::idPlayerGP : SaveLoadManager::idPlayerFB, "NotSet");
        // The name changes only when Google replaces a guest. Google after Facebook stores its id
        // but leaves "Before", and so do both Facebook cases.
        EXPECT_EQ(Authent::nameUser, k.google && k.after == RegistryTipe::Google ? "Rita" : "Before");
    }
}

TEST_F(SignInTest, BackInTheMenuAfterSignOutNoSignInStartsAndTheSocialLibraryIsNotStartedTwice) {
    for (bool fbInit : {true, false}) {
        SCOPED_TRACE(fbInit ? "social library initialised" : "social library failed");
        NewRun();
        SignInConfig c = Services();
        // The account stays available for the whole case, so a silent sign-in on the return to the
        // menu would succeed and be noticed.
        c.gpStatus = SignInStatus::Success;
        c.fbInit = fbInit;
        SignInServices::Configure(c);
        e->LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
        ASSERT_TRUE(EnterGame());

        // As the settings window signs out.
        Authent::SighOutGooglePlay();
        Authent::registry = RegistryTipe::Guest;
        SceneLoader::_single->Menu();
        ASSERT_TRUE(StepUntil(
            *e, [&] { return InMenu() && !InGame(); }, kFrame));
        Frames(30);

        ExpectNoIds();
        EXPECT_EQ(Authent::registry, RegistryTipe::Guest);
        EXPECT_FALSE(InGame());
        EXPECT_EQ(Log::Count("Logged in to Google Play Games Services"), 1) << "no second silent sign-in";
        EXPECT_FALSE(PlayGamesService::signedIn());
        // This is checked in the failing case too, where the failure message itself contains the
        // word "Initialize". Count therefore must not match a text anywhere within a line.
        EXPECT_EQ(Log::Count("Initialize"), 0) << "no second initialisation of a library that is up";
        // A library that failed is tried again on the second visit to the menu, giving two
        // messages; one that initialised gives none.
        EXPECT_EQ(Log::Count("Failed to Initialize the Facebook SDK"), fbInit ? 0 : 2);
        EXPECT_TRUE(Active("ButtonGuest"));
        EXPECT_FALSE(Active("MenuLoadScreen"));
    }
}

TEST_F(SignInTest, GameCenterOnlyWritesItsLogLine) {
    StartApp(Services());
    // The start-up has already logged lines, so the new ones are found by their offset from this
    // count.
    const size_t lines = Log::lines().size();
    MainMenu* menu = e->FindObjectOfType<MainMenu>();
    ASSERT_NE(menu, nullptr);
    menu->LoadGameCenter(true);
    Authent::SighInGameCenter();
    Frames(10);
    // Fatal, because the two checks that follow index the lines it guarantees.
    ASSERT_EQ(Log::lines().size(), lines + 2);
    EXPECT_EQ(Log::lines()[lines].text, "GameCenter not work");
    EXPECT_EQ(Log::lines()[lines + 1].text, "SighInGameCenter");
    EXPECT_EQ(Authent::registry, RegistryTipe::Guest);
    EXPECT_FALSE(InGame());
}

} // namespace
} // namespace aq::test

// The settings window in the game's own scenes (a fresh engine, a temporary data folder and a
// loopback save server), opened from its button as a player would.
#include "../persistence/flow_fixture.h"
#include "accounts/authent.h"
#include "accounts/setting_window.h"
#include "content/settings_scene.h"
#include "platform/audio.h"
#include "platform/localization.h"
#include "platform/quality.h"
#include "platform/sign_in_services.h"
#include "platform/ui.h"

namespace aq::test {
namespace {

// Reads the mixer's exposed "Vol" level. The start value matches no level that these tests expect,
// so if the read fails and leaves v alone, the caller's comparison fails as well as the
// expectation here.
float Vol(AudioMixer& m) {
    float v = 12345.f;
    EXPECT_TRUE(m.GetFloat("Vol", v));
    return v;
}

// The desktop's sign-in services, answering at once; they record what the game asked of them.
SignInConfig Services() {
    SignInConfig c;
    c.immediate = true;
    return c;
}
// Language and sign-in services are set through static calls and outlive a test's engine, so the
// constructor puts them into a known state before each test. Tests may then switch language or
// reconfigure the services midway without undoing it themselves.
class SettingsTest : public FlowTest {
protected:
    SettingsTest() {
        Localization::SetLanguage(Language::English);
        SignInServices::Configure(Services());
    }
    // Tests here may end in Russian, for example the one that picks entry 2 of the language list,
    // so English is put back for whatever runs next in the same process.
    ~SettingsTest() override { Localization::SetLanguage(Language::English); }
    // The game as a player enters it, through the menu as a guest.
    void EnterThroughTheMenu() {
        // Loads the menu alone, then waits for its guest button to exist before pressing it. A
        // failed ASSERT returns from this helper only: the failure is recorded, but the calling
        // test goes on.
        engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
        ASSERT_TRUE(StepUntil(
            engine, [&] { return engine.FindObject("ButtonGuest") != nullptr; }, kFrame));
        engine.FindObject("ButtonGuest")->GetComponent<Button>()->Press();
        ASSERT_TRUE(StepUntil(
            engine, [&] { return Loads() >= 1; }, kFrame));
    }
    // Presses the settings button; the window is open from the next frame.
    SettingWindow* Open() {
        SceneObject* b = engine.FindObject("ButtonSettings");
        // ASSERT_TRUE needs a function returning void, so a missing button is reported by EXPECT
        // and handed on as null. Callers therefore assert on the result before they use the
        // window.
        EXPECT_TRUE(b);
        if (!b) return nullptr;
        b->GetComponent<Button>()->Press();
        engine.Step(kFrame);
        // When several windows exist, the last one listed is returned; with none, null.
        auto windows = engine.FindObjectsOfType<SettingWindow>();
        return windows.empty() ? nullptr : windows.back();
    }
    void SignOutAs(RegistryTipe kind, const std::string& gp, const std::string& fb,
                   const std::vector<std::string>& calls);
    // Searches below the window's own transform rather than by name through the whole engine, so a
    // button of the same name elsewhere is not picked. Returns null if the window has no such
    // child.
    Button* ButtonOf(SettingWindow& w, const char* name) {
        Transform* t = FindDeep(w.transform(), name);
        return t ? t->gameObject().GetComponent<Button>() : nullptr;
    }
};

TEST_F(SettingsTest, AFirstRunAppliesTheDefaultsAndTheFirstWindowRemovesItself) {
    // Starts from an empty store, so the values checked below can only have been written by the
    // run itself.
    Settings::DeleteAll();
    EnterThroughTheMenu();
    // The game scene's window applied the settings and went; nothing of it is left.
    EXPECT_TRUE(SettingWindow::load);
    EXPECT_TRUE(engine.FindObjectsOfType<SettingWindow>().empty());
    // The fallback of -1 is no valid setting, so reading 0, 5 or 1 proves that the key was really
    // stored and not just defaulted on reading.
    EXPECT_EQ(Settings::GetInt("Lang", -1), 0);
    EXPECT_EQ(Settings::GetInt("Qual", -1), 5);
    EXPECT_EQ(Settings::GetInt("Notif", -1), 1);
    for (const char* k : {"AudioVol", "AudioInterVol", "AudioMusicVol"})
        EXPECT_EQ(Settings::GetFloat(k, -1.f), 100.f);
    for (AudioMixer* m : {&Audio::Sound(), &Audio::Interface(), &Audio::Music()}) EXPECT_EQ(Vol(*m), 20.f);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
    EXPECT_TRUE(Log::Contains("SetQuality Fantastic"));
    EXPECT_TRUE(Log::Contains("SetLanguage: English"));

    // A window opened later stays, and shows what was stored.
    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    // The first window removed itself, so this one gets a further frame in which it could do the
    // same. Looking it up again in the engine shows that it stayed.
    engine.Step(kFrame);
    ASSERT_TRUE(engine.FindObjectOfType<SettingWindow>());
    for (const Ref<Slider>& s : {w->sliderAudio, w->sliderAudioInter, w->sliderAudioMusic})
        EXPECT_EQ(s->value(), 100.f);
    EXPECT_TRUE(w->toggleNotif->isOn());
    EXPECT_EQ(w->dropdownLang->value(), 0);
    EXPECT_EQ(w->dropdownLang->options.size(), 4u);
    EXPECT_EQ(w->selectionQual->options,
              (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    // The quality level is a zero-based index into the six names above: the stored 5 selects
    // "Fantastic", and a stored 1 would select "Fast".
    EXPECT_EQ(w->selectionQual->currentText(), "Fantastic");
}

// Only a change of the toggle stores "Notif": a toggle that already shows the stored state
// (absent reads as on) writes nothing.
TEST_F(SettingsTest, AToggleThatAlreadyShowsTheSettingStoresNothing) {
    Settings::DeleteAll();
    Scene& s = engine.CreateScene("Window");
    engine.BuildInScene(s, [] {
        SceneObject* o = SceneObject::Create("Settings");
        // The object stays inactive while its component is added and the toggle is wired up.
        // Activating it last means the window starts with toggleNotif already in place.
        o->SetActive(false);
        SettingWindow* w = o->AddComponent<SettingWindow>();
        w->toggleNotif = SceneObject::Create("ToggleNotif")->AddComponent<Toggle>();
        // Turns the toggle on without raising its change event, so this line cannot itself cause
        // the write that the test rules out.
        w->toggleNotif->SetIsOnWithoutNotify(true);
        o->SetActive(true);
    });
    engine.Step(kFrame);
    // Guards the check below: without it, a missing "Notif" could simply mean that the window
    // never ran.
    EXPECT_TRUE(SettingWindow::load) << "the window ran its first frame";
    EXPECT_FALSE(Settings::HasKey("Notif"));
}

TEST_F(SettingsTest, AnOpenDialogsDimCoversTheSettingsButton) {
    ASSERT_TRUE(StartGame(RegistryTipe::Guest));
    // Gives a widget's centre on the screen. The clicks here go to a position, not to a button's
    // Press(), because only a positional click can be stopped by something lying on top.
    auto centre = [&](const char* name) {
        return engine.FindObject(name)->GetComponent<RectTransform>()->screenRect().center();
    };
    // Taken before the dialog opens and used for both clicks, so the same point is tried while
    // covered and again when uncovered.
    const Vector2 settings = centre("ButtonSettings");
    ASSERT_TRUE(EventSystem::Click(centre("ButtonMap")));
    ASSERT_NE(engine.FindObject("MapPref(Clone)"), nullptr);
    EXPECT_FALSE(EventSystem::Click(settings));
    // A window appears only on the frame after a press, so the engine must step before its absence
    // means anything.
    engine.Step(kFrame);
    EXPECT_TRUE(engine.FindObjectsOfType<SettingWindow>().empty());

    // The dialog is closed and a frame runs before the second click, which shows that the dim goes
    // away together with the dialog.
    engine.FindObject("MapPref(Clone)")->GetComponent<Popup>()->Close();
    engine.Step(kFrame);
    EXPECT_TRUE(EventSystem::Click(settings));
    engine.Step(kFrame);
    EXPECT_EQ(engine.FindObjectsOfType<SettingWindow>().size(), 1u);
}

TEST_F(SettingsTest, StoredSettingsComeBackAndAStoredLanguageOutsideTheListFallsBackToTheFirst) {
    Settings::SetFloat("AudioVol", 0.f);
    Settings::SetFloat("AudioMusicVol", 50.f);
    // The language list has four entries, 0 to 3, so 9 is out of range. The checks below expect
    // the store itself to be corrected to 0, not just English to be shown.
    Settings::SetInt("Lang", 9);
    Settings::SetInt("Qual", 1);
    Settings::SetInt("Notif", 0);
    EnterThroughTheMenu();
    // A stored 0 % silences its mixer even where the slider already showed 0.
    EXPECT_EQ(Vol(Audio::Sound()), -100.f);
    EXPECT_EQ(Vol(Audio::Music()), 0.f);
    EXPECT_EQ(Settings::GetInt("Lang", -1), 0);
    EXPECT_EQ(Localization::currentLanguage(), Language::English);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(Settings::GetInt("Notif", -1), 0);
    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->sliderAudio->value(), 0.f);
    EXPECT_FALSE(w->toggleNotif->isOn());
    EXPECT_EQ(w->selectionQual->currentText(), "Fast");
}

TEST_F(SettingsTest, EachVolumeMapsItsPercentOntoItsMixerAndLogsIt) {
    EnterThroughTheMenu();
    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    // Ties each setter to its storage key, its log wording and its mixer, so the loops below run
    // the same cases on three volumes and catch one that writes to another's key or mixer.
    struct Setter {
        void (SettingWindow::*set)(float);
        const char* key;
        const char* words;
        AudioMixer& mixer;
    } setters[] = {{&SettingWindow::SetAudio, "AudioVol", "SetAudio", Audio::Sound()},
                   {&SettingWindow::SetAudioInter, "AudioInterVol", "SetAudioInter", Audio::Interface()},
                   {&SettingWindow::SetAudioMusic, "AudioMusicVol", "SetAudioMusic", Audio::Music()}};
    // The level follows percent * 0.4 - 20: 100 gives 20, 50 gives 0 and 1 gives -19.6. Zero
    // leaves the line: instead of -20 it drops to -100, and the log says "null" in place of a
    // level.
    struct Case {
        float percent, level;
        const char* shown;
    } cases[] = {{100.f, 20.f, "100 => 20"},
                 {50.f, 0.f, "50 => 0"},
                 {1.f, -19.6f, "1 => -19.6"},
                 {0.f, -100.f, "0 => null"}};
    for (const Setter& s : setters)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.words) + " " + c.shown);
            // Clears the log for each case, so a line left by start-up or by an earlier case
            // cannot satisfy the check. The space after the setter's name also keeps "SetAudio"
            // from matching a "SetAudioInter" line.
            Log::Clear();
            (w->*s.set)(c.percent);
            EXPECT_FLOAT_EQ(Vol(s.mixer), c.level);
            // The store keeps the percent as given, not the mixer level worked out from it.
            EXPECT_EQ(Settings::GetFloat(s.key, -1.f), c.percent);
            EXPECT_TRUE(Log::Contains(std::string(s.words) + " " + c.shown));
        }
}

TEST_F(SettingsTest, CancelRestoresMixersLanguageQualityAndStoredValuesButNotTheControls) {
    EnterThroughTheMenu();
    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    // These changes take effect and are stored at once, with no confirming step, so cancel has to
    // undo both the live state and the store. The run starts from 100 %, language 0 and quality 5.
    w->sliderAudio->setValue(30.f);
    w->toggleNotif->setIsOn(false);
    w->dropdownLang->setValue(2);
    w->selectionQual->Previous();
    EXPECT_EQ(Localization::currentLanguage(), Language::Russian);
    EXPECT_EQ(Settings::GetInt("Qual", -1), 4);
    // 30 * 0.4 - 20 = -8, which shows that the slider had already moved the mixer before cancel.
    EXPECT_FLOAT_EQ(Vol(Audio::Sound()), -8.f);

    ButtonOf(*w, "ButtonCancel")->Press();
    EXPECT_EQ(Vol(Audio::Sound()), 20.f);
    EXPECT_EQ(Settings::GetFloat("AudioVol", -1.f), 100.f);
    EXPECT_EQ(Localization::currentLanguage(), Language::English);
    EXPECT_EQ(Settings::GetInt("Lang", -1), 0);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
    EXPECT_EQ(Settings::GetInt("Qual", -1), 5);
    EXPECT_EQ(w->sliderAudio->value(), 30.f);    // the control keeps the moved value
    EXPECT_EQ(Settings::GetInt("Notif", -1), 0); // not one of the values cancel goes back to
}

TEST_F(SettingsTest, SwitchingTheLanguageChangesTheShownTexts) {
    EnterThroughTheMenu();
    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    // The component is looked up once and read again after the switch, so the test also requires
    // the text to change in place and not in a rebuilt window.
    const Text* title = FindDeep(w->transform(), "Title")->gameObject().GetComponent<Text>();
    EXPECT_EQ(title->text, "Settings");
    w->dropdownLang->setValue(2);
    engine.Step(kFrame);
    EXPECT_EQ(title->text, "Настройки");
    // This button lies outside the settings window, so the switch must reach the rest of the
    // interface too.
    EXPECT_EQ(
        engine.FindObject("ButtonShop")->transform().Find("Text")->gameObject().GetComponent<Text>()->text,
        "Магазин");
    EXPECT_TRUE(Log::Contains("SetLanguage: Russian"));
    EXPECT_EQ(Settings::GetInt("Lang", -1), 2);
}

// The confirmation's "ButtonOk" as the player presses it.
void ConfirmClear(Engine& engine, SettingWindow& w) {
    Transform* clear = FindDeep(w.transform(), "ButtonClearData");
    ASSERT_TRUE(clear);
    clear->gameObject().GetComponent<Button>()->Press();
    // The confirmation is reached through the window's opener, which holds the popup now showing,
    // so its "ButtonOk" cannot be mixed up with one in another dialog.
    SceneObject* popup = w.opener->currentPopup.get();
    ASSERT_TRUE(popup);
    FindDeep(popup->transform(), "ButtonOk")->gameObject().GetComponent<Button>()->Press();
    engine.Step(0.01f);
}

TEST_F(SettingsTest, ClearingWithASuccessfulSaveReopensLocationZeroFromAFreshRecord) {
    // The save must be on disk before the game is entered, since entering is what loads it. 777
    // differs from the starting 100, so the reset shows.
    WriteSave(Progress(777));
    EnterThroughTheMenu();
    EXPECT_EQ(GameManager::money, 777);
    ASSERT_FALSE(slm()->managerG()->aquas.empty());
    // Moves away from location 0 first; otherwise the later check for 0 would hold even if
    // clearing never touched the location.
    slm()->managerG()->locN = 2;
    // Counted before clearing, so the wait below ends only on a new load and not on the one from
    // entering the game.
    const int loads = Loads();

    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    ConfirmClear(engine, *w);
    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() > loads; }, kFrame));
    EXPECT_TRUE(Log::Contains("CLEAR DATA!"));
    EXPECT_TRUE(Log::Contains("\nData Was Saved\nresult: Success, message: "));
    EXPECT_EQ(slm()->managerG()->locN, 0);
    EXPECT_EQ(slm()->sceneNow, kFirstLocationScene);
    EXPECT_EQ(GameManager::money, 100);
    EXPECT_TRUE(slm()->managerG()->aquas.empty());
    // Reads the file back from disk, so the stored record is checked apart from the game's state
    // in memory: the game shows 100 while the record holds no money at all.
    SLDataPtr saved = FromJson(SaveText());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->money.empty()); // the fresh record: starting balances come from the game
    // Holds both when the list is absent and when it is present but empty.
    EXPECT_FALSE(saved->dataList[0]->aquas && !saved->dataList[0]->aquas->empty());
}

TEST_F(SettingsTest, ClearingWhoseSaveFailsReloadsNothing) {
    WriteSave(Progress(777));
    EnterThroughTheMenu();
    const int loads = Loads();
    // A folder where the save file belongs: the write cannot replace it.
    fs::remove(savePath());
    // The child folder makes the target non-empty, so it can be neither overwritten by a file nor
    // removed by a plain delete.
    fs::create_directories(savePath() / "keep");

    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    ConfirmClear(engine, *w);
    // Nothing is expected to happen, so there is no condition to wait for; a full second of frames
    // gives a wrong reload time to appear.
    engine.Run(1.f, kFrame);
    EXPECT_EQ(Loads(), loads);
    EXPECT_GE(GameManager::money, 777) << "the progress is kept (the income tick may have paid meanwhile)";
    const auto& lines = Log::lines();
    bool found = false;
    for (const LogLine& l : lines)
        if (l.text.rfind("\nData Was Saved\nresult: Error", 0) == 0) {
            found = true;
            // 18 is the length of the expected ending: one newline and the 17 characters of "Error
            // saving data".
            EXPECT_EQ(l.text.substr(l.text.size() - 18), "\nError saving data");
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.level == LogLevel::Error && l.text.rfind("the progress could not be cleared", 0) == 0;
    }));
    InterfaceManager* im = InterfaceManager::_single.get();
    ASSERT_TRUE(im && !im->notification->launched.empty()) << "the player is told";
    EXPECT_TRUE(im->notification->launched.back().nonClosing);
}

// Signing out from the settings window, as a player of `kind` with these ids: the services
// the game asked, and the menu it lands in.
void SettingsTest::SignOutAs(RegistryTipe kind, const std::string& gp, const std::string& fb,
                             const std::vector<std::string>& calls) {
    EnterThroughTheMenu();
    SignInServices::Configure(Services()); // forgets the start-up's own calls
    // The game was entered as a guest; the kind and ids are replaced only now, just before the
    // window opens, so sign-out sees the player under test without a real login.
    SignInState::registry = kind;
    SaveLoadManager::idPlayerGP = gp;
    SaveLoadManager::idPlayerFB = fb;
    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    ButtonOf(*w, "ButtonSighOut")->Press();
    ASSERT_TRUE(StepUntil(
        engine, [&] { return engine.GetSceneByBuildIndex(kMenuSceneIndex) != nullptr; }, kFrame));
    // The menu scene already exists here; the extra frames let the change of scene finish before
    // the ids and the absence of the game scene are checked.
    engine.Run(0.2f, kFrame);
    // Compares the whole list, so an extra call, a missing one or a different order fails.
    EXPECT_EQ(SignInServices::Calls(), calls);
    EXPECT_EQ(SignInState::registry, RegistryTipe::Guest);
    EXPECT_EQ(engine.GetSceneByBuildIndex(kGameSceneIndex), nullptr);
    EXPECT_EQ(SaveLoadManager::idPlayerGP, "NotSet"); // the menu resets the ids
}

TEST_F(SettingsTest, AGuestSigningOutCallsNoServiceAndLandsInTheMenu) {
    SignOutAs(RegistryTipe::Guest, "NotSet", "NotSet", {});
}

TEST_F(SettingsTest, SigningOutCallsOnlyTheServicesInUseAndLandsInTheMenu) {
    // The kind is Google, but ids for both services are held, and both are signed out, Google
    // first.
    SignOutAs(RegistryTipe::Google, "gp-1", "fb-2", {"out:google", "out:facebook"});
}

// In the menu the last session's component has no game to save; the next session's one saves.
TEST_F(SettingsTest, AfterASignOutNothingIsSavedInTheMenuAndTheGameEnteredAgainHasOneSaver) {
    // Counts the log lines that begin with "SaveGameValues"; each comparison adds 0 or 1.
    auto saves = [] {
        int n = 0;
        for (const LogLine& l : Log::lines()) n += l.text.rfind("SaveGameValues", 0) == 0;
        return n;
    };
    SignOutAs(RegistryTipe::Guest, "NotSet", "NotSet", {});
    Log::Clear();
    engine.Run(65.f, 0.5f); // past an autosave
    // Quitting is tried as well as waiting: neither may save or log an error while the player is
    // in the menu.
    engine.Quit();
    for (const LogLine& l : Log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
    EXPECT_EQ(saves(), 0);

    // Presses the button of the menu that sign-out led to. EnterThroughTheMenu would load the menu
    // scene afresh and hide anything the last session left behind.
    engine.FindObject("ButtonGuest")->GetComponent<Button>()->Press();
    ASSERT_TRUE(StepUntil(
        engine, [&] { return engine.GetSceneByBuildIndex(kGameSceneIndex) != nullptr && Loads() >= 1; },
        kFrame));
    engine.Step(kFrame);
    EXPECT_EQ(engine.FindObjectsOfType<SaveLoadManager>().size(), 1u) << "two would both save the game";
    EXPECT_TRUE(engine.FindObjectsOfType<SettingWindow>().empty()) << "no settings window opens by itself";
    const Vector2 map = engine.FindObject("ButtonMap")->GetComponent<RectTransform>()->screenRect().center();
    // The topmost control at the button's centre must be the button itself, so no leftover window
    // or dim covers the new game.
    EXPECT_EQ(EventSystem::SelectableAt(map), engine.FindObject("ButtonMap")->GetComponent<Selectable>());
    Log::Clear();
    // Long enough for one autosave but not for two, so a second saver would show up as a count
    // above 1.
    engine.Run(61.f, 0.5f);
    EXPECT_EQ(saves(), 1) << "the game entered again is autosaved";
}

TEST_F(SettingsTest, LinkingASecondAccountKeepsTheKindStoresTheIdAndNotifies) {
    EnterThroughTheMenu();
    SignInState::registry = RegistryTipe::Google;
    SaveLoadManager::idPlayerGP = "gp-1";
    SettingWindow* w = Open();
    ASSERT_TRUE(w);
    InterfaceManager* im = InterfaceManager::_single.get();
    ASSERT_TRUE(im);

    SignInConfig linking = Services();
    linking.fbLogin = true;
    linking.fbId = "fb-9";
    // One configuration serves both outcomes: the Facebook login succeeds and the Google one is
    // cancelled.
    linking.gpStatus = SignInStatus::Canceled;
    // Configuring also forgets earlier calls, so the list compared at the end holds only the two
    // link attempts.
    SignInServices::Configure(linking);
    FacebookService::Init(nullptr, nullptr);
    Localization::SetLanguage(Language::Russian);
    ButtonOf(*w, "ButtonLinkFacebook")->Press();
    EXPECT_EQ(SignInState::registry, RegistryTipe::Google);
    EXPECT_EQ(SaveLoadManager::idPlayerFB, "fb-9");
    ASSERT_EQ(im->notification->launched.size(), 1u);
    EXPECT_EQ(im->notification->launched[0].title, "");
    EXPECT_EQ(im->notification->launched[0].message, "Аккаунт успешно привязан");
    EXPECT_FALSE(im->notification->launched[0].nonClosing);

    // Changing the language between the two attempts shows that each notice takes its words from
    // the language set when it is launched.
    Localization::SetLanguage(Language::English);
    ButtonOf(*w, "ButtonLinkGoogle")->Press();
    ASSERT_EQ(im->notification->launched.size(), 2u);
    EXPECT_EQ(im->notification->launched[1].title, "Error");
    EXPECT_EQ(im->notification->launched[1].message, "Could not link the account");
    // The cancelled attempt must leave the id already held as it was.
    EXPECT_EQ(SaveLoadManager::idPlayerGP, "gp-1");

    // Names without a linking service raise no notice and call no service: the counts below stay
    // at two.
    w->SighAccountOpen("GameCenter");
    w->SighAccountOpen("Nobody");
    EXPECT_TRUE(Log::Contains("Привязывание аккаунта не работает (GameCenter)"));
    EXPECT_EQ(im->notification->launched.size(), 2u);
    EXPECT_EQ(SignInServices::Calls(), (std::vector<std::string>{"in:facebook", "in:google"}));
}

// The server links an id only at a login that proves it, so a link logs in again with the ids
// now held. When the new id is already another player's, the run keeps uploading to its own.
TEST_F(SettingsTest, ALinkLogsInAgainAndTheRunKeepsItsPlayer) {
    // The link's login answers with a player id. Answer 3 matches the run's own player, so the new
    // token "session-B" is taken. Answer 7 is another player, so the run keeps both id 3 and
    // "session-A".
    struct Case {
        const char* answer;
        int global;
        const char* token;
    };
    for (const Case& c : {Case{"3", 3, "session-B"}, Case{"7", 3, "session-A"}}) {
        SCOPED_TRACE(c.answer);
        FreshDevice();
        server.Set(SaveLoadManager::urlLogin, Answer{200, "3", 0, "session-A"});
        ASSERT_TRUE(StartGame(RegistryTipe::Google));
        ASSERT_EQ(SaveLoadManager::idPlayerGlobal, 3);
        SettingWindow* w = Open();
        ASSERT_TRUE(w);
        SignInConfig linking = Services();
        linking.fbLogin = true;
        linking.fbId = "fb-9";
        SignInServices::Configure(linking);
        FacebookService::Init(nullptr, nullptr);
        // Replaced only after the game has started, so the first login yields player 3 with
        // "session-A" and just the link's login gets the new answer.
        server.Set(SaveLoadManager::urlLogin, Answer{200, c.answer, 0, "session-B"});
        const size_t before = server.requests(SaveLoadManager::urlLogin).size();

        ButtonOf(*w, "ButtonLinkFacebook")->Press();
        Settle();
        const auto logins = server.requests(SaveLoadManager::urlLogin);
        ASSERT_EQ(logins.size(), before + 1);
        EXPECT_EQ(logins.back().Field("gp_id"), "gp-1");
        EXPECT_EQ(logins.back().Field("fb_id"), "fb-9");
        // The proof's content is left open; what matters is that the login carries one along with
        // the new id.
        EXPECT_NE(logins.back().Field("fb_assertion"), "<absent>");
        EXPECT_EQ(SaveLoadManager::idPlayerGlobal, c.global);
        EXPECT_EQ(SaveLoadManager::sessionToken, c.token);
    }
}

// Without a persistence component the save package hands a sent save to the window, which
// uploads its own form, with the run's session, unless the player is a guest.
TEST_F(SettingsTest, TheWindowsUploadGoesOutForNoneButNotForGuests) {
    for (RegistryTipe kind : {RegistryTipe::None, RegistryTipe::Guest}) {
        SCOPED_TRACE(kRegistryTipeNames[static_cast<int>(kind)]);
        ResetRunState();
        Scene& scene = engine.CreateScene("Window");
        // The scene is built by hand and made active, with a canvas and the settings widgets but
        // no save component, which is what leaves the upload to the window.
        engine.SetActiveScene(&scene);
        SceneObject* canvas = nullptr;
        engine.BuildInScene(scene, [&] {
            canvas = CreateWidget("Interface", nullptr, {0.f, 0.f}, {1280.f, 720.f});
            canvas->AddComponent<Canvas>();
            BuildSettingsWidgets(canvas->transform());
        });
        engine.Step(kFrame);
        SignInState::registry = kind;
        SaveLoadManager::sessionToken = "session-W"; // an earlier login of the run
        // The server's record spans both rounds, so each one compares against its own starting
        // count.
        const size_t before = server.requests(SaveLoadManager::urlSave).size();
        SettingWindow* w = Open();
        ASSERT_TRUE(w);
        w->idTest = "tester";
        w->encrypt = false;
        w->ClearData();
        Settle();
        const auto saves = server.requests(SaveLoadManager::urlSave);
        if (kind == RegistryTipe::Guest) {
            EXPECT_EQ(saves.size(), before);
        } else {
            ASSERT_EQ(saves.size(), before + 1);
            // Compares the full list of fields in order, so the form must hold the saved text and
            // the test id and nothing more; the session goes in the header.
            EXPECT_EQ(saves.back().fields, (std::vector<std::pair<std::string, std::string>>{
                                               {"data", SaveText()}, {"id", "tester"}}));
            EXPECT_EQ(saves.back().authorization, "Bearer session-W");
            EXPECT_TRUE(Log::Contains("Send (not reed): "));
        }
        // Removes this round's widgets, since Open() finds the settings button by name and could
        // otherwise pick the old one in the next round.
        DestroyImmediate(canvas);
    }
}

} // namespace
} // namespace aq::test

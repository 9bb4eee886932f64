// The save cycle's guards: one save at a time, only files of the data folder removed, and a
// save key that cannot be read changing nothing.
#include "flow_fixture.h"

#include "platform/input.h"

#include <unistd.h>

#include <functional>

namespace aq::test {
namespace {

TEST_F(FlowTest, ASaveDuringASaveDoesNothing) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    SaveManager& pkg = SaveManager::Instance();
    auto keep = pkg.sender;
    int sends = 0;
    // The package hands the text over mid-save; a save asked for from there must not run.
    pkg.sender = [&](const std::string& json) {
        ++sends;
        EXPECT_TRUE(s->saving());
        GameManager::money = 1; // a nested snapshot would pick this up
        s->SaveGameValues();
        return SaveLoadManager::SendToLoaded(json);
    };
    GameManager::money = 250;
    s->SaveGameValues();
    pkg.sender = keep;

    EXPECT_EQ(sends, 1);
    EXPECT_FALSE(s->saving());
    EXPECT_EQ(FromJson(SaveText())->money[0], 250);
}

// Log lines that mention `text`.
int Mentions(const std::string& text) {
    int n = 0;
    for (const LogLine& l : Log::lines()) n += l.text.find(text) != std::string::npos;
    return n;
}

TEST_F(FlowTest, TheAutosaveRunsEveryMinuteOfGameTime) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    Log::Clear();
    GameManager::money = 321;
    engine.Run(59.f, 0.5f);
    EXPECT_EQ(Mentions("Data Was Saved"), 0);
    engine.Run(62.f, 0.5f);
    EXPECT_EQ(Mentions("Data Was Saved"), 2);
    EXPECT_EQ(FromJson(SaveText())->money[0], GameManager::money);
    s->autosave = false;
    engine.Run(61.f, 0.5f);
    EXPECT_EQ(Mentions("Data Was Saved"), 2);
}

TEST_F(FlowTest, DeveloperKeysWorkOnlyBehindHotKeyAndIdCopiesFollowWhenAsked) {
    for (bool hot : {false, true}) {
        SCOPED_TRACE(hot);
        FreshDevice();
        GameScenesConfig cfg;
        cfg.hotKey = hot;
        Scenes(cfg);
        StartGame(RegistryTipe::Guest);
        GameManager::money = hot ? 11 : 22;
        engine.input().releaseKey(KeyCode::S);
        engine.Step(kFrame);
        EXPECT_EQ(FromJson(SaveText())->money[0] == GameManager::money, hot);
    }
    SaveLoadManager* s = slm();
    SaveLoadManager::idPlayerGP = "gp-9";
    engine.Step(kFrame);
    EXPECT_EQ(s->idTestGP, "InQuarn");
    s->idTestUse = false;
    engine.Step(kFrame);
    EXPECT_EQ(s->idTestGP, "gp-9");
    EXPECT_EQ(s->idTestFB, "NotSet");
}

TEST_F(FlowTest, AFailedSnapshotLeavesNoSaveInProgress) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    const std::string before = SaveText();
    s->managerG()->locN = 9; // no record: the snapshot fails before the package is called
    s->SaveGameValues();
    EXPECT_FALSE(s->saving());
    EXPECT_EQ(SaveText(), before);
    s->managerG()->locN = 0;
    GameManager::money = 42;
    s->SaveGameValues();
    EXPECT_EQ(FromJson(SaveText())->money[0], 42);
}

TEST_F(FlowTest, DeliteSaveRemovesOnlyTheFilesOfItsOwnFolderInTheDataFolder) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "keep") << "x";

    s->localFileName = "Saves";
    fs::create_directories(dir / "Saves" / "sub");
    std::ofstream(dir / "Saves" / "a") << "a";
    std::ofstream(dir / "Saves" / "sub" / "b") << "b";
    fs::create_symlink(outside / "keep", dir / "Saves" / "link");
    s->DeliteSave();
    EXPECT_FALSE(fs::exists(dir / "Saves" / "a"));
    EXPECT_FALSE(fs::is_symlink(dir / "Saves" / "link"));
    EXPECT_TRUE(fs::exists(dir / "Saves" / "sub" / "b"));
    EXPECT_TRUE(fs::exists(outside / "keep"));

    // Names that would lead out of the data folder, and a folder that is a link out of it.
    fs::create_directory_symlink(outside, dir / "Away");
    for (const char* name : {"../", "..", "Away", "Saves/../.."}) {
        SCOPED_TRACE(name);
        s->localFileName = name;
        s->DeliteSave();
        EXPECT_TRUE(fs::exists(outside / "keep"));
    }
    EXPECT_TRUE(fs::exists(savePath()));
    fs::remove_all(outside);
}

// One start of the game on the device folder `dir` with enciphered saves, as a guest, each in
// an engine of its own as each start of the app is; `play` runs once location 0 is open.
void EncipheredStart(const fs::path& dir, const std::function<void(SaveLoadManager&)>& play) {
    EngineConfig c;
    c.dataDir = dir;
    c.httpTimeout = 1.f;
    Engine engine(c);
    ResetRunState();
    SignInServices::Configure({});
    SaveLoadManager::serverAddress = LoopbackServer::DeadUrl();
    GameScenesConfig cfg;
    cfg.encrypt = true;
    cfg.catalogue = ShippedCatalogue();
    RegisterGameScenes(engine, cfg);
    SignInState::registry = RegistryTipe::Guest;
    engine.LoadScene(kGameSceneIndex, LoadSceneMode::Single);
    SaveLoadManager* s = nullptr;
    ASSERT_TRUE(StepUntil(
        engine,
        [&] {
            s = engine.FindObjectOfType<SaveLoadManager>();
            return s && s->loadsDone >= 1;
        },
        0.01f));
    play(*s);
}

// The save's files (the save, its backup and set-aside copies, the key) and what each holds.
std::map<std::string, std::string> SaveFiles(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("LocalFileName", 0) != 0 && name.rfind("save.key", 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[name] = e.is_symlink()        ? "<link>"
                      : e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {})
                                            : "<folder>";
    }
    return files;
}

TEST(SaveKey, AKeyThatCannotBeReadLeavesEveryFileAsItIsAndTheNewestSaveOpensOnceItIsBack) {
    struct Case {
        const char* what;
        void (*lose)(const fs::path& key);
    } cases[] = {
        {"the key is gone", [](const fs::path& k) { fs::remove(k); }},
        {"a folder in its place", [](const fs::path& k) { fs::remove(k), fs::create_directory(k); }},
        {"a link to nothing",
         [](const fs::path& k) { fs::remove(k), fs::create_symlink(k.string() + "-x", k); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string t = (fs::temp_directory_path() / "aq-key-XXXXXX").string();
        const fs::path dir = mkdtemp(t.data()), key = dir / "save.key";
        EncipheredStart(dir, [](SaveLoadManager& s) {
            GameManager::money = 300;
            s.SaveGameValues();
            GameManager::money = 777; // the newest save; the one before is its backup
            s.SaveGameValues();
        });
        std::ifstream in(key);
        const std::string keyText(std::istreambuf_iterator<char>(in), {});
        ASSERT_EQ(keyText.size(), 65u);

        c.lose(key);
        const auto lost = SaveFiles(dir);
        EncipheredStart(dir, [](SaveLoadManager& s) {
            EXPECT_NE(GameManager::money, 777) << "opened without its key";
            s.SaveGameValues();
            EXPECT_TRUE(s.lastSaveFailed());
        });
        EXPECT_EQ(SaveFiles(dir), lost) << "a file was changed while the key could not be read";

        fs::remove_all(key);
        std::ofstream(key) << keyText;
        EncipheredStart(dir, [](SaveLoadManager&) { EXPECT_EQ(GameManager::money, 777); });
        fs::remove_all(dir);
    }
}

TEST(SaveKey, AnEncipheredSaveFolderRemovedWhileTheGameRunsGetsTheKeyBackWithTheNextSave) {
    std::string t = (fs::temp_directory_path() / "aq-key-XXXXXX").string();
    const fs::path dir = mkdtemp(t.data());
    EncipheredStart(dir, [&](SaveLoadManager& s) {
        s.SaveGameValues();
        fs::remove_all(dir);
        GameManager::money = 555;
        s.SaveGameValues();
        EXPECT_FALSE(s.lastSaveFailed());
    });
    EncipheredStart(dir, [](SaveLoadManager&) { EXPECT_EQ(GameManager::money, 555); });
    fs::remove_all(dir);
}

} // namespace
} // namespace aq::test

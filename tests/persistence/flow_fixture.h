#pragma once
// The game's own scenes in a fresh engine with a temporary data folder, and a loopback save
// server that records every request and answers as each test sets it.
#include "../support/loopback_server.h"
#include "../support/step_until.h"
#include "content/catalogue.h"
#include "content/game_scenes.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/sign_in_services.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "records/sign_in_state.h"
#include "records/sl_data_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace aq::test {

namespace fs = std::filesystem;

// What the server answers on one path.
struct Answer {
    int status = 200;
    std::string body;
    int delayMs = 0;
    // The login's session header; empty: none.
    std::string session = "session-Token_1";
};

struct Received {
    std::string path;
    std::vector<std::pair<std::string, std::string>> fields; // in the order they were sent
    std::string authorization;                               // the header, "" when absent
    std::string Field(const std::string& name) const {
        for (auto& [k, v] : fields)
            if (k == name) return v;
        return "<absent>";
    }
};

class SaveServer {
public:
    SaveServer() {
        for (const std::string& p :
             {SaveLoadManager::urlLogin, SaveLoadManager::urlSave, SaveLoadManager::urlLoad})
            srv.server.Post(
                p, [this, p](const httplib::Request& req, httplib::Response& res) { Serve(p, req, res); });
        srv.Start();
    }
    void Set(const std::string& path, Answer a) {
        std::lock_guard lock(m_);
        answers_[path] = std::move(a);
    }
    std::vector<Received> requests() const {
        std::lock_guard lock(m_);
        return received_;
    }
    std::vector<Received> requests(const std::string& path) const {
        std::vector<Received> out;
        for (auto& r : requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    std::string url() const { return srv.url(); }

private:
    void Serve(const std::string& path, const httplib::Request& req, httplib::Response& res) {
        Answer a;
        {
            std::lock_guard lock(m_);
            Received r{path, {}, req.get_header_value("Authorization")};
            // The raw body keeps the order of the fields.
            std::stringstream body(req.body);
            std::string pair;
            while (std::getline(body, pair, '&')) {
                auto eq = pair.find('=');
                r.fields.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                                      httplib::detail::decode_url(pair.substr(eq + 1), true));
            }
            received_.push_back(std::move(r));
            a = answers_.count(path) ? answers_[path] : Answer{};
        }
        if (a.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        res.status = a.status;
        if (path == SaveLoadManager::urlLogin && !a.session.empty())
            res.set_header("Aquarium-Session", a.session);
        res.set_content(a.body, "text/plain");
    }

    LoopbackServer srv;
    mutable std::mutex m_;
    std::map<std::string, Answer> answers_;
    std::vector<Received> received_;
};

inline Catalogue ShippedCatalogue() {
    CatalogueResult r = LoadCatalogue(fs::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json");
    EXPECT_TRUE(r.ok) << r.error;
    return r.catalogue;
}

class FlowTest : public ::testing::Test {
protected:
    // Short frames: while a request waits on the server, game time must not outrun real time
    // by much, or the autosave would write the file a download is meant to decide.
    static constexpr float kFrame = 0.01f;

    FlowTest() : dir(MakeDir()), engine(Config(dir)) {
        SignInServices::Configure({});
        SaveLoadManager::serverAddress = server.url();
        Scenes(GameScenesConfig{});
        Log::Clear();
    }
    // (Re)registers the game's scenes with these settings of the persistence component.
    void Scenes(GameScenesConfig c) {
        c.catalogue = ShippedCatalogue();
        RegisterGameScenes(engine, c);
    }
    // Back to a device that never ran the game: no save file, no component left over.
    void FreshDevice() {
        NextRun();
        std::error_code ec;
        fs::remove(savePath(), ec);
        fs::remove(SaveManager::BackupPath(savePath().string()), ec);
    }
    // The next start of the app on this device: its files and stored settings stay.
    void NextRun() {
        ResetRunState();
        if (SaveLoadManager* old = slm()) DestroyImmediate(&old->gameObject());
    }
    ~FlowTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static fs::path MakeDir() {
        std::string t = (fs::temp_directory_path() / "aq-flow-XXXXXX").string();
        return fs::path(mkdtemp(t.data()));
    }
    static EngineConfig Config(const fs::path& d) {
        EngineConfig c;
        c.dataDir = d;
        c.httpTimeout = 1.f;
        return c;
    }

    fs::path savePath() const { return dir / "LocalFileName"; }
    std::string SaveText() const {
        std::ifstream in(savePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteSave(const SLData& d) { std::ofstream(savePath(), std::ios::binary) << *ToJson(d); }
    // A record of a player with progress: location 0 holds one guppy, 777 money by the river.
    static SLData Progress(int money = 777) {
        SLData d;
        d.Inst({3, 100, 100, 100});
        d.Inst({3, 100, 100, 100});
        d.money = {money, 100};
        d.food = {55, 100};
        d.almaze = 9;
        d.dataList[0]->aquas = std::vector<AquaData>{{1, 0, 40}};
        d.dataList[0]->openMe = true;
        return d;
    }

    // The game scene as the loader would bring it; returns once its start-up load has ended.
    SaveLoadManager* StartGame(RegistryTipe kind, int loads = 1) {
        SignInState::registry = kind;
        if (kind == RegistryTipe::Google) {
            SaveLoadManager::idPlayerGP = "gp-1";
            SaveLoadManager::assertionGP = "1700000000.gp-proof";
        }
        if (kind == RegistryTipe::Facebook) {
            SaveLoadManager::idPlayerFB = "fb-1";
            SaveLoadManager::assertionFB = "1700000000.fb-proof";
        }
        engine.LoadScene(kGameSceneIndex, LoadSceneMode::Single);
        EXPECT_TRUE(StepUntil(
            engine, [&] { return Loads() >= loads; }, kFrame))
            << "no location was opened";
        return slm();
    }
    SaveLoadManager* slm() const { return engine.FindObjectOfType<SaveLoadManager>(); }
    int Loads() const {
        SaveLoadManager* s = slm();
        return s ? s->loadsDone : 0;
    }
    // Lets uploads started by the last save reach the server.
    void Settle() {
        StepUntil(
            engine, [&] { return engine.http().pending() == 0; }, kFrame);
    }

    fs::path dir;
    SaveServer server;
    Engine engine;
};

} // namespace aq::test

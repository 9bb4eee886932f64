// SaveLoadManager: lifecycle, properties and the save cycle.
#include "persistence/save_load_manager.h"

#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"

#include <cstdlib>

namespace aq {

// ---- lifecycle ------------------------------------------------------------------------------------

void SaveLoadManager::Awake() {
    // The save package hands the text of every sent save to whichever persistence component
    // is loaded; the route is a lookup, so it never points at a destroyed component.
    SaveManager& pkg = SaveManager::Instance();
    if (!pkg.sender) pkg.sender = &SaveLoadManager::SendToLoaded;
}

void SaveLoadManager::Start() {
    StartCoroutine(Autosave());
    Engine::current().DontDestroyOnLoad(&gameObject());
}

void SaveLoadManager::Update() {
    StartUpCheck();
    if (hotKey) HotKeys();
    if (!idTestUse) {
        idTestGP = idPlayerGP;
        idTestFB = idPlayerFB;
        idTestGC = idPlayerGC;
    }
}

void SaveLoadManager::HotKeys() {
    if (Input::GetKeyUp(KeyCode::S)) SaveGameValues();
    if (Input::GetKeyUp(KeyCode::L)) StartCoroutine(LoadStartEn(false, false));
    if (Input::GetKeyUp(KeyCode::I)) StartCoroutine(GetFromServer());
}

void SaveLoadManager::OnApplicationQuit() {
    if (exitsave && gameToSave()) SaveGameValues();
}

void SaveLoadManager::OnDestroy() {
    ReleaseLoadScreen();
}

Routine SaveLoadManager::Autosave() {
    // One routine for the life of the component; each round reads the interval anew.
    for (;;) {
        co_await WaitForSeconds(waitSave);
        if (autosave && gameToSave()) SaveGameValues();
    }
}

// The component outlives the game scene: in the menu after a sign-out there is no game to
// save. Nor is there while the start-up load has not yet opened a location: the live game is
// still the scene's starting state, and saving it would write that over the device's save
// (or, on a fresh device, make a save the server's copy was meant to decide).
bool SaveLoadManager::gameToSave() {
    if (loadOnStart && liveLocation < 0) return false;
    return managerG() != nullptr;
}

bool SaveLoadManager::SendToLoaded(const std::string& json) {
    if (!Engine::exists()) return false;
    SaveLoadManager* slm = Engine::current().FindObjectOfType<SaveLoadManager>();
    if (!slm) return false;
    slm->Send(json);
    return true;
}

// ---- properties -----------------------------------------------------------------------------------

GameManager* SaveLoadManager::managerG() {
    if (!_managerG) _managerG = Engine::current().FindObjectOfType<GameManager>();
    return _managerG.get();
}

InterfaceManager* SaveLoadManager::managerI() {
    if (!_managerI) _managerI = Engine::current().FindObjectOfType<InterfaceManager>();
    return _managerI.get();
}

std::string SaveLoadManager::fullPath() const {
    return Files::persistentDataPath() + "/" + localFileName;
}

bool SaveLoadManager::pathUsable(const char* what) const {
    // Without a data folder the path would name a file at the root of the file system; a
    // name with a separator or a dot name would reach outside the data folder.
    const std::string& n = localFileName;
    if (Files::persistentDataPath().empty()) {
        Log::Error(std::string(what) + ": no data folder is set; nothing is read or written");
        return false;
    }
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ||
        n.find('\0') != std::string::npos) {
        Log::Error(std::string(what) + ": the save file name \"" + n + "\" is not a plain file name");
        return false;
    }
    return true;
}

SLData& SaveLoadManager::slData() {
    if (!_slData) {
        _slData = std::make_shared<SLData>();
        _slData->Inst();
    }
    return *_slData;
}

std::string SaveLoadManager::ServerBase() {
    if (!serverAddress.empty()) return serverAddress;
    if (const char* env = std::getenv("AQUARIUM_SERVER"); env && *env) return env;
    return "http://127.0.0.1:8080";
}

// ---- save cycle -----------------------------------------------------------------------------------

void SaveLoadManager::SaveGameValues() {
    if (isSave) return;
    if (!pathUsable("SaveGameValues")) return;
    // During a move the index already names the new location while the old one's objects are
    // still live: a snapshot now would write them into the new location's record. The move
    // saved before it switched, so nothing is lost by waiting for its load.
    if (GameManager* gm = managerG(); gm && liveLocation >= 0 && gm->locN != liveLocation) {
        Log::Warning("SaveGameValues: location " + std::to_string(gm->locN) +
                     " is loading while the objects of " + std::to_string(liveLocation) +
                     " are shown; nothing saved");
        return;
    }
    isSave = true;
    logText = "SaveGameValues";
    // A failed snapshot never reaches the package, whose completion would clear the flag:
    // clear it here, or every later save and location load would wait for ever.
    if (!slData().SaveStart(managerG(), managerI(), idPlayerGlobal)) {
        isSave = false;
        logText += "\nSnapshot Error: the current location could not be read; nothing was saved";
        Log::Error(logText);
        SaveFailed();
        return;
    }
    SaveManager::Instance().Save(
        slData(), fullPath(), [this](SaveResult r, const std::string& m) { DataWasSaved(r, m); }, encrypt,
        sendIfSave);
    Log::Info(logText);
}

void SaveLoadManager::DataWasSaved(SaveResult result, const std::string& message) {
    logText += "\nData Was Saved";
    logText += std::string("\nresult: ") + SaveResultName(result) + ", message: " + message;
    if (result == SaveResult::Error) logText += "\nError saving data";
    isSave = false;
    if (result == SaveResult::Success) {
        saveFailed_ = failureShown_ = false;
        return;
    }
    // The log text above is an information line, hidden unless asked for.
    Log::Error("the game could not be saved to " + fullPath() + ": " + message);
    SaveFailed();
}

void SaveLoadManager::SaveFailed() {
    saveFailed_ = true;
    if (failureShown_) return;
    if (InterfaceManager* im = managerI()) {
        im->Alert(Localization::GetText("Error"), Localization::GetText("Savefailed"));
        failureShown_ = true;
    }
}

void SaveLoadManager::LoadGameValues() {
    logText = "LoadGameValues\nLoad Started (File): " + fullPath();
    InterfaceManager* im = managerI();
    GameManager* gm = managerG();
    if (!im || !gm) {
        Log::Error(logText + "\nLoad Error: no game state or interface is loaded");
        return;
    }
    if (!pathUsable("LoadGameValues")) return;
    im->Reload();
    SaveManager::Instance().Load(
        fullPath(),
        [this](SLDataPtr d, SaveResult r, const std::string& m) { DataWasLoaded(std::move(d), r, m); },
        encrypt);
    gm->Reload();
    // The game state's recomputation does not redraw the bar, which would show the balances
    // of before the load until the next income tick.
    im->TextUpdate();
    Log::Info(logText);
}

void SaveLoadManager::DataWasLoaded(SLDataPtr data, SaveResult result, const std::string& message) {
    logText += "\nData Was Loaded";
    logText += std::string("\nresult: ") + SaveResultName(result) + ", message: " + message;
    if (result == SaveResult::Error || result == SaveResult::EmptyData)
        logText += "\nNo Data File Found -> Creating new data...";
    if (result != SaveResult::Success || !data) {
        Log::Error(SaveResultName(result == SaveResult::Success ? SaveResult::Error : result));
        return;
    }
    _slData = data;
    if (GameManager* gm = managerG()) gm->DestroyAllAqua();
    data->LoadStart(managerG(), managerI());
}

void SaveLoadManager::ClearData() {
    Log::Info("CLEAR DATA!");
    if (!pathUsable("ClearData")) return;
    SLData record;
    record.Inst();
    SaveManager::Instance().Save(
        record, fullPath(), [this](SaveResult r, const std::string& m) { DataWasSaved(r, m); }, encrypt,
        true);
}

void SaveLoadManager::DeliteSave() {
    // The package removes the files directly inside a folder of that name, never following a
    // link; the name check keeps that folder inside the data folder.
    if (!pathUsable("DeliteSave")) return;
    SaveManager::Instance().ClearAllData(fullPath());
}

} // namespace aq

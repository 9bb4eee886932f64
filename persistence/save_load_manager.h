#pragma once
// The persistence component: owns the save record in use, saves it (timer, quit, location
// change, on request) to the local file and hands the same JSON text to the save server,
// downloads the server's copy for a device without a file, and loads location scenes.
//
// Sections: fields (in the order the scene sets them) · properties · save cycle
// (save_load_manager.cpp) · server routines (server_sync.cpp) · location loading
// (location_load.cpp).
#include "persistence/save_manager.h"
#include "platform/context.h"
#include "platform/http.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "records/sl_data.h"

#include <functional>
#include <string>
#include <vector>

namespace aq {

class GameManager;
class InterfaceManager;
class SceneLoader;

class SaveLoadManager : public Component {
    AQ_COMPONENT(SaveLoadManager)
public:
    // ---- fields
    std::string localFileName = "LocalFileName";
    bool encrypt = false;
    std::vector<int> locationcScenes; // build index of each location's scene
    int sceneNow = -1;                // build index of the loaded location scene
    bool loadOnStart = true;
    bool autosave = true;
    float waitSave = 60.f;
    bool exitsave = true;
    bool sendIfSave = true;
    bool hotKey = false;
    bool guestNotSend = true;
    static inline int locationKl = 3;
    static inline const std::string urlSave = "/velmora/save/";
    // The HTTP queue every save upload goes through, so uploads reach the server in the
    // order the saves were made.
    static inline const std::string kUploadQueue = "save upload";
    // Stored setting, 1 on a device whose signed-in first start got no answer from the server
    // about its copy: the save the device made since is not known to be the player's newest,
    // so it is not uploaded, and the next start that reaches the server looks at its copy
    // again (the server's copy is then opened, the device's own kept beside it).
    static inline const std::string kServerCopyUnchecked = "ServerCopyUnchecked";
    static bool serverCopyUnchecked();
    static inline const std::string urlLoad = "/velmora/loadSave.php";
    static inline const std::string urlLogin = "/velmora/login/";
    std::string idTestGP = "InQuarn";
    std::string idTestFB = "InQuarn";
    std::string idTestGC = "InQuarn";
    bool idTestUse = true;
    static inline std::string idPlayerGP = "NotSet";
    static inline std::string idPlayerFB = "NotSet";
    static inline std::string idPlayerGC = "NotSet";
    static inline int idPlayerGlobal = 0;
    // Each set service id's proof of identity from its sign-in ("<time>.<signature>"), sent
    // with the login; the sign-in that sets an id sets its assertion.
    static inline std::string assertionGP, assertionFB, assertionGC;
    // The session the last successful login answered; save and load send it as a bearer
    // token. Never logged or stored.
    static inline std::string sessionToken;

    // The save server's base address: set from "--server URL"; empty falls back to the
    // environment variable AQUARIUM_SERVER, then to http://127.0.0.1:8080.
    static inline std::string serverAddress;
    // Each engine starts them at these values.
    static inline const ClassWide classWide{locationKl,     idPlayerGP,   idPlayerFB,  idPlayerGC,
                                            idPlayerGlobal, assertionGP,  assertionFB, assertionGC,
                                            sessionToken,   serverAddress};
    static std::string ServerBase();
    // The run's session as the request header save and load carry (none before a login).
    static HttpHeaders Bearer();

    // ---- properties
    GameManager* managerG();
    InterfaceManager* managerI();
    // The data folder, "/", the file name.
    std::string fullPath() const;
    static const std::string& getIdPlayerGP() { return idPlayerGP; }
    static const std::string& getIdPlayerFB() { return idPlayerFB; }
    static const std::string& getIdPlayerGC() { return idPlayerGC; }
    SLData& slData();
    const std::string& lastLogText() const { return logText; }
    bool saving() const { return isSave; }
    // The last save wrote nothing, or not all (cleared by a save that succeeds): at quit the
    // program then ends with a failure instead of claiming the game was saved.
    bool lastSaveFailed() const { return saveFailed_; }
    bool loadStarted() const { return strt; }
    // Location loads finished so far (for drivers and tests that wait for one).
    int loadsDone = 0;
    // The location whose objects are live, set when a load has rebuilt it; -1 before the
    // first load. While another location loads, the live objects are still this one's.
    int liveLocation = -1;
    // Runs `step` once the start-up load knows what the save file holds: after the login and
    // any download of the server's copy, before the file is read. At once when no start-up
    // load is to come or it is past that point. Whatever would clear the save at start-up
    // waits for this, so the server's copy is looked at before anything replaces it.
    void AtStartUpSaveKnown(std::function<void()> step);
    // This component wrote the server's copy of the player's save as the device's save file.
    bool openedServerCopy() const { return openedServerCopy_; }

    // ---- save cycle
    void SaveGameValues();
    void DataWasSaved(SaveResult result, const std::string& message);
    void LoadGameValues();
    void DataWasLoaded(SLDataPtr data, SaveResult result, const std::string& message);
    void ClearData();
    void DeliteSave();
    Routine Autosave();

    // ---- server routines
    Routine GetLoginFromServer();
    // The login again after a second service was linked in this run: the server links ids
    // only at a login, where each id's proof of identity is checked, never from a save form.
    // The run keeps its global id when the ids now name another player.
    Routine LinkOnServer();
    void Send(const std::string& json);
    Routine SendNotReed(std::string json);
    Routine GetFromServer();

    // ---- location loading
    Routine LoadStartEn(bool reedFile, bool userid);
    void LoadStart(bool reedFile, bool userid);
    RoutineHandle LoadLocationScene(int n);
    void UnlockLocation(int n);

    // The save package's route to the server: the persistence component among the loaded
    // objects takes the text; false when there is none.
    static bool SendToLoaded(const std::string& json);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // fullPath() is usable: a data folder is set and the file name is a plain name in it.
    bool pathUsable(const char* what) const;
    void StartUpCheck();
    Routine Login(bool linking);
    bool KeepDeviceSaveAside();
    bool EndUncheckedStart();
    void HotKeys();
    // A save that failed: the player is told once, and again only after a save has succeeded.
    void SaveFailed();
    // The timer's and the quit's saves need a loaded game (see the definition).
    bool gameToSave();
    void StartUpSaveKnown();
    void ReleaseLoadScreen();

    Ref<GameManager> _managerG;
    Ref<InterfaceManager> _managerI;
    std::string logText;
    bool isSave = false;
    bool strt = false;
    bool saveFailed_ = false;
    bool failureShown_ = false;
    SLDataPtr _slData;
    bool startUpPending_ = false; // the next LoadStartEn is the start-up load
    bool startUpSaveKnown_ = false;
    std::vector<std::function<void()>> atStartUpSaveKnown_;
    bool openedServerCopy_ = false;
    Ref<SceneLoader> heldScreen_; // the scene loader whose screen the start-up load holds up
};

} // namespace aq

// SettingWindow: first frame, device settings, clearing progress, the save upload, sign-out
// and account linking.
#include "accounts/setting_window.h"

#include "accounts/authent.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/http.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/quality.h"
#include "platform/storage.h"
#include "records/sign_in_state.h"
#include "records/sl_data.h"

namespace aq {

namespace {

// One volume setter: its stored key, its mixer's range and its log words.
void ApplyVolume(const char* key, const char* what, AudioMixer* mixer, Vector2 range, float vl) {
    Settings::SetFloat(key, vl);
    if (vl != 0.f) {
        const float level = range.x + (vl / 100.f) * (range.y - range.x);
        if (mixer) mixer->SetFloat("Vol", level);
        Log::Info(Format(std::string(what) + " {0} => {1}", vl, level));
        return;
    }
    // Exactly 0 % silences the mixer, below the range's low end.
    if (mixer) mixer->SetFloat("Vol", -100.f);
    Log::Info(Format(std::string(what) + " {0} => null", vl));
}

// Sets a slider to the stored value; its change event applies it. A slider that already
// shows that value raises no event, so the setter is called here instead: otherwise a volume
// stored as 0 % would leave its mixer at full level.
void ShowVolume(const Ref<Slider>& ref, float stored, SettingWindow& w,
                void (SettingWindow::*setter)(float)) {
    Slider* s = ref.get();
    if (!s) {
        (w.*setter)(stored);
        return;
    }
    if (s->value() == stored)
        (w.*setter)(stored);
    else
        s->setValue(stored);
}

} // namespace

std::string SettingWindow::fullPath() const {
    return Files::persistentDataPath() + "/" + localFileName;
}

// ---- first frame ----------------------------------------------------------------------------------

void SettingWindow::Start() {
    ShowVolumes();
    ShowLanguage();
    ShowQuality();
    if (!load) {
        load = true;
        Destroy(&gameObject()); // at the end of this frame; the steps below still run
    }
    TakeFromPersistence();
    enabAudio = Settings::GetFloat(kAudioVol, 100.f);
    enabAudioInter = Settings::GetFloat(kAudioInterVol, 100.f);
    enabAudioMusic = Settings::GetFloat(kAudioMusicVol, 100.f);
    enabLang = Settings::GetInt(kLang, 0);
    enabQual = Settings::GetInt(kQual, 0);
}

void SettingWindow::ShowVolumes() {
    ShowVolume(sliderAudio, Settings::GetFloat(kAudioVol, 100.f), *this, &SettingWindow::SetAudio);
    ShowVolume(sliderAudioInter, Settings::GetFloat(kAudioInterVol, 100.f), *this,
               &SettingWindow::SetAudioInter);
    ShowVolume(sliderAudioMusic, Settings::GetFloat(kAudioMusicVol, 100.f), *this,
               &SettingWindow::SetAudioMusic);
    // Only the toggle's change event stores the setting, so a toggle that already shows it
    // writes nothing. The scene's toggle starts off: on a fresh device the change to on stores
    // the 1 that the toast needs.
    if (Toggle* t = toggleNotif.get()) t->setIsOn(Settings::GetInt(kNotif, 1) == 1);
}

int SettingWindow::StoredLanguage() {
    const int n = Settings::GetInt(kLang, 0);
    if (n >= 0 && n < static_cast<int>(languages.size())) return n;
    if (Settings::HasKey(kLang))
        Log::Warning(Format("Stored language {0} is not one of the {1} offered; the first is used", n,
                            static_cast<int>(languages.size())));
    Settings::SetInt(kLang, 0);
    return 0;
}

namespace {
// Shown names of the languages and quality levels, in the current language (keys "LangRussian",
// "QualityGood"); a name the table lacks shows as it is.
std::string ShownName(std::string_view prefix, std::string_view name) {
    return Localization::TextOr(std::string(prefix) + std::string(name), name);
}
std::vector<std::string> QualityNames() {
    std::vector<std::string> names;
    for (int level = 0; level < 15; ++level) {
        std::string name = QualitySettings::LevelName(level);
        if (name.empty()) break;
        names.push_back(ShownName("Quality", name));
    }
    return names;
}
} // namespace

void SettingWindow::ShowLanguageNames(int n) {
    if (Dropdown* d = dropdownLang.get()) {
        d->ClearOptions();
        std::vector<std::string> names;
        for (Language l : languages) names.push_back(ShownName("Lang", Localization::LanguageName(l)));
        d->AddOptions(names);
        d->SetValueWithoutNotify(n);
    }
}

void SettingWindow::ShowLanguage() {
    const int n = StoredLanguage();
    ShowLanguageNames(n);
    if (!languages.empty()) SetLanguage(n);
}

void SettingWindow::ShowQuality() {
    OptionSelector* sel = selectionQual.get();
    const std::vector<std::string> names = QualityNames();
    if (sel) {
        sel->ClearOptions();
        for (auto& n : names) sel->AddOption(n);
    }
    const int level = Settings::GetInt(kQual, static_cast<int>(names.size()) - 1);
    SetQuality(level);
    if (sel) sel->SetIndexWithoutNotify(level);
}

void SettingWindow::TakeFromPersistence() {
    SaveLoadManager* slm = Engine::current().FindObjectOfType<SaveLoadManager>();
    if (!slm) return;
    idTest = slm->idTestGP;
    encrypt = slm->encrypt;
    localFileName = slm->localFileName;
}

// ---- volumes, language, quality and notifications ---------------------------------------------------

void SettingWindow::SetAudio(float vl) {
    ApplyVolume(kAudioVol, "SetAudio", mixerAudio, audioMax, vl);
}
void SettingWindow::SetAudioInter(float vl) {
    ApplyVolume(kAudioInterVol, "SetAudioInter", mixerInter, audioInterMax, vl);
}
void SettingWindow::SetAudioMusic(float vl) {
    ApplyVolume(kAudioMusicVol, "SetAudioMusic", mixerMusic, audioMusicMax, vl);
}

void SettingWindow::SetNotif(bool bl) {
    Settings::SetInt(kNotif, bl ? 1 : 0);
}

void SettingWindow::SetLanguage(int n) {
    if (n < 0 || n >= static_cast<int>(languages.size())) {
        Log::Error(Format("SetLanguage: {0} is not one of the {1} languages offered", n,
                          static_cast<int>(languages.size())));
        return;
    }
    const Language l = languages[static_cast<size_t>(n)];
    Log::Info("SetLanguage: " + std::string(Localization::LanguageName(l)));
    Localization::SetLanguage(l);
    Settings::SetInt(kLang, n);
    // The option lists name the languages and levels in the language now shown.
    ShowLanguageNames(n);
    if (OptionSelector* sel = selectionQual.get()) {
        const int level = sel->index();
        sel->ClearOptions();
        for (auto& name : QualityNames()) sel->AddOption(name);
        sel->SetIndexWithoutNotify(level);
    }
    // Scene texts follow the language by themselves; the interface's own texts are redrawn.
    if (InterfaceManager* im = InterfaceManager::_single.get()) im->TextUpdate();
}

void SettingWindow::SetQuality() {
    if (OptionSelector* sel = selectionQual.get()) SetQuality(sel->index());
}

void SettingWindow::SetQuality(int n) {
    QualitySettings::SetQualityLevel(n);
    Settings::SetInt(kQual, n);
    Log::Info("SetQuality " + QualitySettings::LevelName(QualitySettings::GetQualityLevel()));
}

void SettingWindow::Cancel() {
    SetAudio(enabAudio);
    SetAudioInter(enabAudioInter);
    SetAudioMusic(enabAudioMusic);
    SetLanguage(enabLang);
    SetQuality(enabQual);
}

// ---- clearing progress ----------------------------------------------------------------------------

void SettingWindow::SetClearData() {
    PopupOpener* o = opener.get();
    SceneObject* popup = o ? o->currentPopup.get() : nullptr;
    Transform* ok = popup ? FindDeep(popup->transform(), "ButtonOk") : nullptr;
    Button* b = ok ? ok->gameObject().GetComponent<Button>() : nullptr;
    if (!b) {
        Log::Error("SetClearData: the confirmation popup has no \"ButtonOk\" button; nothing armed");
        return;
    }
    Ref<SettingWindow> self = this;
    b->onClick.AddListener([self] {
        if (SettingWindow* w = self.get()) w->ClearData();
    });
}

bool SettingWindow::PathUsable() const {
    // The same rule as the persistence component's: never a file at the root of the file
    // system, never a name that leads out of the data folder.
    const std::string& n = localFileName;
    if (Files::persistentDataPath().empty()) {
        Log::Error("ClearData: no data folder is set; nothing is cleared");
        return false;
    }
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ||
        n.find('\0') != std::string::npos) {
        Log::Error("ClearData: the save file name \"" + n +
                   "\" is not a plain file name; nothing is cleared");
        return false;
    }
    return true;
}

void SettingWindow::ClearData() {
    Log::Info("CLEAR DATA!");
    if (!PathUsable()) return;
    SLData record;
    record.Inst();
    Ref<SettingWindow> self = this;
    SaveManager::Instance().Save(
        record, fullPath(),
        [self](SaveResult r, const std::string& m) {
            if (SettingWindow* w = self.get()) w->DataWasSaved(r, m);
        },
        encrypt, true);
}

void SettingWindow::DataWasSaved(SaveResult result, const std::string& message) {
    std::string text =
        std::string("\nData Was Saved") + "\nresult: " + SaveResultName(result) + ", message: " + message;
    if (result == SaveResult::Error) {
        text += "\nError saving data";
        // The player asked for a fresh start and did not get one: say so, as any failed save does.
        Log::Error("the progress could not be cleared: " + message);
        if (InterfaceManager* im = InterfaceManager::_single.get())
            im->Alert("Save", "Не удалось стереть прогресс: игра осталась как была");
    } else if (SaveLoadManager* slm = Engine::current().FindObjectOfType<SaveLoadManager>()) {
        if (GameManager* gm = slm->managerG()) gm->locN = 0;
        slm->LoadStart(true, false);
    }
    Log::Info(text);
}

// ---- the save upload ------------------------------------------------------------------------------

void SettingWindow::Send(const std::string& json) {
    if (SignInState::registry != RegistryTipe::Guest) StartCoroutine(SendNotReed(json));
}

Routine SettingWindow::SendNotReed(std::string json) {
    // The server stores a save only for the session of a login, whichever form it comes in.
    HttpRequestPtr r = Http::Post(SaveLoadManager::ServerBase() + SaveLoadManager::urlSave,
                                  HttpForm{}.Add("data", json).Add("id", idTest), SaveLoadManager::Bearer(),
                                  SaveLoadManager::kUploadQueue);
    co_await WaitFor(r);
    // A failed request is not an answer: it is logged as a failure, never as the server's text.
    if (r->ok())
        Log::Info("Send (not reed): " + r->text());
    else
        Log::Error("Send (not reed) failed: " + r->error());
}

// ---- sign-out and linking -------------------------------------------------------------------------

void SettingWindow::SighOut() {
    // Leaving the game unloads it: what was played since the last save would be lost, and a
    // signed-in player's upload must go while the session is still theirs.
    if (SaveLoadManager* slm = Engine::current().FindObjectOfType<SaveLoadManager>()) slm->SaveGameValues();
    if (SaveLoadManager::idPlayerGP != "NotSet") Authent::SighOutGooglePlay();
    if (SaveLoadManager::idPlayerFB != "NotSet") Authent::SighOutFacebook();
    if (SaveLoadManager::idPlayerGC != "NotSet") Authent::SighOutGameCenter();
    SignInState::registry = RegistryTipe::Guest;
    if (SceneLoader* loader = Engine::current().FindObjectOfType<SceneLoader>())
        loader->Menu();
    else
        Log::Error("SighOut: no scene loader is loaded; the menu cannot be shown");
}

void SettingWindow::SighAccountOpen(const std::string& title) {
    for (int i = 0; i < kRegistryTipeCount; ++i)
        if (title == kRegistryTipeNames[i]) {
            SighAccountOpen(static_cast<RegistryTipe>(i));
            return;
        }
}

void SettingWindow::SighAccountOpen(RegistryTipe tipe) {
    switch (tipe) {
    case RegistryTipe::Facebook:
        Authent::SighInFacebook(&SettingWindow::Linked, &SettingWindow::NotfError, false);
        break;
    case RegistryTipe::Google:
        Authent::SighInGooglePlay(&SettingWindow::Linked, &SettingWindow::NotfError, false);
        break;
    default:
        Log::Info(Format("Привязывание аккаунта не работает ({0})",
                         std::string(kRegistryTipeNames[static_cast<int>(tipe)])));
    }
}

void SettingWindow::Linked() {
    NotfYes();
    // The server learns of the new id only through a login that proves it; the persistence
    // component runs it, as it outlives this window.
    if (SaveLoadManager* slm = Engine::current().FindObjectOfType<SaveLoadManager>())
        slm->StartCoroutine(slm->LinkOnServer());
}

void SettingWindow::NotfYes() {
    if (InterfaceManager* im = InterfaceManager::_single.get())
        im->Notif("", Localization::GetText("Accountlinked"), false);
}

void SettingWindow::NotfError() {
    if (InterfaceManager* im = InterfaceManager::_single.get())
        im->Notif(Localization::GetText("Error"), Localization::GetText("Accountlinkfailed"), true);
}

} // namespace aq

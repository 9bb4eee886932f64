#pragma once
// The settings window: applies and stores the device settings (three volumes, language,
// quality, notifications), cancels changes, clears all progress, signs out and links a second
// account. The first window that reaches its first frame in a run applies the stored settings
// and removes its own object; later windows stay.
//
// Sections: fields (in the order the scene sets them) · first frame · volumes, language,
// quality and notifications · clearing progress · the save upload · sign-out and linking.
#include "persistence/save_manager.h"
#include "platform/context.h"
#include "platform/localization.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "records/records.h"

#include <string>
#include <vector>

namespace aq {

class AudioMixer;

class SettingWindow : public Component {
    AQ_COMPONENT(SettingWindow)
public:
    // ---- fields
    Ref<OptionSelector> selectionQual;
    Ref<Dropdown> dropdownLang;
    Ref<Slider> sliderAudio;
    Ref<Slider> sliderAudioInter;
    Ref<Slider> sliderAudioMusic;
    Ref<Toggle> toggleNotif;
    Vector2 audioMax{-20.f, 20.f};
    Vector2 audioInterMax{-20.f, 20.f};
    Vector2 audioMusicMax{-20.f, 20.f};
    std::vector<Language> languages;
    Ref<PopupOpener> opener;
    // Process-wide mixers (platform/audio.h); they outlive every window.
    AudioMixer* mixerAudio = nullptr;
    AudioMixer* mixerInter = nullptr;
    AudioMixer* mixerMusic = nullptr;
    std::string localFileName = "LocalFileName";
    std::string idTest = "InQuarn";
    bool encrypt = true;
    static inline bool load = false;
    static inline const ClassWide classWide{load}; // no window has applied the settings when an engine starts
    float enabAudio = 0.f, enabAudioInter = 0.f, enabAudioMusic = 0.f;
    int enabLang = 0, enabQual = 0;

    // The data folder, "/", the file name.
    std::string fullPath() const;

    // ---- handlers of the controls
    void SetAudio(float vl);
    void SetAudioInter(float vl);
    void SetAudioMusic(float vl);
    void SetNotif(bool bl);
    void SetLanguage(int n);
    void SetQuality();
    static void SetQuality(int n);
    void Cancel();

    // ---- clearing all progress
    void SetClearData();
    void ClearData();
    void DataWasSaved(SaveResult result, const std::string& message);

    // ---- the save upload (the save package's route when no persistence component is loaded)
    void Send(const std::string& json);
    Routine SendNotReed(std::string json);

    // ---- sign-out and linking
    void SighOut();
    void SighAccountOpen(const std::string& title);
    void SighAccountOpen(RegistryTipe tipe);
    // The two notifications of a link; they need no window, since a service may answer after
    // the window was closed. Linked: the success's notification and the login that links the
    // id on the server.
    static void Linked();
    static void NotfYes();
    static void NotfError();

    // The stored settings' keys.
    static constexpr const char* kAudioVol = "AudioVol";
    static constexpr const char* kAudioInterVol = "AudioInterVol";
    static constexpr const char* kAudioMusicVol = "AudioMusicVol";
    static constexpr const char* kNotif = "Notif";
    static constexpr const char* kLang = "Lang";
    static constexpr const char* kQual = "Qual";

protected:
    void Start() override;

private:
    void ShowVolumes();
    void ShowLanguage();
    // Fills the language list with the languages' names in the current language, `n` chosen.
    void ShowLanguageNames(int n);
    void ShowQuality();
    void TakeFromPersistence();
    // "Lang" as an index into `languages`; an index outside it falls back to 0, stored again.
    int StoredLanguage();
    bool PathUsable() const;
};

} // namespace aq

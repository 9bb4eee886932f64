#include "content/settings_scene.h"

#include "accounts/setting_window.h"
#include "platform/audio.h"
#include "platform/localized_text.h"
#include "platform/ui.h"

#include <functional>
#include <string>

namespace aq {

namespace {

SceneObject* Widget(const std::string& name, Transform& parent, Vector2 at, Vector2 size) {
    return CreateWidget(name, &parent, at, size);
}
Text* Label(const std::string& name, Transform& parent, Vector2 at, Vector2 size = {200.f, 32.f}) {
    return Widget(name, parent, at, size)->AddComponent<Text>();
}
// A label that shows the text of a localisation key.
Text* KeyLabel(const std::string& name, Transform& parent, const std::string& key, Vector2 at,
               Vector2 size = {200.f, 32.f}) {
    Text* t = Label(name, parent, at, size);
    t->gameObject().AddComponent<LocalizedText>()->key = key;
    return t;
}
// A button with a background and a "Text" caption; `key` localises the caption.
Button* CaptionButton(const std::string& name, Transform& parent, Vector2 at, const std::string& caption,
                      const std::string& key = "", Vector2 size = {160.f, 44.f}) {
    SceneObject* o = Widget(name, parent, at, size);
    o->AddComponent<Image>();
    Button* b = o->AddComponent<Button>();
    if (key.empty())
        Label("Text", o->transform(), {0.f, 0.f}, size)->text = caption;
    else
        KeyLabel("Text", o->transform(), key, {0.f, 0.f}, size);
    return b;
}
Slider* PercentSlider(const std::string& name, Transform& parent, Vector2 at) {
    SceneObject* o = Widget(name, parent, at, {260.f, 24.f});
    o->AddComponent<Image>();
    Slider* s = o->AddComponent<Slider>();
    s->minValue = 0.f;
    s->maxValue = 100.f;
    s->wholeNumbers = true;
    return s;
}

// Runs `op` on the window while it lives; the listeners are copied with the template and
// then point at the copy's window.
std::function<void()> On(Ref<SettingWindow> w, std::function<void(SettingWindow&)> op) {
    return [w, op] {
        if (SettingWindow* s = w.get()) op(*s);
    };
}

void Close(SettingWindow& w) {
    if (auto* p = w.GetComponent<Popup>())
        p->Close();
    else
        Destroy(&w.gameObject());
}

SceneObject* ConfirmTemplate() {
    SceneObject* root = CreateTemplate("PoupClearData");
    root->AddComponent<RectTransform>()->sizeDelta = {480.f, 240.f};
    root->AddComponent<Image>();
    Transform& t = root->transform();
    KeyLabel("Text", t, "Areyousureyouwanttoeraseallprogress", {0.f, 50.f}, {440.f, 80.f});
    Button* ok = CaptionButton("ButtonOk", t, {-100.f, -60.f}, "", "Yes");
    Button* no = CaptionButton("ButtonNo", t, {100.f, -60.f}, "", "No");
    // Either answer closes the popup; the window arms "ButtonOk" with the clearing itself.
    for (Button* b : {ok, no}) {
        Ref<SceneObject> self = root;
        b->onClick.AddListener([self] {
            if (SceneObject* o = self.get()) {
                if (auto* p = o->GetComponent<Popup>())
                    p->Close();
                else
                    Destroy(o);
            }
        });
    }
    return root;
}

// A labelled row of the window: the caption left, the control right.
Transform& Row(Transform& window, const std::string& name, const std::string& key, float y) {
    SceneObject* row = Widget(name, window, {0.f, y}, {600.f, 40.f});
    KeyLabel("Caption", row->transform(), key, {-170.f, 0.f}, {240.f, 32.f});
    return row->transform();
}

SceneObject* WindowTemplate() {
    SceneObject* root = CreateTemplate("SettingWindow");
    root->AddComponent<RectTransform>()->sizeDelta = {640.f, 600.f};
    root->AddComponent<Image>()->color = {0.1f, 0.15f, 0.25f, 0.95f};
    SettingWindow* w = root->AddComponent<SettingWindow>();
    Ref<SettingWindow> self = w;
    Transform& t = root->transform();
    KeyLabel("Title", t, "Settings", {0.f, 270.f}, {400.f, 40.f});

    w->sliderAudio = PercentSlider("SliderAudio", Row(t, "RowSound", "Environment", 210.f), {130.f, 0.f});
    w->sliderAudioInter =
        PercentSlider("SliderAudioInter", Row(t, "RowInterface", "Interface", 160.f), {130.f, 0.f});
    w->sliderAudioMusic = PercentSlider("SliderAudioMusic", Row(t, "RowMusic", "Music", 110.f), {130.f, 0.f});
    w->sliderAudio->onValueChanged.AddListener([self](float v) {
        if (SettingWindow* s = self.get()) s->SetAudio(v);
    });
    w->sliderAudioInter->onValueChanged.AddListener([self](float v) {
        if (SettingWindow* s = self.get()) s->SetAudioInter(v);
    });
    w->sliderAudioMusic->onValueChanged.AddListener([self](float v) {
        if (SettingWindow* s = self.get()) s->SetAudioMusic(v);
    });

    SceneObject* notif =
        Widget("ToggleNotif", Row(t, "RowNotification", "Notification", 60.f), {130.f, 0.f}, {48.f, 32.f});
    notif->AddComponent<Image>();
    w->toggleNotif = notif->AddComponent<Toggle>();
    w->toggleNotif->onValueChanged.AddListener([self](bool on) {
        if (SettingWindow* s = self.get()) s->SetNotif(on);
    });

    SceneObject* lang =
        Widget("DropdownLang", Row(t, "RowLanguage", "Language", 10.f), {130.f, 0.f}, {260.f, 36.f});
    lang->AddComponent<Image>();
    Dropdown* d = lang->AddComponent<Dropdown>();
    d->captionText = Label("Label", lang->transform(), {0.f, 0.f}, {260.f, 36.f});
    d->onValueChanged.AddListener([self](int n) {
        if (SettingWindow* s = self.get()) s->SetLanguage(n);
    });
    w->dropdownLang = d;

    Transform& qualRow = Row(t, "RowQuality", "Quality", -40.f);
    SceneObject* qual = Widget("SelectionQual", qualRow, {130.f, 0.f}, {260.f, 36.f});
    OptionSelector* sel = qual->AddComponent<OptionSelector>();
    sel->label = Label("Label", qual->transform(), {0.f, 0.f}, {160.f, 36.f});
    Ref<OptionSelector> selRef = sel;
    CaptionButton("ButtonPrevious", qual->transform(), {-110.f, 0.f}, "<", "", {36.f, 36.f})
        ->onClick.AddListener([selRef] {
            if (OptionSelector* o = selRef.get()) o->Previous();
        });
    CaptionButton("ButtonNext", qual->transform(), {110.f, 0.f}, ">", "", {36.f, 36.f})
        ->onClick.AddListener([selRef] {
            if (OptionSelector* o = selRef.get()) o->Next();
        });
    sel->onValueChanged.AddListener([self](int) {
        if (SettingWindow* s = self.get()) s->SetQuality();
    });
    w->selectionQual = sel;

    SceneObject* popups = Widget("Popups", t, {0.f, 0.f}, {640.f, 600.f});
    PopupOpener* opener = popups->AddComponent<PopupOpener>();
    opener->parent = &popups->transform();
    opener->popupPrefab = ConfirmTemplate();
    w->opener = opener;
    Button* clear = CaptionButton("ButtonClearData", t, {-160.f, -110.f}, "", "Resetprogress", {280.f, 44.f});
    Ref<PopupOpener> openerRef = opener;
    clear->onClick.AddListener([openerRef, self] {
        if (PopupOpener* o = openerRef.get()) o->OpenPopup();
        if (SettingWindow* s = self.get()) s->SetClearData();
    });
    CaptionButton("ButtonSighOut", t, {160.f, -110.f}, "", "Menu", {280.f, 44.f})
        ->onClick.AddListener(On(self, [](SettingWindow& s) { s.SighOut(); }));
    CaptionButton("ButtonLinkGoogle", t, {-160.f, -170.f}, "Google", "", {280.f, 44.f})
        ->onClick.AddListener(On(self, [](SettingWindow& s) { s.SighAccountOpen("Google"); }));
    CaptionButton("ButtonLinkFacebook", t, {160.f, -170.f}, "Facebook", "", {280.f, 44.f})
        ->onClick.AddListener(On(self, [](SettingWindow& s) { s.SighAccountOpen("Facebook"); }));
    CaptionButton("ButtonCancel", t, {-160.f, -240.f}, "", "Cancel")
        ->onClick.AddListener(On(self, [](SettingWindow& s) {
            s.Cancel();
            Close(s);
        }));
    CaptionButton("ButtonSave", t, {160.f, -240.f}, "", "Save")->onClick.AddListener(On(self, Close));
    // The confirmation popup opens over everything else of the window.
    popups->transform().SetAsLastSibling();

    w->audioMax = w->audioInterMax = w->audioMusicMax = {-20.f, 20.f};
    w->languages = {Language::English, Language::French, Language::Russian, Language::Spanish};
    w->mixerAudio = &Audio::Sound();
    w->mixerInter = &Audio::Interface();
    w->mixerMusic = &Audio::Music();
    return root;
}

} // namespace

SceneObject* BuildSettingsWidgets(Transform& canvas) {
    SceneObject* window = WindowTemplate();
    SceneObject* holder = Widget("Settings", canvas, {640.f, 360.f}, {640.f, 600.f});
    PopupOpener* opener = holder->AddComponent<PopupOpener>();
    opener->parent = &holder->transform();
    opener->popupPrefab = window;
    Ref<PopupOpener> openerRef = opener;
    CaptionButton("ButtonSettings", canvas, {1200.f, 180.f}, "", "Settings", {140.f, 48.f})
        ->onClick.AddListener([openerRef] {
            if (PopupOpener* o = openerRef.get()) o->OpenPopup();
        });
    // The run's first window: it applies the stored settings at its first frame and goes.
    Instantiate(*window, &holder->transform());
    return window;
}

void LocalizeInterfaceCaptions(Transform& canvas) {
    for (auto [button, key] : {std::pair{"ButtonShop", "Shop"}, std::pair{"ButtonList", "List"}}) {
        Transform* b = FindDeep(canvas, button);
        Transform* caption = b ? b->Find("Text") : nullptr;
        if (caption) caption->gameObject().AddComponent<LocalizedText>()->key = key;
    }
}

} // namespace aq

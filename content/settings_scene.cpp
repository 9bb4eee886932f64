#include "content/settings_scene.h"

#include "accounts/setting_window.h"
#include "interface/interface_manager.h"
#include "platform/audio.h"
#include "platform/localization.h"
#include "platform/localized_text.h"
#include "platform/sprite.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <functional>
#include <string>
#include <vector>

namespace aq {

namespace {
// The languages the settings window offers, in the order shown; the stored "Lang" indexes them.
const std::vector<Language> kOfferedLanguages = {Language::English, Language::French, Language::Russian,
                                                 Language::Spanish};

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
    o->AddComponent<Image>()->sprite = MakeSprite("ui/button");
    Button* b = o->AddComponent<Button>();
    if (key.empty())
        Label("Text", o->transform(), {0.f, 0.f}, size)->text = caption;
    else
        KeyLabel("Text", o->transform(), key, {0.f, 0.f}, size);
    return b;
}
// "Link" in the current language, then the account's (untranslated) name.
Button* LinkButton(const std::string& name, Transform& parent, Vector2 at, const std::string& account) {
    Button* b = CaptionButton(name, parent, at, "", "Linkaccount", {300.f, 64.f});
    if (Transform* caption = b->transform().Find("Text"))
        if (LocalizedText* l = caption->gameObject().GetComponent<LocalizedText>()) l->suffix = " " + account;
    return b;
}
Slider* PercentSlider(const std::string& name, Transform& parent, Vector2 at) {
    SceneObject* o = Widget(name, parent, at, {280.f, 28.f});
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

// A window with a Popup component goes through it. The template has none, so a copy made directly
// with Instantiate, without an opener, is destroyed instead.
void Close(SettingWindow& w) {
    if (auto* p = w.GetComponent<Popup>())
        p->Close();
    else
        Destroy(&w.gameObject());
}

// The question shown before progress is erased, with a yes and a no button. On its own the
// template only knows how to close, so opening it without the window's SetClearData erases
// nothing.
SceneObject* ConfirmTemplate() {
    SceneObject* root = CreateTemplate("PoupClearData");
    root->AddComponent<RectTransform>()->sizeDelta = {600.f, 300.f};
    root->AddComponent<Image>()->sprite = MakeSprite("ui/panel");
    Transform& t = root->transform();
    KeyLabel("Text", t, "Areyousureyouwanttoeraseallprogress", {0.f, 60.f}, {540.f, 100.f});
    Button* ok = CaptionButton("ButtonOk", t, {-130.f, -80.f}, "", "Yes", {200.f, 64.f});
    Button* no = CaptionButton("ButtonNo", t, {130.f, -80.f}, "", "No", {200.f, 64.f});
    // Either answer closes the popup; the window arms "ButtonOk" with the clearing itself.
    for (Button* b : {ok, no}) {
        // The handle is taken from the template's root here; as with the window's listeners, a
        // copy's buttons act on that copy.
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
    SceneObject* row = Widget(name, window, {0.f, y}, {640.f, 56.f});
    KeyLabel("Caption", row->transform(), key, {-160.f, 0.f}, {280.f, 40.f});
    return row->transform();
}

SceneObject* WindowTemplate() {
    SceneObject* root = CreateTemplate("SettingWindow");
    root->AddComponent<RectTransform>()->sizeDelta = {680.f, 960.f};
    root->AddComponent<Image>()->sprite = MakeSprite("ui/panel");
    SettingWindow* w = root->AddComponent<SettingWindow>();
    Ref<SettingWindow> self = w;
    Transform& t = root->transform();
    KeyLabel("Title", t, "Settings", {0.f, 420.f}, {400.f, 48.f})->fontSize = 32;

    w->sliderAudio = PercentSlider("SliderAudio", Row(t, "RowSound", "Environment", 330.f), {150.f, 0.f});
    w->sliderAudioInter =
        PercentSlider("SliderAudioInter", Row(t, "RowInterface", "Interface", 260.f), {150.f, 0.f});
    w->sliderAudioMusic = PercentSlider("SliderAudioMusic", Row(t, "RowMusic", "Music", 190.f), {150.f, 0.f});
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
        Widget("ToggleNotif", Row(t, "RowNotification", "Notification", 120.f), {150.f, 0.f}, {64.f, 40.f});
    w->toggleNotif = notif->AddComponent<Toggle>();
    w->toggleNotif->onValueChanged.AddListener([self](bool on) {
        if (SettingWindow* s = self.get()) s->SetNotif(on);
    });

    SceneObject* lang =
        Widget("DropdownLang", Row(t, "RowLanguage", "Language", 50.f), {150.f, 0.f}, {280.f, 52.f});
    lang->AddComponent<Image>()->sprite = MakeSprite("ui/button");
    Dropdown* d = lang->AddComponent<Dropdown>();
    d->captionText = Label("Label", lang->transform(), {0.f, 0.f}, {240.f, 44.f});
    d->onValueChanged.AddListener([self](int n) {
        if (SettingWindow* s = self.get()) s->SetLanguage(n);
    });
    w->dropdownLang = d;

    Transform& qualRow = Row(t, "RowQuality", "Quality", -20.f);
    SceneObject* qual = Widget("SelectionQual", qualRow, {150.f, 0.f}, {280.f, 52.f});
    OptionSelector* sel = qual->AddComponent<OptionSelector>();
    sel->label = Label("Label", qual->transform(), {0.f, 0.f}, {170.f, 44.f});
    Ref<OptionSelector> selRef = sel;
    CaptionButton("ButtonPrevious", qual->transform(), {-115.f, 0.f}, "<", "", {50.f, 50.f})
        ->onClick.AddListener([selRef] {
            if (OptionSelector* o = selRef.get()) o->Previous();
        });
    CaptionButton("ButtonNext", qual->transform(), {115.f, 0.f}, ">", "", {50.f, 50.f})
        ->onClick.AddListener([selRef] {
            if (OptionSelector* o = selRef.get()) o->Next();
        });
    sel->onValueChanged.AddListener([self](int) {
        if (SettingWindow* s = self.get()) s->SetQuality();
    });
    w->selectionQual = sel;

    SceneObject* popups = Widget("Popups", t, {0.f, 0.f}, {680.f, 960.f});
    PopupOpener* opener = popups->AddComponent<PopupOpener>();
    opener->parent = &popups->transform();
    opener->popupPrefab = ConfirmTemplate();
    w->opener = opener;
    Button* clear = CaptionButton("ButtonClearData", t, {-160.f, -130.f}, "", "Resetprogress", {300.f, 64.f});
    Ref<PopupOpener> openerRef = opener;
    clear->onClick.AddListener([openerRef, self] {
        if (PopupOpener* o = openerRef.get()) o->OpenPopup();
        if (SettingWindow* s = self.get()) s->SetClearData();
    });
    CaptionButton("ButtonSighOut", t, {160.f, -130.f}, "", "Menu", {300.f, 64.f})
        ->onClick.AddListener(On(self, [](SettingWindow& s) { s.SighOut(); }));
    LinkButton("ButtonLinkGoogle", t, {-160.f, -220.f}, "Google")
        ->onClick.AddListener(On(self, [](SettingWindow& s) { s.SighAccountOpen("Google"); }));
    LinkButton("ButtonLinkFacebook", t, {160.f, -220.f}, "Facebook")
        ->onClick.AddListener(On(self, [](SettingWindow& s) { s.SighAccountOpen("Facebook"); }));
    CaptionButton("ButtonCancel", t, {-160.f, -380.f}, "", "Cancel", {300.f, 72.f})
        ->onClick.AddListener(On(self, [](SettingWindow& s) {
            s.Cancel();
            Close(s);
        }));
    CaptionButton("ButtonSave", t, {160.f, -380.f}, "", "Save", {300.f, 72.f})
        ->onClick.AddListener(On(self, Close));
    // The confirmation popup opens over everything else of the window.
    popups->transform().SetAsLastSibling();

    w->audioMax = w->audioInterMax = w->audioMusicMax = {-20.f, 20.f};
    w->languages = kOfferedLanguages;
    w->mixerAudio = &Audio::Sound();
    w->mixerInter = &Audio::Interface();
    w->mixerMusic = &Audio::Music();
    return root;
}

} // namespace

SceneObject* BuildSettingsWidgets(Transform& canvas) {
    SceneObject* window = WindowTemplate();
    SceneObject* holder = Widget("Settings", canvas, {360.f, 640.f}, {680.f, 960.f});
    PopupOpener* opener = holder->AddComponent<PopupOpener>();
    opener->parent = &holder->transform();
    opener->popupPrefab = window;
    Ref<PopupOpener> openerRef = opener;
    Button* button = CaptionButton("ButtonSettings", canvas, {620.f, 1160.f}, "", "Settings", {180.f, 56.f});
    // The settings take the screen as the map does: the panels open under them (the shop, the
    // list, a selection that a clearing of progress would leave pointing at nothing) close.
    button->onClick.AddListener([openerRef] {
        if (InterfaceManager* im = InterfaceManager::_single.get()) im->CloseAllWin(true);
        if (PopupOpener* o = openerRef.get()) o->OpenPopup();
    });
    // Below the interface's popups, so that an open dialog's dim covers it as it covers the
    // other buttons: the settings would otherwise open over the dialog.
    if (Transform* popups = canvas.Find("Popups"))
        button->transform().SetSiblingIndex(popups->GetSiblingIndex());
    // The run's first window: it applies the stored settings at its first frame and goes. A game
    // scene loaded again in the same run (after a sign-out) has them applied already; a copy
    // placed then would stay open as a later window.
    if (!SettingWindow::load) Instantiate(*window, &holder->transform());
    return window;
}

void ApplyStoredLanguage() {
    const int n = Settings::GetInt("Lang", 0);
    if (n >= 0 && n < static_cast<int>(kOfferedLanguages.size()))
        Localization::SetLanguage(kOfferedLanguages[static_cast<size_t>(n)]);
}

// Looks for each button at any depth but for "Text" only by that name under the button, and skips
// a pair when either is missing. Meant to be called once per canvas, as each call adds another
// LocalizedText.
void LocalizeInterfaceCaptions(Transform& canvas) {
    for (auto [button, key] : {std::pair{"ButtonShop", "Shop"}, std::pair{"ButtonList", "List"}}) {
        Transform* b = FindDeep(canvas, button);
        Transform* caption = b ? b->Find("Text") : nullptr;
        if (caption) caption->gameObject().AddComponent<LocalizedText>()->key = key;
    }
}

} // namespace aq

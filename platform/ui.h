#pragma once
// Retained widgets: components on scene objects under a Canvas. Game code finds them by
// name (Transform::Find, FindDeep), sets texts, colours and listeners, shows and hides them
// with SetActive. Headless nothing is drawn; a renderer walks each canvas in sibling order
// (later siblings on top) and draws what the components hold.
//
// Sections:
//   [colour]      Color, ColorGradient
//   [layout]      Rect, Canvas, RectTransform, CreateWidget, FindDeep
//   [graphics]    Graphic, Text, Image, GradientEffect
//   [events]      UIEvent
//   [controls]    Selectable, Button, Toggle, Slider, Dropdown, ScrollRect, LayoutGroup,
//                 OptionSelector
//   [windows]     Popup, PopupOpener, Notification, NotificationLauncher
//   [pointer]     EventSystem (pointer-over-widget test, clicks from input)
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/sprite.h"

#include <functional>
#include <string>
#include <vector>

namespace aq {

// ---- [colour] -------------------------------------------------------------------------------

// A colour with float channels in [0, 1].
struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    static const Color white;
    static const Color gray; // (0.5, 0.5, 0.5, 1)
    static const Color black;
    static const Color clear;
    bool operator==(const Color&) const = default;
};
inline constexpr Color Color::white{1.f, 1.f, 1.f, 1.f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.f};
inline constexpr Color Color::black{0.f, 0.f, 0.f, 1.f};
inline constexpr Color Color::clear{0.f, 0.f, 0.f, 0.f};

// Channel-wise linear blend; t clamped to [0, 1].
Color LerpColor(const Color& a, const Color& b, float t);

// Colour keys along [0, 1]; Evaluate blends linearly between neighbouring keys and holds the
// end keys' colours outside them. No keys reads as white.
struct ColorKey {
    Color color;
    float time = 0.f;
};
struct ColorGradient {
    std::vector<ColorKey> colorKeys; // kept in ascending time
    ColorGradient() = default;
    ColorGradient(std::vector<ColorKey> keys);
    Color Evaluate(float t) const;
};

// ---- [layout] -------------------------------------------------------------------------------

// Screen rectangle in pixels, origin bottom left.
struct Rect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// Marks the root of a widget tree. Canvases draw (and take the pointer) in ascending
// sortingOrder, then creation order; widgets outside an active canvas are never hit.
class Canvas : public Component {
    AQ_COMPONENT(Canvas)
public:
    int sortingOrder = 0;
};

// Layout of a widget: its centre is the transform's world position (x, y) in screen pixels,
// so the anchored position is the local position relative to the parent's centre; the size is
// sizeDelta scaled by the transform's scale. A canvas root normally sits at the origin.
class RectTransform : public Component {
    AQ_COMPONENT(RectTransform)
public:
    Vector2 sizeDelta{100.f, 100.f};

    Vector2 anchoredPosition() const;
    void setAnchoredPosition(Vector2 p);
    Rect screenRect() const;
};

// A new active object with a RectTransform under `parent` (null: in the active scene).
SceneObject* CreateWidget(std::string name, Transform* parent, Vector2 anchoredPosition = {0.f, 0.f},
                          Vector2 size = {100.f, 100.f});
// First descendant of `root` named `name`, depth first in sibling order (inactive ones too).
Transform* FindDeep(const Transform& root, std::string_view name);

// ---- [graphics] -----------------------------------------------------------------------------

// Anything drawn: a tint and whether it takes the pointer. A graphic that takes the pointer
// only on part of its rectangle (a mask with a hole) narrows IsRaycastLocationValid.
class Graphic : public Component {
public:
    Color color = Color::white;
    bool raycastTarget = true;
    virtual bool IsRaycastLocationValid(Vector2 /*screenPoint*/) const { return true; }
    // Takes the pointer over the whole screen, wherever its rectangle is.
    virtual bool CoversScreen() const { return false; }
};

// A text label.
class Text : public Graphic {
    AQ_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 24;
};

enum class ImageType { Simple, Sliced, Filled };

// A picture; a Filled image shows the fraction fillAmount (drawn clamped to [0, 1]) from its
// left edge.
class Image : public Graphic {
    AQ_COMPONENT(Image)
public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    float fillAmount = 1.f;
};

// Two-colour gradient over the widget it sits on, from color1 (left, or top when vertical)
// to color2.
class GradientEffect : public Component {
    AQ_COMPONENT(GradientEffect)
public:
    Color color1 = Color::white;
    Color color2 = Color::white;
    bool vertical = false;
};

// ---- [events] -------------------------------------------------------------------------------

// Listeners accumulate until RemoveListener (by the id AddListener gave) or RemoveAllListeners.
// Invoke calls a snapshot, so a listener may add or remove listeners or destroy the widget.
// Copied with the widget by Instantiate.
template <class... Args> class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    // The id to remove this listener by; 0 (nothing added) for an empty listener.
    int AddListener(Listener l) {
        if (!l) return 0;
        listeners_.push_back({++lastId_, std::move(l)});
        return lastId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& e : snapshot) e.call(args...);
    }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

private:
    struct Entry {
        int id;
        Listener call;
    };
    std::vector<Entry> listeners_;
    int lastId_ = 0;
};

// ---- [controls] -----------------------------------------------------------------------------

// A control the pointer can press. Press() is what a click does: nothing unless interactable
// and active.
class Selectable : public Component {
public:
    bool interactable = true;
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    void Press() {
        if (IsInteractable()) OnPress();
    }

protected:
    virtual void OnPress() {}
};

// A click raises onClick (see Press). Game code that acts "as if clicked" calls onClick.Invoke().
class Button : public Selectable {
    AQ_COMPONENT(Button)
public:
    UIEvent<> onClick;

protected:
    // A player's press also plays the interface click.
    void OnPress() override;
};

// On/off switch; a click flips it. onValueChanged is raised only on a change.
class Toggle : public Selectable {
    AQ_COMPONENT(Toggle)
public:
    UIEvent<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

protected:
    void OnPress() override { setIsOn(!isOn_); }

private:
    bool isOn_ = false;
};

// A value in [minValue, maxValue] (rounded when wholeNumbers). onValueChanged is raised only
// when the stored value changes.
class Slider : public Selectable {
    AQ_COMPONENT(Slider)
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;

    float value() const { return value_; }
    void setValue(float v);
    void SetValueWithoutNotify(float v) { value_ = clampValue(v); }
    float normalizedValue() const;

private:
    float clampValue(float v) const;
    float value_ = 0.f;
};

struct OptionData {
    std::string text;
    Sprite image;
};

// A list of options with the selected index `value` (kept in [0, options - 1]; 0 when empty).
// onValueChanged is raised only on a change; the caption shows the selection after a change or
// RefreshShownValue. A press opens the option list: "Dropdown List" with a button "Item K" per
// option (its label "Text"), below the control (above it when the screen ends first), over a
// transparent full-screen "Blocker"; both are the last children of the control's root, so they
// lie over every other widget. Picking an item selects it; a press anywhere else, a second
// press of the control or disabling it closes the list.
class Dropdown : public Selectable {
    AQ_COMPONENT(Dropdown)
public:
    std::vector<OptionData> options;
    Ref<Text> captionText; // optional
    UIEvent<int> onValueChanged;

    int value() const { return value_; }
    void setValue(int v);
    void SetValueWithoutNotify(int v);
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    void RefreshShownValue();
    bool expanded() const { return static_cast<bool>(list_); }
    void Show();
    void Hide();

protected:
    void OnPress() override;
    void OnDisable() override { Hide(); }
    void OnDestroy() override { Hide(); }

private:
    int clampIndex(int v) const;
    int value_ = 0;
    Ref<SceneObject> list_, blocker_;
};

// A scroll view. Normalised positions are kept in [0, 1] by the view itself (0 = left or
// bottom); onValueChanged gets (horizontal, vertical) after a change. At the end of every frame
// the view moves `content` so that its active children's bounds show through `viewport` (this
// object's own rect when unset) at the current position: left (or bottom) edges meet at 0,
// right (or top) edges at 1, centred when they fit. A finger dragged inside the viewport, or the
// wheel with the pointer over it, scrolls.
class ScrollRect : public Component {
    AQ_COMPONENT(ScrollRect)
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    float scrollSensitivity = 0.1f; // of the whole range per wheel notch
    UIEvent<Vector2> onValueChanged;

    float horizontalNormalizedPosition() const { return pos_.x; }
    void setHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const { return pos_.y; }
    void setVerticalNormalizedPosition(float v);
    Rect viewRect() const;
    // Moves the content to the current position now.
    void PlaceContent();

protected:
    void Update() override;
    void LateUpdate() override { PlaceContent(); }

private:
    bool contentBounds(Rect& out) const;
    Vector2 pos_{0.f, 1.f};
    int dragFinger_ = -1;
};

// Lays out its active children in sibling order along a row (or a column, top down), `spacing`
// apart and `padding` from its start edge, at the end of every frame.
class LayoutGroup : public Component {
    AQ_COMPONENT(LayoutGroup)
public:
    bool vertical = false;
    float spacing = 10.f;
    float padding = 10.f;
    void Arrange();

protected:
    void LateUpdate() override { Arrange(); }
};

// Looping option selector: previous and next wrap around. onValueChanged is raised only on a
// change of index; `label` (optional) shows the current option's text.
class OptionSelector : public Component {
    AQ_COMPONENT(OptionSelector)
public:
    std::vector<std::string> options;
    Ref<Text> label;
    UIEvent<int> onValueChanged;

    int index() const { return index_; }
    // Clamped to the options; raises on a change.
    void setIndex(int i);
    void SetIndexWithoutNotify(int i);
    void Next();
    void Previous();
    void ClearOptions();
    void AddOption(std::string text) { options.push_back(std::move(text)); }
    // The current option's text, empty when there are none.
    std::string currentText() const;

private:
    void show();
    int index_ = 0;
};

// ---- [windows] ------------------------------------------------------------------------------

// On an opened popup instance; Close() destroys the instance (at the end of the frame). A popup
// opened from another window (CloseWith) closes as soon as that window is closed or hidden, so a
// dialog never stays behind without the window it belongs to.
class Popup : public Component {
    AQ_COMPONENT(Popup)
public:
    UIEvent<> onClose;
    void Close();
    // Closes this popup when `window` goes (destroyed, closing, or hidden); null binds nothing.
    void CloseWith(SceneObject* window);
    SceneObject* openedFrom() const { return openedFrom_.get(); }
    // Close() has run; the instance goes at the end of the frame.
    bool closing() const { return closing_; }

protected:
    void LateUpdate() override;

private:
    Ref<SceneObject> openedFrom_;
    bool bound_ = false;
    bool closing_ = false;
};

// The dim of an open popup: it takes the pointer everywhere, so nothing drawn before the popup
// (below it) can be pressed while it is open. Draws nothing itself (clear).
class ModalDim : public Graphic {
    AQ_COMPONENT(ModalDim)
public:
    ModalDim() { color = Color::clear; }
    bool CoversScreen() const override { return true; }
};

// Opens a fresh instance of popupPrefab per OpenPopup, as the last (topmost) child of
// `parent`, or of the canvas this opener sits under, or of the first active canvas. The
// instance is named after the template + "(Clone)", carries a Popup and a ModalDim and is kept
// as currentPopup (the newest; earlier ones stay open until closed).
class PopupOpener : public Component {
    AQ_COMPONENT(PopupOpener)
public:
    Ref<SceneObject> popupPrefab;
    Ref<Transform> parent;
    Ref<SceneObject> currentPopup;

    // The instance, or null (error logged) when no template is set.
    SceneObject* OpenPopup();
    // Closes currentPopup when it is open.
    void ClosePopup();
};

// On a launched notification instance. An ordinary one closes itself after `remaining`
// seconds of game time; a non-closing one stays until Close(), which a click on a Button of
// the instance's root does (a template that wants its toasts dismissed by hand gives them one).
class Notification : public Component {
    AQ_COMPONENT(Notification)
public:
    std::string title;
    std::string message;
    bool nonClosing = false;
    float remaining = 0.f;
    void Close();

protected:
    void Update() override;
};

// What a launcher has launched, for tests and tools; `instance` reads empty once closed.
struct LaunchedNotification {
    std::string title;
    std::string message;
    bool nonClosing = false;
    Ref<SceneObject> instance;
    bool isOpen() const { return static_cast<bool>(instance); }
};

// Launches notifications from a template (optional: without one a bare object behaves the
// same). The instance's children "Title" and "Message", when they are text labels, get the
// texts. Placement as for PopupOpener.
class NotificationLauncher : public Component {
    AQ_COMPONENT(NotificationLauncher)
public:
    std::string title;
    std::string message;
    Ref<SceneObject> notificationPrefab;
    Ref<Transform> parent;
    float duration = 3.f; // seconds of game time an ordinary notification stays
    std::vector<LaunchedNotification> launched;

    SceneObject* LaunchNotification(bool nonClosing);
};

// Esc, or a phone's back: closes the window drawn on top, the last open popup or non-closing
// notification in drawing order (canvases by sortingOrder, then depth first). False when none
// is open.
bool CloseTopmostWindow();

// ---- [pointer] ------------------------------------------------------------------------------

// The pointer-over-widget test and clicks from input. The statics work without an
// EventSystem component; the component turns taps and left clicks into Press() on the
// topmost control under them (press and release over the same control), and a slider held
// down follows the pointer along its width.
class EventSystem : public Component {
    AQ_COMPONENT(EventSystem)
public:
    // True when the pointer, or any current touch (a touch on a widget is a touch on the
    // interface), lies on an active, enabled graphic with raycastTarget under an active canvas.
    static bool IsPointerOverGameObject();
    // The same for one touch, by finger id.
    static bool IsPointerOverGameObject(int fingerId);
    // Graphics that take the pointer at `screenPoint`, topmost first.
    static std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
    // The control a press at `screenPoint` reaches: the topmost graphic's nearest Selectable
    // (null when that graphic has none, or nothing is there).
    static Selectable* SelectableAt(Vector2 screenPoint);
    // Driver: a click at `screenPoint`; true when it reached an interactable control.
    static bool Click(Vector2 screenPoint);
    // A press that travels further than this (pixels) before its release is a drag (a scroll of
    // a list), not a click.
    static constexpr float kDragThreshold = 16.f;

protected:
    void Update() override;

private:
    Ref<Selectable> pressed_;
    int pressedFinger_ = -1;
    Vector2 pressedAt_{0.f};
    bool mouseWasDown_ = false;
};

} // namespace aq

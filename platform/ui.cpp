/*
 * Runs the widgets: colour blending, placement, controls, windows and the pointer. Controls that
 * hold a value store it first and then raise their event, so a listener reads the new state. The
 * pointer code lists the graphics of the active canvases in drawing order, searches from the top
 * for the one under a point and climbs from it to a control, whose Press leads to OnPress. Windows
 * rest on the same order: an opened instance becomes the last sibling, and the back action closes
 * the window drawn last. Listeners that outlive a call hold Refs, since either side may be
 * destroyed first.
 */
#include "platform/ui.h"

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace aq {

// ---- colour ---------------------------------------------------------------------------------

Color LerpColor(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

ColorGradient::ColorGradient(std::vector<ColorKey> keys) : colorKeys(std::move(keys)) {
    // A stable sort keeps keys of equal time in the order given, which allows a hard step: with B
    // and then C both at 0.5, t = 0.5 gives B and anything just past it blends on from C.
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](const ColorKey& x, const ColorKey& y) { return x.time < y.time; });
}

// Finds the first key at or past t and blends from the one before it. With keys at 0.2 and 0.6, t
// = 0.3 gives a blend of 0.1 / 0.4 = 0.25.
Color ColorGradient::Evaluate(float t) const {
    if (colorKeys.empty()) return Color::white;
    if (t <= colorKeys.front().time) return colorKeys.front().color;
    for (size_t i = 1; i < colorKeys.size(); ++i) {
        const ColorKey& lo = colorKeys[i - 1];
        const ColorKey& hi = colorKeys[i];
        if (t <= hi.time) {
            float span = hi.time - lo.time;
            return span > 0.f ? LerpColor(lo.color, hi.color, (t - lo.time) / span) : hi.color;
        }
    }
    return colorKeys.back().color;
}

// ---- layout ---------------------------------------------------------------------------------

Vector2 RectTransform::anchoredPosition() const {
    const Vector3& p = transform().localPosition;
    return {p.x, p.y};
}

void RectTransform::setAnchoredPosition(Vector2 p) {
    Transform& t = transform();
    // Depth is kept, so a widget moves only within its plane. The position is written straight to
    // the field, hence the change flag set by hand below.
    t.localPosition = Vector3(p.x, p.y, t.localPosition.z);
    t.hasChanged = true;
}

Rect RectTransform::screenRect() const {
    Vector3 c = transform().position();
    Vector3 s = transform().lossyScale();
    // The absolute scale keeps the size positive for a mirrored widget: centre 100, size 50 and
    // scale -2 give a width of 100 starting at x = 50.
    float w = sizeDelta.x * std::fabs(s.x), h = sizeDelta.y * std::fabs(s.y);
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

SceneObject* CreateWidget(std::string name, Transform* parent, Vector2 anchoredPosition, Vector2 size) {
    SceneObject* o = SceneObject::Create(std::move(name), parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    o->transform().localPosition = Vector3(anchoredPosition.x, anchoredPosition.y, 0.f);
    return o;
}

// A child's whole subtree is searched before its next sibling, so a deep match under an early
// child wins over a later direct child. The root itself is not tested.
Transform* FindDeep(const Transform& root, std::string_view name) {
    for (Transform* c : root.children()) {
        if (c->gameObject().name == name) return c;
        if (Transform* t = FindDeep(*c, name)) return t;
    }
    return nullptr;
}

// ---- controls -------------------------------------------------------------------------------

void Button::OnPress() {
    Audio::Play(AudioCue::Click);
    onClick.Invoke();
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    // Stored before the event is raised, so a listener that sets the same state again stops at the
    // comparison above instead of recursing.
    isOn_ = on;
    onValueChanged.Invoke(on);
}

float Slider::clampValue(float v) const {
    // The bounds may be given in reverse, and std::clamp is undefined when its low bound exceeds
    // the high one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) {
    // The comparison uses the clamped and rounded value, so with whole numbers a drag from 2.2 to
    // 2.4 stays at 2 and raises nothing.
    float c = clampValue(v);
    if (c == value_) return;
    value_ = c;
    onValueChanged.Invoke(c);
}

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    // A reversed range works too: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25. An empty
    // range reads as 0.
    return span == 0.f ? 0.f : Clamp01((value_ - minValue) / span);
}

int Dropdown::clampIndex(int v) const {
    int last = static_cast<int>(options.size()) - 1;
    return last < 0 ? 0 : std::clamp(v, 0, last);
}

void Dropdown::setValue(int v) {
    int c = clampIndex(v);
    if (c == value_) return;
    value_ = c;
    RefreshShownValue();
    onValueChanged.Invoke(c);
}

void Dropdown::OnPress() {
    if (expanded())
        Hide();
    else
        Show();
}

// Builds the open list directly under the topmost ancestor, converting from screen pixels to that
// root's units. Does nothing when the list is already open, there are no options or the control
// has no rectangle.
void Dropdown::Show() {
    const RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (expanded() || options.empty() || !rt) return;
    Transform* root = transform().root();
    const Vector3 origin = root->position(), scale = root->lossyScale();
    if (scale.x == 0.f || scale.y == 0.f) return;
    // Screen pixels to the root's own units, where the new widgets live.
    auto local = [&](float x, float y) {
        return Vector2((x - origin.x) / scale.x, (y - origin.y) / scale.y);
    };
    // The size of one screen pixel in root units, for widths and heights: a root scaled by 0.5
    // needs 2 units per pixel. Positive even under a mirrored root.
    const Vector2 unit(std::fabs(1.f / scale.x), std::fabs(1.f / scale.y));
    const Rect r = rt->screenRect();
    const float n = static_cast<float>(options.size());
    // Opens downwards when the list fits there, or when it fits on neither side. A control 40 high
    // at y = 100 with 3 options would reach 100 - 120 = -20, so given 260 pixels of screen height
    // it opens upwards, from 140 to 260.
    const bool below =
        r.y - n * r.height >= 0.f || r.y + r.height + n * r.height > static_cast<float>(Screen::height);
    const float top = below ? r.y : r.y + r.height + n * r.height;
    // The listeners below capture this Ref and test it, so a press that comes after the control
    // has gone does nothing.
    Ref<Dropdown> self = this;

    // The blocker must be created before the list: as the earlier sibling it lies under the items
    // and catches only the presses that miss them.
    SceneObject* blocker = CreateWidget(
        "Blocker", root, local(Screen::width * 0.5f, Screen::height * 0.5f),
        Vector2(static_cast<float>(Screen::width) * unit.x, static_cast<float>(Screen::height) * unit.y));
    // Invisible, yet it still takes the pointer, because hit tests look at raycastTarget and not
    // at the colour.
    blocker->AddComponent<Image>()->color = Color::clear;
    blocker->AddComponent<Button>()->onClick.AddListener([self] {
        if (self) self->Hide();
    });
    SceneObject* list =
        CreateWidget("Dropdown List", root, local(r.x + r.width * 0.5f, top - n * r.height * 0.5f),
                     Vector2(r.width * unit.x, n * r.height * unit.y));
    list->AddComponent<Image>()->sprite = MakeSprite("ui/panel");
    const int font = captionText ? captionText->fontSize : 24;
    for (size_t i = 0; i < options.size(); ++i) {
        const Vector2 itemSize(r.width * unit.x, r.height * unit.y);
        // Offset of the item's centre from the list's centre, top down: 3 items of height 40 sit
        // at 40, 0 and -40.
        const float y = (n * 0.5f - static_cast<float>(i) - 0.5f) * itemSize.y;
        SceneObject* item = CreateWidget("Item " + std::to_string(i), &list->transform(), {0.f, y}, itemSize);
        Image* back = item->AddComponent<Image>();
        back->sprite = MakeSprite("ui/tile");
        if (static_cast<int>(i) == value_) back->color = Color{0.6f, 1.f, 0.7f, 1.f}; // the current choice
        const int index = static_cast<int>(i);
        item->AddComponent<Button>()->onClick.AddListener([self, index] {
            if (!self) return;
            // Closed before the value changes, so listeners of onValueChanged already see
            // expanded() as false.
            self->Hide();
            self->setValue(index);
        });
        SceneObject* label = CreateWidget("Text", &item->transform(), {0.f, 0.f}, itemSize);
        Text* t = label->AddComponent<Text>();
        t->text = options[i].text;
        t->fontSize = font;
    }
    blocker_ = blocker;
    list_ = list;
}

void Dropdown::Hide() {
    if (SceneObject* l = list_.get()) Destroy(l);
    if (SceneObject* b = blocker_.get()) Destroy(b);
    // Cleared at once rather than left until the objects are gone, so expanded() turns false
    // within this call and Show can open a new list in the same frame.
    list_ = nullptr;
    blocker_ = nullptr;
}

void Dropdown::SetValueWithoutNotify(int v) {
    value_ = clampIndex(v);
    RefreshShownValue();
}

// Resets the selection silently; onValueChanged is not raised.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    // Matters most when the list was empty: index 0 now has a text for the caption to show.
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (!captionText) return;
    captionText->text =
        options.empty() ? std::string() : options[static_cast<size_t>(clampIndex(value_))].text;
}

// Records the position and tells the listeners; the content itself moves in PlaceContent, which
// LateUpdate runs.
void ScrollRect::setHorizontalNormalizedPosition(float v) {
    float c = Clamp01(v);
    if (c == pos_.x) return;
    pos_.x = c;
    onValueChanged.Invoke(pos_);
}

void ScrollRect::setVerticalNormalizedPosition(float v) {
    float c = Clamp01(v);
    if (c == pos_.y) return;
    pos_.y = c;
    onValueChanged.Invoke(pos_);
}

Rect ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v->screenRect();
    if (RectTransform* own = GetComponent<RectTransform>()) return own->screenRect();
    return {};
}

// Unites the rectangles of the content's direct, active children; deeper descendants and the
// content's own rectangle do not count. Returns false, with an empty rectangle in out, when no
// child qualifies.
bool ScrollRect::contentBounds(Rect& out) const {
    RectTransform* c = content.get();
    if (!c) return false;
    bool any = false;
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    for (Transform* t : c->transform().children()) {
        if (!t->gameObject().activeSelf()) continue;
        RectTransform* rt = t->gameObject().GetComponent<RectTransform>();
        if (!rt) continue;
        Rect r = rt->screenRect();
        // The first child seeds the box; starting from the zeros above would stretch it to the
        // screen's origin.
        x0 = any ? std::min(x0, r.x) : r.x;
        y0 = any ? std::min(y0, r.y) : r.y;
        x1 = any ? std::max(x1, r.x + r.width) : r.x + r.width;
        y1 = any ? std::max(y1, r.y + r.height) : r.y + r.height;
        any = true;
    }
    out = {x0, y0, x1 - x0, y1 - y0};
    return any;
}

// Measures where the children are now and shifts the content by the difference to where they
// belong, so repeated calls do not add up and newly added or resized children are taken in.
void ScrollRect::PlaceContent() {
    Rect b;
    if (!contentBounds(b)) return;
    const Rect v = viewRect();
    Vector3 shift(0.f);
    // Where the children's near edge should be for the position; centred when they fit.
    auto target = [](float viewStart, float viewSize, float size, float pos) {
        // A view of 100 starting at 0 over content of 300 has a range of 200: position 0.5 puts
        // the near edge at -100, and position 1 at -200, where the far edges meet.
        return size <= viewSize ? viewStart + (viewSize - size) * 0.5f : viewStart - pos * (size - viewSize);
    };
    if (horizontal) shift.x = target(v.x, v.width, b.width, pos_.x) - b.x;
    if (vertical) shift.y = target(v.y, v.height, b.height, pos_.y) - b.y;
    // Content already in place is left alone, so its change flag is not raised every frame.
    if (shift.x == 0.f && shift.y == 0.f) return;
    Transform& t = content->transform();
    t.localPosition += shift; // the content's parents are unscaled widgets
    t.hasChanged = true;
}

void ScrollRect::Update() {
    Rect b;
    if (!contentBounds(b)) return;
    const Rect v = viewRect();
    // The distance the content can travel on each axis. Zero or less means that it fits, and the
    // tests below then skip that axis, which also avoids dividing by zero.
    const float spanX = b.width - v.width, spanY = b.height - v.height;
    // A finger that began in the view drags its content along.
    const std::vector<Touch>& touches = Input::touches();
    // A drag starts only with a single touch; -1 means that no finger is dragging.
    if (dragFinger_ < 0 && touches.size() == 1 && touches[0].phase == TouchPhase::Began &&
        v.Contains(touches[0].position))
        dragFinger_ = touches[0].fingerId;
    // Stays false if the finger is missing from this frame's touches, so a drag also ends without
    // an Ended or Canceled phase.
    bool held = false;
    for (const Touch& t : touches) {
        if (t.fingerId != dragFinger_) continue;
        held = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Ended) {
            if (horizontal && spanX > 0.f)
                setHorizontalNormalizedPosition(pos_.x - t.deltaPosition.x / spanX);
            if (vertical && spanY > 0.f) setVerticalNormalizedPosition(pos_.y - t.deltaPosition.y / spanY);
        }
    }
    if (!held) dragFinger_ = -1;
    const float wheel = Input::mouseScrollDelta();
    if (wheel != 0.f && v.Contains(Input::mousePosition())) {
        // The wheel scrolls vertically where there is room for it, and horizontally only
        // otherwise.
        if (vertical && spanY > 0.f)
            setVerticalNormalizedPosition(pos_.y + wheel * scrollSensitivity);
        else if (horizontal && spanX > 0.f)
            setHorizontalNormalizedPosition(pos_.x - wheel * scrollSensitivity);
    }
}

// Keeps a running distance from the start edge and centres the children on the other axis. In a
// column 200 high with padding and spacing of 10, children of height 40 land at 100 - 10 - 20 = 70
// and then 100 - 60 - 20 = 20.
void LayoutGroup::Arrange() {
    float at = padding;
    RectTransform* own = GetComponent<RectTransform>();
    const Vector2 size = own ? own->sizeDelta : Vector2(0.f);
    for (Transform* t : transform().children()) {
        if (!t->gameObject().activeSelf()) continue;
        RectTransform* rt = t->gameObject().GetComponent<RectTransform>();
        if (!rt) continue;
        const Vector3 s = t->localScale;
        // Only the child's own scale counts, since positions are in this object's units and its
        // outer scale applies to both alike.
        const float w = rt->sizeDelta.x * std::fabs(s.x), h = rt->sizeDelta.y * std::fabs(s.y);
        Vector2 p = vertical ? Vector2(0.f, size.y * 0.5f - at - h * 0.5f)
                             : Vector2(-size.x * 0.5f + at + w * 0.5f, 0.f);
        // Written only on a difference, because setAnchoredPosition raises the change flag.
        if (rt->anchoredPosition() != p) rt->setAnchoredPosition(p);
        at += (vertical ? h : w) + spacing;
    }
}

void OptionSelector::setIndex(int i) {
    int last = static_cast<int>(options.size()) - 1;
    int c = last < 0 ? 0 : std::clamp(i, 0, last);
    if (c == index_) {
        // The label is refreshed even for the same index, since AddOption changes the options
        // without touching it.
        show();
        return;
    }
    index_ = c;
    show();
    onValueChanged.Invoke(c);
}

void OptionSelector::SetIndexWithoutNotify(int i) {
    int last = static_cast<int>(options.size()) - 1;
    index_ = last < 0 ? 0 : std::clamp(i, 0, last);
    show();
}

void OptionSelector::Next() {
    int n = static_cast<int>(options.size());
    if (n > 0) setIndex((index_ + 1) % n);
}

void OptionSelector::Previous() {
    int n = static_cast<int>(options.size());
    // Adding n first keeps the remainder from going negative: from index 0 of 3 this gives (0 + 3
    // - 1) % 3 = 2.
    if (n > 0) setIndex((index_ + n - 1) % n);
}

void OptionSelector::ClearOptions() {
    options.clear();
    index_ = 0;
    show();
}

std::string OptionSelector::currentText() const {
    if (options.empty()) return {};
    return options[static_cast<size_t>(std::clamp(index_, 0, static_cast<int>(options.size()) - 1))];
}

void OptionSelector::show() {
    if (label) label->text = currentText();
}

// ---- windows --------------------------------------------------------------------------------

namespace {
// Where opened windows go: the given parent, else the canvas above `self`, else the first
// active canvas; null leaves the instance at the scene root.
Transform* windowParent(const Ref<Transform>& parent, Component& self) {
    if (parent) return parent.get();
    if (auto* c = self.gameObject().GetComponentInParent<Canvas>()) return &c->transform();
    if (auto* c = Engine::current().FindObjectOfType<Canvas>()) return &c->transform();
    return nullptr;
}

SceneObject* openInstance(const SceneObject& prefab, Transform* parent) {
    SceneObject* o = Instantiate(prefab, parent);
    o->name = prefab.name + "(Clone)";
    o->transform().SetAsLastSibling();
    // A copy of a template that is kept inactive has to be switched on to be seen.
    o->SetActive(true);
    return o;
}

void setChildText(SceneObject& root, std::string_view child, const std::string& text) {
    if (Transform* t = root.transform().Find(child))
        if (auto* label = t->gameObject().GetComponent<Text>()) label->text = text;
}
} // namespace

void Popup::Close() {
    if (closing_) return;
    // Set before the listeners run, so one that calls Close again, directly or through a bound
    // popup, returns at once.
    closing_ = true;
    onClose.Invoke();
    Destroy(&gameObject());
}

// Binds this popup to the window it was opened from. The separate bound_ flag is needed because
// the Ref reads empty once the window is destroyed, just as if none had been given; LateUpdate
// uses the flag to tell the two apart.
void Popup::CloseWith(SceneObject* window) {
    openedFrom_ = window;
    bound_ = window != nullptr;
    if (!window) return;
    // A popup window tells at once; a panel is only hidden, which the end of the frame sees.
    if (Popup* owner = window->GetComponent<Popup>()) {
        Ref<Popup> self = this, from = owner;
        const int id = owner->onClose.AddListener([self] {
            if (Popup* p = self.get()) p->Close();
        });
        // Closing this popup first takes its listener off the owner, so a long-lived window does
        // not gather stale ones. This also works while the owner is closing, as Invoke goes
        // through a snapshot.
        onClose.AddListener([from, id] {
            if (Popup* o = from.get()) o->onClose.RemoveListener(id);
        });
    }
}

void Popup::LateUpdate() {
    if (!bound_ || closing_) return;
    SceneObject* w = openedFrom_.get();
    const Popup* owner = w ? w->GetComponent<Popup>() : nullptr;
    // Covers a window that was destroyed, hidden by itself or through a parent, or is already
    // closing.
    if (!w || !w->activeInHierarchy() || (owner && owner->closing())) Close();
}

SceneObject* PopupOpener::OpenPopup() {
    if (!popupPrefab) {
        Log::Error("PopupOpener on '" + name() + "': no popup template set; nothing opened");
        return nullptr;
    }
    SceneObject* o = openInstance(*popupPrefab, windowParent(parent, *this));
    if (!o->GetComponent<Popup>()) o->AddComponent<Popup>();
    // The dim sits on the instance's root, which is drawn before its children, so it blocks what
    // lies behind the popup while the popup's own buttons stay reachable above it.
    if (!o->GetComponent<ModalDim>()) o->AddComponent<ModalDim>();
    currentPopup = o;
    return o;
}

void PopupOpener::ClosePopup() {
    SceneObject* o = currentPopup.get();
    if (!o) return;
    if (auto* p = o->GetComponent<Popup>())
        p->Close();
    else
        Destroy(o);
    currentPopup = nullptr;
}

void Notification::Close() {
    Destroy(&gameObject());
}

void Notification::Update() {
    if (nonClosing) return;
    // Scaled time, so a time scale of zero holds the countdown.
    remaining -= Time::deltaTime();
    if (remaining <= 0.f) Close();
}

SceneObject* NotificationLauncher::LaunchNotification(bool nonClosing) {
    Transform* into = windowParent(parent, *this);
    SceneObject* o = nullptr;
    if (notificationPrefab) {
        o = openInstance(*notificationPrefab, into);
    } else {
        o = SceneObject::Create("Notification", into);
    }
    auto* n = o->GetComponent<Notification>();
    if (!n) n = o->AddComponent<Notification>();
    n->title = title;
    n->message = message;
    n->nonClosing = nonClosing;
    n->remaining = duration;
    setChildText(*o, "Title", title);
    setChildText(*o, "Message", message);
    if (nonClosing)
        if (Button* b = o->GetComponent<Button>())
            b->onClick.AddListener([note = Ref<Notification>(n)] {
                if (Notification* x = note.get()) x->Close();
            });
    launched.push_back({title, message, nonClosing, o});
    return o;
}

namespace {
// Canvases in drawing order, bottom first.
std::vector<Canvas*> canvasesInDrawingOrder() {
    std::vector<Canvas*> canvases = Engine::current().FindObjectsOfType<Canvas>();
    // Stable, so canvases with equal sortingOrder keep the order in which the engine lists them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}
} // namespace

// Walks from bottom to top and lets each match replace the one before, so at most one of the two
// pointers is set at the end. A popup followed by a non-closing notification drawn later leaves
// the notification. Returning false from the walk skips that object's subtree.
bool CloseTopmostWindow() {
    Popup* popup = nullptr;
    Notification* note = nullptr;
    for (Canvas* canvas : canvasesInDrawingOrder()) {
        if (!canvas->isActiveAndEnabled()) continue;
        SceneObject& root = canvas->gameObject();
        root.walk([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return false;
            if (&o != &root && o.GetComponent<Canvas>()) return false; // walked on its own turn
            Popup* p = o.GetComponent<Popup>();
            // A closing popup exists until the frame ends; skipping it lets a second call in the
            // same frame reach the window beneath.
            if (p && p->closing()) return false; // already going, with what it holds
            if (p) {
                popup = p;
                note = nullptr;
            }
            if (Notification* n = o.GetComponent<Notification>(); n && n->nonClosing) {
                note = n;
                popup = nullptr;
            }
            return true;
        });
    }
    if (note) note->Close();
    if (popup) popup->Close();
    return note || popup;
}

// ---- pointer --------------------------------------------------------------------------------

namespace {
// Graphics that take the pointer, in drawing order (bottom first).
std::vector<Graphic*> drawOrder() {
    std::vector<Graphic*> out;
    for (Canvas* canvas : canvasesInDrawingOrder()) {
        if (!canvas->isActiveAndEnabled()) continue;
        SceneObject& root = canvas->gameObject();
        root.walk([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return false;
            // A nested canvas is walked on its own turn.
            if (&o != &root && o.GetComponent<Canvas>()) return false;
            for (Graphic* g : o.GetComponents<Graphic>())
                if (g->raycastTarget && g->enabled()) out.push_back(g);
            return true;
        });
    }
    return out;
}

// A graphic without a rectangle can be hit only if it covers the screen. Even then its own
// location test has the last word, which is how a mask with a hole lets a press through.
bool hits(const Graphic& g, Vector2 p) {
    if (!g.CoversScreen()) {
        const auto* rt = g.GetComponent<RectTransform>();
        if (!rt || !rt->screenRect().Contains(p)) return false;
    }
    return g.IsRaycastLocationValid(p);
}

bool hitsAny(Vector2 p) {
    for (Graphic* g : drawOrder())
        if (hits(*g, p)) return true;
    return false;
}
} // namespace

namespace {
// Scrolled content is seen only through its view: a point outside the view misses it.
bool ClippedAway(const Graphic& g, Vector2 p, const std::vector<ScrollRect*>& views) {
    for (const ScrollRect* v : views) {
        const RectTransform* c = v->content.get();
        if (c && g.transform().IsChildOf(&c->transform()) && !v->viewRect().Contains(p)) return true;
    }
    return false;
}
} // namespace

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 p) {
    std::vector<Graphic*> order = drawOrder();
    std::vector<ScrollRect*> views = Engine::current().FindObjectsOfType<ScrollRect>();
    std::vector<Graphic*> out;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (hits(**it, p) && !ClippedAway(**it, p, views)) out.push_back(*it);
    return out;
}

bool EventSystem::IsPointerOverGameObject() {
    if (hitsAny(Input::mousePosition())) return true;
    for (const Touch& t : Input::touches())
        if (hitsAny(t.position)) return true;
    return false;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) {
    for (const Touch& t : Input::touches())
        if (t.fingerId == fingerId) return hitsAny(t.position);
    return false;
}

Selectable* EventSystem::SelectableAt(Vector2 p) {
    std::vector<Graphic*> hits = RaycastAll(p);
    if (hits.empty()) return nullptr;
    // Only the topmost graphic counts: a plain image over a button blocks it. Climbing to the
    // parents lets a press on a button's label reach the button.
    return hits.front()->gameObject().GetComponentInParent<Selectable>();
}

bool EventSystem::Click(Vector2 p) {
    Selectable* s = SelectableAt(p);
    if (!s || !s->IsInteractable()) return false;
    s->Press();
    return true;
}

namespace {
// A slider held down follows the pointer along its width, as a player drags its handle.
void FollowPointer(Selectable* s, Vector2 p) {
    // The cast gives null both for other controls and for an empty s, so callers need not check
    // what was pressed.
    auto* slider = dynamic_cast<Slider*>(s);
    if (!slider || !slider->IsInteractable()) return;
    const RectTransform* rt = slider->gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    const Rect r = rt->screenRect();
    if (r.width <= 0.f) return;
    // The centre of a slider's width is its middle value: a slider from x = 100, 200 wide, touched
    // at 150 gives t = 0.25, or 2.5 in a range of 0 to 10.
    const float t = Clamp((p.x - r.x) / r.width, 0.f, 1.f);
    slider->setValue(slider->minValue + t * (slider->maxValue - slider->minValue));
}
} // namespace

void EventSystem::Update() {
    // Touches: press on Began, click on Ended over the same control.
    for (const Touch& t : Input::touches()) {
        // One finger owns the press at a time. It is recorded even when nothing lies under it, so
        // a finger that lands on empty space and slides onto a button does not press it.
        if (t.phase == TouchPhase::Began && pressedFinger_ < 0) {
            pressed_ = SelectableAt(t.position);
            pressedFinger_ = t.fingerId;
            pressedAt_ = t.position;
            FollowPointer(pressed_.get(), t.position);
        } else if (t.fingerId == pressedFinger_ &&
                   (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary)) {
            FollowPointer(pressed_.get(), t.position);
        } else if (t.fingerId == pressedFinger_ && t.phase == TouchPhase::Ended) {
            Selectable* s = pressed_.get();
            // Measured straight from start to release: an offset of (12, 9) is 15 pixels and still
            // a click, while (12, 16) is 20 and a drag.
            const bool dragged = glm::length(pressedAt_ - t.position) > kDragThreshold;
            // The point is looked up again on release, so a window that has opened over the
            // control meanwhile keeps it from being pressed.
            if (s && !dragged && SelectableAt(t.position) == s) s->Press();
            pressed_ = nullptr;
            pressedFinger_ = -1;
        } else if (t.fingerId == pressedFinger_ && t.phase == TouchPhase::Canceled) {
            pressed_ = nullptr;
            pressedFinger_ = -1;
        }
    }
    // The mouse is read only in frames without touches, so the two do not drive pressed_ in the
    // same frame.
    if (!Input::touches().empty()) return;
    if (pressedFinger_ >= 0) { // the finger left without an Ended frame
        pressed_ = nullptr;
        pressedFinger_ = -1;
    }
    // Mouse: the same with the left button.
    bool down = Input::GetMouseButton(0);
    Vector2 p = Input::mousePosition();
    // Comparing with the previous frame finds the moment of the press; while the button stays
    // held, the control chosen then is kept.
    if (down && !mouseWasDown_) pressed_ = SelectableAt(p);
    if (down) FollowPointer(pressed_.get(), p);
    if (!down && mouseWasDown_) {
        Selectable* s = pressed_.get();
        if (s && SelectableAt(p) == s) s->Press();
        pressed_ = nullptr;
    }
    mouseWasDown_ = down;
}

} // namespace aq

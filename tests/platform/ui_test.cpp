/*
 * Exercises the widgets and the pointer handling on a headless engine, with one canvas built
 * afresh for each UiTest. Static calls such as EventSystem::Click, SelectableAt and
 * IsPointerOverGameObject are asked directly about a point, while played gestures and mouse
 * presses go through engine frames and need an EventSystem component in the scene. What a press
 * reaches depends on draw order, so the order in which siblings are created matters in many cases.
 * Positions are widget centres in pixels with y pointing up, and expected edges are worked out
 * from centre and size. Closed popups, lists and notifications are checked after a further Step.
 */
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/hold_repeat.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace aq;

namespace {

class UiTest : public ::testing::Test {
protected:
    // The engine member is already built when this body runs, which SceneObject::Create relies on,
    // as it is not handed an engine.
    UiTest() {
        canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<Canvas>();
    }
    Engine engine;
    SceneObject* canvasObject = nullptr;
    Transform* canvas() { return &canvasObject->transform(); }

    // A widget with an image that takes the pointer.
    SceneObject* panel(const std::string& name, Transform* parent, Vector2 at, Vector2 size) {
        SceneObject* o = CreateWidget(name, parent, at, size);
        o->AddComponent<Image>();
        return o;
    }
};

TEST_F(UiTest, ListenersAccumulateUntilRemovedAndOnlyInteractableActiveButtonsClick) {
    SceneObject* o = panel("Button", canvas(), {50, 50}, {100, 40});
    auto* b = o->AddComponent<Button>();
    int a = 0, c = 0;
    b->onClick.AddListener([&] { ++a; });
    b->onClick.AddListener([&] { ++c; });
    b->Press();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 1);

    // The two reasons to refuse a press are tried one at a time: first active but not
    // interactable, then interactable but inactive. The single check after both expects the count
    // still at 1.
    b->interactable = false;
    b->Press();
    o->SetActive(false);
    b->interactable = true;
    b->Press();
    EXPECT_EQ(a, 1);

    // Invoking directly (acting "as if clicked") ignores the state, as game code expects.
    b->onClick.Invoke();
    EXPECT_EQ(a, 2);
    b->onClick.RemoveAllListeners();
    b->onClick.Invoke();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b->onClick.listenerCount(), 0);
}

TEST_F(UiTest, ADropdownOpensItsOptionListOverEverythingAndAPickSelects) {
    Screen::width = 720;
    Screen::height = 1280;
    SceneObject* window = panel("Window", canvas(), {360, 640}, {600, 800});
    SceneObject* o = panel("Languages", &window->transform(), {0, 0}, {300, 60});
    Dropdown* d = o->AddComponent<Dropdown>();
    d->AddOptions({"English", "French", "Russian"});
    SceneObject* later = panel("Row below", &window->transform(), {0, -90}, {600, 60}); // drawn after
    later->AddComponent<Button>();
    std::vector<int> seen;
    d->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    // Looks the row up on every call, since closing destroys the list and opening builds new rows.
    // The list must be open, because the lookup result is used without a null check.
    auto itemCentre = [&](int k) {
        Transform* item = FindDeep(*canvas(), "Item " + std::to_string(k));
        const Rect r = item->gameObject().GetComponent<RectTransform>()->screenRect();
        return Vector2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    };

    // The control is centred in the window, which is centred on the screen, so its middle is (360,
    // 640).
    ASSERT_TRUE(EventSystem::Click({360, 640}));
    ASSERT_TRUE(d->expanded());
    EXPECT_TRUE(seen.empty()) << "opening the list changes nothing";
    // Below the control, one row of its height each, over the row that lies there.
    EXPECT_NEAR(itemCentre(0).y, 640 - 30 - 30, 0.01f);
    // The control reaches 30 below its centre and rows are 60 high, so row 2 has its centre 30 +
    // 60 + 60 + 30 = 180 below 640, at 460.
    EXPECT_NEAR(itemCentre(2).y, 640 - 30 - 150, 0.01f);
    // Row 1 has its centre at y 520, on the edge of the later sibling that spans 520 to 580. The
    // list still wins, although that sibling comes after the dropdown in the window.
    EXPECT_EQ(EventSystem::SelectableAt(itemCentre(1))->gameObject().name, "Item 1");
    ASSERT_TRUE(EventSystem::Click(itemCentre(2)));
    // A frame of zero length lets the closed list and its blocker go without moving time on.
    engine.Step(0.f);
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(FindDeep(*canvas(), "Dropdown List"), nullptr);
    EXPECT_EQ(FindDeep(*canvas(), "Blocker"), nullptr);

    // A press elsewhere closes it and reaches nothing below; so does closing the window.
    EventSystem::Click({360, 640});
    // The window spans x 60 to 660, so this point lies outside it: the blocker covers the rest of
    // the screen as well.
    EXPECT_EQ(EventSystem::SelectableAt({50, 50})->gameObject().name, "Blocker");
    EventSystem::Click({50, 50});
    engine.Step(0.f);
    EXPECT_FALSE(d->expanded());
    d->Show();
    // The list hangs elsewhere under the canvas, yet it must go when the window holding its
    // control is hidden. The value list stays at one entry, so neither way of closing counts as a
    // pick.
    window->SetActive(false);
    engine.Step(0.f);
    EXPECT_EQ(FindDeep(*canvas(), "Dropdown List"), nullptr);
    EXPECT_EQ(seen, std::vector<int>{2});

    // Near the bottom of the screen the list opens above the control.
    window->SetActive(true);
    // With the control at y 100, three rows below it would reach 100 - 30 - 180 = -110, off the
    // screen. Opened upwards the list spans 130 to 310, with row 0 still at the top, centred at
    // 280.
    window->transform().localPosition = Vector3(360, 100, 0);
    d->Show();
    EXPECT_NEAR(itemCentre(0).y, 100 + 30 + 150, 0.01f);
    EXPECT_NEAR(itemCentre(2).y, 100 + 30 + 30, 0.01f);
}

TEST_F(UiTest, ValueControlsRaiseOnlyOnChangeAndNeverWithoutNotify) {
    SceneObject* o = CreateWidget("Controls", canvas());
    auto* toggle = o->AddComponent<Toggle>();
    auto* slider = o->AddComponent<Slider>();
    auto* dropdown = o->AddComponent<Dropdown>();
    std::vector<std::string> seen;
    toggle->onValueChanged.AddListener([&](bool v) { seen.push_back(v ? "toggle:on" : "toggle:off"); });
    slider->onValueChanged.AddListener([&](float v) { seen.push_back("slider:" + std::to_string(int(v))); });
    dropdown->onValueChanged.AddListener([&](int v) { seen.push_back("dropdown:" + std::to_string(v)); });

    toggle->setIsOn(true);
    toggle->setIsOn(true); // same value: no event
    // Turns the toggle off silently, so the Press below flips it back on and raises a second
    // "toggle:on" with no "toggle:off" between them.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn());
    toggle->Press(); // a click flips it

    slider->minValue = 0;
    slider->maxValue = 100;
    slider->setValue(50);
    slider->setValue(50);
    // The clamped value is what gets compared and reported: 250 becomes 100, which differs from 50
    // and so raises "slider:100".
    slider->setValue(250); // clamped to 100
    slider->SetValueWithoutNotify(10);
    EXPECT_FLOAT_EQ(slider->value(), 10.f);

    SceneObject* caption = CreateWidget("Label", &o->transform());
    dropdown->captionText = caption->AddComponent<Text>();
    dropdown->AddOptions({"English", "French", "Russian"});
    // Silent towards listeners only: the caption still follows. The value is then already 2, so
    // the setValue(2) below raises nothing.
    dropdown->SetValueWithoutNotify(2);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(dropdown->captionText->text, "Russian");
    dropdown->setValue(2);
    dropdown->setValue(1);
    // Index 9 is clamped to 2, the last of three options, and since the value was 1 this raises
    // "dropdown:2".
    dropdown->setValue(9); // clamped to the last option
    // The option is edited in place, without going through the dropdown, so RefreshShownValue is
    // called to bring the new text to the caption.
    dropdown->options[2].text = "Русский";
    dropdown->RefreshShownValue();
    EXPECT_EQ(dropdown->captionText->text, "Русский");

    EXPECT_EQ(seen, (std::vector<std::string>{"toggle:on", "toggle:on", "slider:50", "slider:100",
                                              "dropdown:1", "dropdown:2"}));
}

TEST_F(UiTest, ScrollPositionsStayWithinTheView) {
    auto* s = CreateWidget("Scroll", canvas())->AddComponent<ScrollRect>();
    s->setHorizontalNormalizedPosition(0.25f);
    // 0.25 + 0.9 = 1.15, which is held at 1.
    s->setHorizontalNormalizedPosition(s->horizontalNormalizedPosition() + 0.9f);
    EXPECT_FLOAT_EQ(s->horizontalNormalizedPosition(), 1.f);
    s->setHorizontalNormalizedPosition(-3.f);
    EXPECT_FLOAT_EQ(s->horizontalNormalizedPosition(), 0.f);
}

TEST_F(UiTest, PopupOpenerOpensAFreshTopmostInstanceOfTheTemplate) {
    SceneObject* tpl = CreateTemplate("MapPref");
    SceneObject* ok = SceneObject::Create("ButtonOk", &tpl->transform());
    ok->AddComponent<Button>();
    SceneObject::Create("Text", &ok->transform())->AddComponent<Text>();
    panel("Other", canvas(), {0, 0}, {10, 10});
    auto* opener = CreateWidget("Opener", canvas())->AddComponent<PopupOpener>();

    // Without a template the opener returns null and logs an error instead of creating anything.
    EXPECT_EQ(opener->OpenPopup(), nullptr);
    EXPECT_TRUE(Log::Contains("no popup template set", LogLevel::Error));

    opener->popupPrefab = tpl;
    SceneObject* first = opener->OpenPopup();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(opener->currentPopup.get(), first);
    EXPECT_EQ(first->name, "MapPref(Clone)");
    EXPECT_EQ(first->transform().parent(), canvas());
    // Being the last child of the canvas puts the popup on top, after both "Other" and the
    // opener's own widget.
    EXPECT_EQ(first->transform().GetSiblingIndex(), canvas()->childCount() - 1);
    EXPECT_EQ(SceneObject::Find("MapPref(Clone)"), first);

    // Listeners live on the instance: a second opening starts clean.
    auto* firstOk = first->transform().Find("ButtonOk")->gameObject().GetComponent<Button>();
    int clicks = 0;
    firstOk->onClick.AddListener([&] { ++clicks; });
    // Changes the instance's label only; the template's text is checked further down and must
    // still be empty, or later popups would inherit the edit.
    first->transform().Find("ButtonOk/Text")->gameObject().GetComponent<Text>()->text = "Cancel";
    SceneObject* second = opener->OpenPopup();
    EXPECT_EQ(opener->currentPopup.get(), second);
    EXPECT_EQ(
        second->transform().Find("ButtonOk")->gameObject().GetComponent<Button>()->onClick.listenerCount(),
        0);
    EXPECT_EQ(tpl->transform().Find("ButtonOk/Text")->gameObject().GetComponent<Text>()->text, "");

    // currentPopup follows the latest opening, so this closes the second popup. The first has to
    // be closed through its own Popup component.
    opener->ClosePopup();
    engine.Step(0.1f);
    EXPECT_FALSE(opener->currentPopup);
    EXPECT_EQ(SceneObject::Find("MapPref(Clone)"), first); // the earlier one stays open
    first->GetComponent<Popup>()->Close();
    engine.Step(0.1f);
    EXPECT_EQ(SceneObject::Find("MapPref(Clone)"), nullptr);
}

TEST_F(UiTest, OrdinaryNotificationsCloseAfterTheirDurationAndNonClosingOnesStay) {
    SceneObject* tpl = CreateTemplate("Notif");
    SceneObject::Create("Title", &tpl->transform())->AddComponent<Text>();
    SceneObject::Create("Message", &tpl->transform())->AddComponent<Text>();
    auto* launcher = CreateWidget("Launcher", canvas())->AddComponent<NotificationLauncher>();
    launcher->duration = 2.f;
    launcher->notificationPrefab = tpl;

    launcher->title = "Buy";
    launcher->message = "Покупка прошла успешно";
    SceneObject* ordinary = launcher->LaunchNotification(false);
    EXPECT_EQ(ordinary->transform().Find("Message")->gameObject().GetComponent<Text>()->text,
              "Покупка прошла успешно");
    // The launcher's fields are reused for the second notification. The first record must still
    // say "Buy", so each launch keeps its own copy of the title.
    launcher->title = "Error";
    launcher->message = "failed";
    launcher->LaunchNotification(true);

    ASSERT_EQ(launcher->launched.size(), 2u);
    EXPECT_EQ(launcher->launched[0].title, "Buy");
    EXPECT_FALSE(launcher->launched[0].nonClosing);
    EXPECT_TRUE(launcher->launched[1].nonClosing);

    // 1.5 s is short of the 2 s duration; the next run brings the total to 2.5 s, past it.
    engine.Run(1.5f, 0.1f);
    EXPECT_TRUE(launcher->launched[0].isOpen());
    engine.Run(1.f, 0.1f);
    EXPECT_FALSE(launcher->launched[0].isOpen());
    engine.Run(30.f, 0.5f);
    EXPECT_TRUE(launcher->launched[1].isOpen());
    // Non-closing only switches off the timer: an explicit Close still works.
    launcher->launched[1].instance->GetComponent<Notification>()->Close();
    engine.Step(0.1f);
    EXPECT_FALSE(launcher->launched[1].isOpen());
}

TEST_F(UiTest, OptionSelectorWrapsBothWays) {
    auto* sel = CreateWidget("Quality", canvas())->AddComponent<OptionSelector>();
    sel->label = CreateWidget("Label", canvas())->AddComponent<Text>();
    std::vector<int> changes;
    sel->onValueChanged.AddListener([&](int i) { changes.push_back(i); });
    sel->Next(); // no options: nothing happens
    for (auto name : {"Low", "Medium", "High"}) sel->AddOption(name);
    // From index 0 this wraps back to 2. The two Next calls then give 0, again by wrapping, and 1,
    // which makes the expected list 2, 0, 1.
    sel->Previous();
    EXPECT_EQ(sel->index(), 2);
    EXPECT_EQ(sel->label->text, "High");
    sel->Next();
    sel->Next();
    sel->setIndex(1); // unchanged: no event
    sel->SetIndexWithoutNotify(0);
    EXPECT_EQ(sel->currentText(), "Low");
    EXPECT_EQ(changes, (std::vector<int>{2, 0, 1}));
}

TEST(ColorGradientTest, EvaluatesLinearlyBetweenKeysAndHoldsTheEnds) {
    // The keys are deliberately out of order (1, 0, 0.5), so the gradient has to sort them itself.
    // At 0.25 the colour is halfway from red to green, (0.5, 0.5, 0); outside 0 to 1 the nearest
    // end colour holds.
    ColorGradient g({{Color{0, 0, 1, 1}, 1.f}, {Color{1, 0, 0, 1}, 0.f}, {Color{0, 1, 0, 1}, 0.5f}});
    struct Case {
        float t;
        Color want;
    } cases[] = {
        {-1.f, {1, 0, 0, 1}}, {0.f, {1, 0, 0, 1}},         {0.25f, {0.5f, 0.5f, 0, 1}},
        {0.5f, {0, 1, 0, 1}}, {0.75f, {0, 0.5f, 0.5f, 1}}, {2.f, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        Color got = g.Evaluate(c.t);
        EXPECT_FLOAT_EQ(got.r, c.want.r) << c.t;
        EXPECT_FLOAT_EQ(got.g, c.want.g) << c.t;
        EXPECT_FLOAT_EQ(got.b, c.want.b) << c.t;
    }
    // A gradient without keys gives white.
    EXPECT_EQ(ColorGradient().Evaluate(0.3f), Color::white);
}

TEST_F(UiTest, PointerOverWidgetCountsOnlyActiveRaycastTargetsUnderActiveCanvases) {
    SceneObject* window = panel("Window", canvas(), {200, 200}, {100, 100}); // 150..250
    SceneObject* label = CreateWidget("Label", canvas(), {600, 600}, {50, 50});
    auto* text = label->AddComponent<Text>();
    // The label lies under one of the tested points, and this flag alone keeps it from counting
    // there.
    text->raycastTarget = false;
    Input& in = engine.input();

    struct Case {
        Vector2 pointer;
        // The corner (150, 250) counts as inside, while one pixel further left does not.
        bool over;
    } cases[] = {{{200, 200}, true}, {{150, 250}, true}, {{149, 200}, false}, {{600, 600}, false}};
    for (const Case& c : cases) {
        in.setPointer(c.pointer);
        EXPECT_EQ(EventSystem::IsPointerOverGameObject(), c.over) << c.pointer.x << "," << c.pointer.y;
    }

    in.setPointer({200, 200});
    window->SetActive(false);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
    window->SetActive(true);
    // The window itself is active again here, so the negative answer comes from its inactive
    // canvas.
    canvasObject->SetActive(false);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
    canvasObject->SetActive(true);

    // A widget outside any canvas never takes the pointer.
    panel("Loose", nullptr, {800, 100}, {50, 50});
    in.setPointer({800, 100});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());

    // A touch on a widget counts, wherever the pointer is.
    in.setPointer({10, 10});
    in.beginTouch(3, {210, 190});
    // The pointer is put back on empty ground after the touch begins, so a positive answer can
    // only come from the touch. Touch 4 was never begun and counts as over nothing.
    in.setPointer({10, 10});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(3));
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(4));
    in.moveTouch(3, {400, 400});
    in.setPointer({10, 10});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
}

TEST_F(UiTest, TapsClickTheTopmostControlAndCoveredOrMissedButtonsStayQuiet) {
    CreateWidget("EventSystem", nullptr)->AddComponent<EventSystem>();
    SceneObject* under = panel("Under", canvas(), {100, 100}, {100, 100});
    auto* b = under->AddComponent<Button>();
    SceneObject* label = CreateWidget("Text", &under->transform(), {0, 0}, {80, 20}); // a label on the button
    label->AddComponent<Text>();
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });

    // The label is the topmost thing hit but has no control of its own, so the press goes up to
    // its parent button.
    TouchGestures::Play(engine, TouchGestures::Tap({100, 100}), 0.02f); // on the label: reaches the button
    EXPECT_EQ(clicks, 1);
    TouchGestures::Play(engine, TouchGestures::Drag({100, 100}, {400, 400}, 3), 0.02f); // released off it
    TouchGestures::Play(engine, TouchGestures::Cancelled({100, 100}, 1), 0.02f);
    EXPECT_EQ(clicks, 1);

    // The cover spans 70 to 170 and the button 50 to 150. At (130, 130) the cover is hit first
    // and, having no button, swallows the click; (60, 60) lies on the button alone.
    panel("Cover", canvas(), {120, 120}, {100, 100}); // a later sibling, drawn on top
    EXPECT_FALSE(EventSystem::Click({130, 130}));
    EXPECT_TRUE(EventSystem::Click({60, 60}));
    EXPECT_EQ(clicks, 2);

    Input& in = engine.input(); // the mouse does the same
    in.setPointer({60, 60});
    in.setMouseButton(0, true);
    // Press and release need a frame each, or the engine would never see the button held.
    engine.Step(0.02f);
    in.setMouseButton(0, false);
    engine.Step(0.02f);
    EXPECT_EQ(clicks, 3);
}

TEST_F(UiTest, AHeldButtonRepeatsUntilTheFingerLiftsOrSlidesOff) {
    CreateWidget("EventSystem", nullptr)->AddComponent<EventSystem>();
    SceneObject* o = panel("Feed", canvas(), {100, 100}, {100, 100});
    auto* b = o->AddComponent<Button>();
    o->AddComponent<HoldRepeat>(); // 0.3 s, then 15 a second
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    const Vector2 on{100, 100}, off{400, 400};
    // Began, `still` frames of 0.02 s resting at `rest`, Ended there.
    auto press = [](Vector2 from, Vector2 rest, int still) {
        TouchFrames f{{{0, from, Vector2(0.f), TouchPhase::Began}}};
        // Comparing x is enough, because the two points used here differ in it. The move gets a
        // frame of its own before the resting frames.
        if (rest.x != from.x) f.push_back({{0, rest, rest - from, TouchPhase::Moved}});
        for (int i = 0; i < still; ++i) f.push_back({{0, rest, Vector2(0.f), TouchPhase::Stationary}});
        f.push_back({{0, rest, Vector2(0.f), TouchPhase::Ended}});
        return f;
    };
    TouchFrames slidOff = press(on, on, 30); // 0.6 s on: five repeats; then off, and released there
    // Replaces the final Ended frame with a move off the button, so the finger leaves while still
    // down. The 20 frames after it last 0.4 s, long enough for several more repeats if sliding off
    // did not stop them.
    slidOff.back() = {{0, off, off - on, TouchPhase::Moved}};
    for (int i = 0; i < 20; ++i) slidOff.push_back({{0, off, Vector2(0.f), TouchPhase::Stationary}});
    slidOff.push_back({{0, off, Vector2(0.f), TouchPhase::Ended}});
    struct Case {
        const char* what;
        // Repeats fall at 0.3 s and every 1/15 s after. In 0.6 s that is 0.3, 0.367, 0.433, 0.5
        // and 0.567, so five; in 1 s it is eleven, and the release adds one more click to make 12.
        TouchFrames frames;
        bool interactable;
        int clicks;
    } cases[] = {
        {"a tap acts once", press(on, on, 0), true, 1},
        {"a second held: eleven repeats and the release", press(on, on, 50), true, 12},
        {"slid off: the repeats stop and the release is no click", slidOff, true, 5},
        {"begun elsewhere and slid on: nothing", press(off, on, 50), true, 0},
        {"not interactable: nothing", press(on, on, 50), false, 0},
    };
    for (Case& c : cases) {
        clicks = 0;
        b->interactable = c.interactable;
        TouchGestures::Play(engine, c.frames, 0.02f);
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(UiTest, AnOpenPopupsDimTakesThePointerFromEverythingDrawnBeforeIt) {
    auto button = [&](const char* name, Transform* parent, Vector2 at) {
        return panel(name, parent, at, {80, 40})->AddComponent<Button>();
    };
    Button* behind = button("Behind", canvas(), {60, 60}); // outside the popup's panel
    Button* under = button("Under", canvas(), {300, 300}); // beneath the panel
    // This holder's place among its siblings decides what the popup covers: the buttons made
    // before it are blocked, the one made after it is not.
    SceneObject* holder = CreateWidget("Popups", canvas(), {300, 300}, {10, 10});
    Button* after = button("After", canvas(), {60, 500}); // drawn after the popups
    SceneObject* tpl = CreateTemplate("Dialog");
    tpl->AddComponent<RectTransform>()->sizeDelta = {200, 200};
    tpl->AddComponent<Image>();
    Button* ok = button("ButtonOk", &tpl->transform(), {0, 0});
    auto* opener = holder->AddComponent<PopupOpener>();
    // Puts the popup under the holder; with no parent set, as in the earlier opener test, it goes
    // under the canvas.
    opener->parent = &holder->transform();
    opener->popupPrefab = tpl;

    SceneObject* dialog = opener->OpenPopup();
    Button* dialogOk = dialog->transform().Find("ButtonOk")->gameObject().GetComponent<Button>();
    // The button found must belong to the opened copy, since the table below compares by pointer
    // and the template's button would never be hit.
    ASSERT_NE(dialogOk, ok);
    struct Case {
        Vector2 at;
        Selectable* open; // what a press there reaches while the dialog is open
        // The same points are asked twice, with the dialog open and after it has closed. (300,
        // 300) tells the two apart best: the dialog's button lies exactly over "Under", which gets
        // the press back afterwards.
        Selectable* closed;
    } cases[] = {
        {{60, 60}, nullptr, behind},    {{300, 300}, dialogOk, under},
        {{360, 360}, nullptr, nullptr}, // the panel, off its button
        {{60, 500}, after, after},      {{600, 900}, nullptr, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(EventSystem::SelectableAt(c.at), c.open) << c.at.x << "," << c.at.y;
    engine.input().setPointer({600, 900});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject()) << "a tap on the dim does not reach the world";

    dialog->GetComponent<Popup>()->Close();
    engine.Step(0.1f);
    for (const Case& c : cases)
        EXPECT_EQ(EventSystem::SelectableAt(c.at), c.closed) << c.at.x << "," << c.at.y;
    // The pointer still rests at (600, 900), where no widget lies, so only the dim could have been
    // holding it.
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
}

TEST_F(UiTest, ASliderHeldDownFollowsThePointerAlongItsWidth) {
    CreateWidget("EventSystem", nullptr)->AddComponent<EventSystem>();
    SceneObject* o = panel("Volume", canvas(), {200, 100}, {200, 40}); // x from 100 to 300
    auto* s = o->AddComponent<Slider>();
    s->maxValue = 100.f;
    s->wholeNumbers = true;
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

    // Two steps put the finger at x 150, 200 and 250. Over a width of 200 starting at 100 that is
    // 25, 50 and 75, and letting go raises no further event.
    TouchGestures::Play(engine, TouchGestures::Drag({150, 100}, {250, 100}, 2), 0.02f);
    EXPECT_EQ(s->value(), 75.f) << "where the finger let go";
    EXPECT_EQ(seen, (std::vector<float>{25.f, 50.f, 75.f}));
    TouchGestures::Play(engine, TouchGestures::Drag({290, 100}, {900, 100}, 1), 0.02f);
    EXPECT_EQ(s->value(), 100.f) << "past the end it stays at the end";

    s->interactable = false;
    // x 110 would mean the value 5 if the slider moved.
    TouchGestures::Play(engine, TouchGestures::Tap({110, 100}), 0.02f);
    EXPECT_EQ(s->value(), 100.f) << "a slider that is not interactable does not move";

    s->interactable = true; // the mouse does the same
    Input& in = engine.input();
    in.setPointer({120, 100});
    in.setMouseButton(0, true);
    engine.Step(0.02f);
    in.setMouseButton(0, false);
    engine.Step(0.02f);
    // (120 - 100) / 200 of the full range is 10.
    EXPECT_EQ(s->value(), 10.f);
}

} // namespace

namespace {

// A row of five 100-pixel buttons in a 200-pixel view: only two show at a time.
TEST_F(UiTest, AScrollViewShowsItsContentThroughItsViewAndADragScrollsWithoutClicking) {
    CreateWidget("EventSystem", nullptr)->AddComponent<EventSystem>();
    SceneObject* view = panel("View", canvas(), {300, 100}, {200, 100});
    SceneObject* content = CreateWidget("Content", &view->transform(), {0, 0}, {200, 100});
    // With no padding or spacing the five items make a row of exactly 500 pixels, so a view of 200
    // leaves 300 to scroll. The positions below rest on that.
    content->AddComponent<LayoutGroup>()->padding = 0.f;
    content->GetComponent<LayoutGroup>()->spacing = 0.f;
    std::vector<int> clicks(5, 0);
    for (int i = 0; i < 5; ++i) {
        SceneObject* b = panel("Item" + std::to_string(i), &content->transform(), {0, 0}, {100, 100});
        b->AddComponent<Button>()->onClick.AddListener([&clicks, i] { ++clicks[static_cast<size_t>(i)]; });
    }
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->vertical = false;
    scroll->content = content->GetComponent<RectTransform>();
    engine.Step(0.02f); // laid out and placed at the left end
    engine.Step(0.02f);

    struct Case {
        float position;
        int leftItem; // the item under the view's left half
    };
    // A position shifts the content left by that share of 300. The click at x 210 is 10 pixels
    // into the view, so it lands on content pixel 10, 310 or 160: items 0, 3 and 1.
    for (Case c : {Case{0.f, 0}, Case{1.f, 3}, Case{0.5f, 1}}) {
        scroll->setHorizontalNormalizedPosition(c.position);
        // Moves the content at once, so the click below meets the new layout without a frame in
        // between.
        scroll->PlaceContent();
        std::fill(clicks.begin(), clicks.end(), 0);
        EXPECT_TRUE(EventSystem::Click({210, 100})) << c.position;
        EXPECT_EQ(clicks[static_cast<size_t>(c.leftItem)], 1) << c.position;
    }
    // An item scrolled out of the view takes no click where it would be.
    scroll->setHorizontalNormalizedPosition(0.f);
    scroll->PlaceContent();
    // Item 2 would lie here, at content pixel 250, but the view ends at x 400.
    EXPECT_FALSE(EventSystem::Click({450, 100}));

    // Dragging 150 pixels to the left scrolls half the range (300 pixels) and presses nothing.
    std::fill(clicks.begin(), clicks.end(), 0);
    // The content follows the finger, so it is let go over the same item it pressed: content pixel
    // 150, item 1, both times. The drag alone must keep that from being a click.
    TouchGestures::Play(engine, TouchGestures::Drag({350, 100}, {200, 100}, 5), 0.02f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-4f);
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), 1), 0);
}

} // namespace

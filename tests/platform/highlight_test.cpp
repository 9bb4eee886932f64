// The highlight overlay: the spotlight over a widget, the hint in the widest dark margin, fades,
// dismissing with and without the action, presses on the dark area and the pointer test.
#include "platform/engine.h"
#include "platform/highlight.h"
#include "platform/input.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aq;

namespace {

// Drives a highlight overlay through a real engine and checks what it reports and which widget
// receives the pointer. The fixture builds two canvases, an interface with two buttons and a
// tutorial layer sorted above it that holds the overlay. The tests show a spotlight, then read its
// state back as a view snapshot, so a new view has to be taken after each change. Fades and
// touches advance only through engine steps, whereas showing, dismissing without a fade and direct
// presses take effect within the call.
constexpr float kFrame = 1.f / 60.f;

class HighlightTest : public ::testing::Test {
protected:
    HighlightTest() {
        SceneObject* ui = CreateWidget("Interface", nullptr, {0.f, 0.f}, {1280.f, 720.f});
        ui->AddComponent<Canvas>();
        SceneObject* b = CreateWidget("Button", &ui->transform(), {1200.f, 60.f}, {140.f, 48.f});
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        SceneObject* other = CreateWidget("Other", &ui->transform(), {100.f, 600.f}, {100.f, 40.f});
        other->AddComponent<Image>();
        otherButton = other->AddComponent<Button>();

        SceneObject* top = CreateWidget("Tutorial", nullptr, {0.f, 0.f}, {1280.f, 720.f});
        top->AddComponent<Canvas>()->sortingOrder = 100;
        SceneObject* o = CreateWidget("Highlight", &top->transform(), {640.f, 360.f}, {1280.f, 720.f});
        o->AddComponent<HighlightMask>();
        overlay = o->AddComponent<HighlightOverlay>();
        // With no fade by default, a Show without options is fully up, and a Dismiss complete,
        // before the call returns. Tests that pass their own options have to set the fade again,
        // because these defaults are not merged into them.
        overlay->defaultOptions.fadeDuration = 0.f;
        engine.Step(kFrame);
    }
    RectTransform& buttonRect() { return *button->gameObject().GetComponent<RectTransform>(); }
    // The action holds a reference to the caller's counter, so that counter must outlive every run
    // of the action.
    HighlightOptions Counting(int& runs, bool onClick = false, float fade = 0.f) {
        HighlightOptions o;
        o.dismissOnClick = onClick;
        o.dismissAction = [&runs] { ++runs; };
        o.fadeDuration = fade;
        return o;
    }

    // The engine is a member, so it exists before the constructor body creates widgets. The
    // pointers below are borrowed from the scene and the fixture never deletes them.
    Engine engine;
    Button* button = nullptr;
    Button* otherButton = nullptr;
    HighlightOverlay* overlay = nullptr;
    int clicks = 0;
};

TEST_F(HighlightTest, TheSpotlightLeavesItsElementPressableAndCoversEverythingElse) {
    HighlightOptions opt;
    // The order is left, right, top, bottom, with y growing upwards: the bottom edge is 36 - 15 =
    // 21 and the top 84 + 5 = 89, giving a height of 68. The right edge would be 1270 + 20 = 1290
    // and is cut to 1280, so the width is 160.
    opt.margins = {10.f, 20.f, 5.f, 15.f};
    opt.fadeDuration = 0.f;
    overlay->Show(buttonRect(), opt);
    const HighlightView v = overlay->view();
    ASSERT_TRUE(v.visible);
    // (1130, 36, 140, 48) widened by the margins, then cut at the screen's right edge.
    EXPECT_FLOAT_EQ(v.spotlight.x, 1120.f);
    EXPECT_FLOAT_EQ(v.spotlight.y, 21.f);
    EXPECT_FLOAT_EQ(v.spotlight.width, 160.f);
    EXPECT_FLOAT_EQ(v.spotlight.height, 68.f);

    EXPECT_TRUE(EventSystem::Click({1200.f, 60.f}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventSystem::SelectableAt({100.f, 600.f}), nullptr) << "the dark area covers other buttons";
    // A null selectable alone could mean that nothing was hit; this shows that the overlay itself
    // is in front.
    EXPECT_EQ(&EventSystem::RaycastAll({100.f, 600.f}).front()->gameObject(), &overlay->gameObject());

    overlay->Dismiss(false);
    EXPECT_FALSE(overlay->view().visible);
    EXPECT_EQ(EventSystem::SelectableAt({100.f, 600.f}), otherButton) << "hidden, it takes no pointer";
}

TEST_F(HighlightTest, TheHintGoesNextToTheSpotlightInTheWidestDarkMarginWithAnArrowToIt) {
    // Worked for the first case: the band above starts at 100, the gap moves it to 172, the depth
    // is cut to 160 and the inset leaves y = 188 and height 128. Bands at the sides keep their
    // whole width: 1100 - 72 - 32 = 996 in the third case.
    struct Case {
        Rect element;
        Rect hint; // the band's part past the 72 px gap, at most 160 deep, inset by 16 px
        bool pointer;
        Vector2 from, to;
    } cases[] = {
        // along the bottom: above it
        {{0.f, 0.f, 1280.f, 100.f}, {16.f, 188.f, 1248.f, 128.f}, true, {640.f, 188.f}, {640.f, 100.f}},
        // along the top: below it
        {{0.f, 600.f, 1280.f, 120.f}, {16.f, 384.f, 1248.f, 128.f}, true, {640.f, 512.f}, {640.f, 600.f}},
        // right edge: left of it, pointing right
        {{1100.f, 0.f, 180.f, 720.f}, {16.f, 16.f, 996.f, 688.f}, true, {1012.f, 360.f}, {1100.f, 360.f}},
        // the right band is widest; the arrow stays level with the spotlight
        {{100.f, 0.f, 200.f, 100.f}, {388.f, 16.f, 876.f, 688.f}, true, {388.f, 50.f}, {300.f, 50.f}},
        // a thin band keeps all its room for the text, and has none for an arrow
        {{0.f, 0.f, 1280.f, 620.f}, {16.f, 636.f, 1248.f, 68.f}, false, {}, {}},
    };
    for (const Case& c : cases) {
        // No Dismiss is needed between cases, since each Show replaces the spotlight before it.
        overlay->Show(c.element);
        overlay->ShowText("Buy this fish");
        const HighlightView v = overlay->view();
        EXPECT_EQ(v.hint, "Buy this fish");
        EXPECT_FLOAT_EQ(v.hintRect.x, c.hint.x);
        EXPECT_FLOAT_EQ(v.hintRect.y, c.hint.y);
        EXPECT_FLOAT_EQ(v.hintRect.width, c.hint.width);
        EXPECT_FLOAT_EQ(v.hintRect.height, c.hint.height);
        // Stops the test on a mismatch, so the end points are compared only when an arrow was both
        // expected and drawn.
        ASSERT_EQ(v.pointer, c.pointer) << c.element.y;
        if (!c.pointer) continue;
        EXPECT_FLOAT_EQ(v.pointerFrom.x, c.from.x);
        EXPECT_FLOAT_EQ(v.pointerFrom.y, c.from.y);
        EXPECT_FLOAT_EQ(v.pointerTo.x, c.to.x);
        EXPECT_FLOAT_EQ(v.pointerTo.y, c.to.y);
    }
    overlay->ShowText("");
    EXPECT_TRUE(overlay->view().hint.empty());
    EXPECT_FALSE(overlay->view().pointer) << "no hint, no arrow";
}

TEST_F(HighlightTest, DismissFadesOutThenRunsTheActionOnceOrNotAtAll) {
    int runs = 0;
    overlay->Show(buttonRect(), Counting(runs, false, 0.5f));
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(overlay->view().alpha, 0.5f);
    EXPECT_FLOAT_EQ(overlay->view().color.a, 0.375f) << "the colour's alpha scaled by the fade";
    // This brings the total to 0.75 s of a 0.5 s fade, so alpha must stop at 1 and not run past
    // it.
    engine.Step(0.5f);
    EXPECT_FLOAT_EQ(overlay->view().alpha, 1.f);

    overlay->Dismiss(true);
    overlay->Dismiss(true); // already fading out
    engine.Step(0.25f);
    EXPECT_TRUE(overlay->showing());
    EXPECT_EQ(runs, 0) << "the action runs after the fade";
    // 0.55 s have now passed since the dismissal, more than the 0.5 s fade, so the overlay hides
    // and the action runs within this step.
    engine.Step(0.3f);
    EXPECT_FALSE(overlay->showing());
    EXPECT_EQ(runs, 1);
    overlay->Dismiss(true); // hidden: nothing
    EXPECT_EQ(runs, 1);

    overlay->Show(buttonRect(), Counting(runs));
    overlay->Dismiss(false);
    EXPECT_FALSE(overlay->showing());
    EXPECT_EQ(runs, 1) << "dismissed without its action";
}

TEST_F(HighlightTest, ShowingOverASpotlightHidesItAtOnceAndRunsItsAction) {
    int first = 0, second = 0;
    overlay->Show(buttonRect(), Counting(first, false, 1.f));
    overlay->Show(Rect{0.f, 0.f, 10.f, 10.f}, Counting(second));
    // No step has run since the first Show, so its one-second fade cannot have delayed the action.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FLOAT_EQ(overlay->view().spotlight.width, 10.f);

    // One fading out without its action is replaced without running it.
    overlay->Show(buttonRect(), Counting(first, false, 1.f));
    // The Show just above already replaced the 10-pixel spotlight and took second to 1. This
    // dismissal drops the action of the newer one, which is still fading when the next Show
    // replaces it, so first stays at 1.
    overlay->Dismiss(false);
    overlay->Show(buttonRect(), Counting(second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1) << "the second spotlight was replaced while showing";
}

TEST_F(HighlightTest, PressesOnTheDarkAreaDismissOnlyWithDismissOnClick) {
    int runs = 0;
    overlay->Show(buttonRect(), Counting(runs, false));
    // Press and release each get a frame of their own, so the engine handles the tap as two
    // separate input states.
    engine.input().beginTouch(0, {100.f, 600.f});
    engine.Step(kFrame);
    engine.input().endTouch(0);
    engine.Step(kFrame);
    EXPECT_TRUE(overlay->showing());
    EXPECT_EQ(runs, 0);

    overlay->Show(buttonRect(), Counting(runs, true));
    EXPECT_EQ(runs, 1) << "replacing the first ran its action";
    // The overlay has to stay up here even though dismissOnClick is set, because the point lies
    // inside the spotlight.
    EXPECT_FALSE(overlay->PressAt({1200.f, 60.f})) << "a press in the spotlight is not on the dark area";
    EXPECT_TRUE(overlay->showing());
    engine.input().beginTouch(0, {100.f, 600.f});
    engine.Step(kFrame);
    engine.input().endTouch(0);
    engine.Step(kFrame);
    EXPECT_FALSE(overlay->showing());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(otherButton->onClick.listenerCount(), 0);
}

TEST_F(HighlightTest, AShowWithoutOptionsCopiesTheDefaultsAtThatMoment) {
    int runs = 0;
    overlay->defaultOptions = Counting(runs, true);
    overlay->defaultOptions.color = {0.f, 0.f, 0.f, 0.5f};
    overlay->Show(buttonRect());
    overlay->defaultOptions = HighlightOptions{}; // later changes do not reach the one showing
    EXPECT_TRUE(overlay->currentOptions().dismissOnClick);
    EXPECT_FLOAT_EQ(overlay->view().color.a, 0.5f);
    // The counter can only be reached through the copied options, as the defaults were replaced
    // above. The copied fade is zero, so the action runs inside this call.
    overlay->PressAt({10.f, 10.f});
    EXPECT_EQ(runs, 1);
}

} // namespace

// Link markup in text labels and the link under a point in the headless grid layout.
#include "platform/engine.h"
#include "platform/text_links.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

TEST(TextLinks, MarkupGivesTheShownTextAndEachLinkSpanInCharacters) {
    const LinkedText t =
        TextLinks::Parse("Read <link=\"https://a.org\">the rules</link> or <link=b>ёж</link><link=x>open");
    EXPECT_EQ(t.shown, "Read the rules or ёж<link=x>open");
    ASSERT_EQ(t.links.size(), 2u);
    EXPECT_EQ(t.links[0].linkId, "https://a.org");
    EXPECT_EQ(t.links[0].firstCharacter, 5);
    EXPECT_EQ(t.links[0].characterCount, 9);
    EXPECT_EQ(t.links[1].linkId, "b");
    EXPECT_EQ(t.links[1].firstCharacter, 18);
    EXPECT_EQ(t.links[1].characterCount, 2) << "characters, not bytes";
}

TEST(TextLinks, ThePointFindsTheLinkUnderItOrNone) {
    Engine engine;
    // Top left at (0, 100); fontSize 10: characters 6 px wide, lines 12 px high, 10 per line.
    SceneObject* o = CreateWidget("Label", nullptr, {30.f, 50.f}, {60.f, 100.f});
    Text* label = o->AddComponent<Text>();
    label->fontSize = 10;
    label->text = "Go <link=\"https://a.org\">here</link> and <link=\"https://b.org\">there</link>";
    // "Go here and there": "here" is characters 3-6 (x 18..42, first line), "there" 12-16 wraps
    // to the second line at characters 2-6 (x 12..42).
    struct Case {
        Vector2 at;
        int link;
    } cases[] = {{{20.f, 95.f}, 0}, {{41.f, 89.f}, 0},  {{5.f, 95.f}, -1},  {{20.f, 82.f}, 1},
                 {{5.f, 82.f}, -1}, {{20.f, 40.f}, -1}, {{200.f, 95.f}, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(TextLinks::FindIntersectingLink(*label, c.at, nullptr), c.link) << c.at.x << "," << c.at.y;
    EXPECT_EQ(TextLinks::LinkId(*label, 1), "https://b.org");
    EXPECT_EQ(TextLinks::LinkId(*label, 2), "");
}

} // namespace

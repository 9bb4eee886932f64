/*
 * Checks how markup is split into the bytes to show and one colour index per byte, with the
 * colours themselves in a separate list. Colours flattens the indices into a string, so a table
 * row can state text and colouring side by side. Single colour values, named and hex, then go
 * straight through ParseColor.
 */
#include "platform/rich_text.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

// The colour each shown byte is drawn in, as a string: '.' the label's own, else the index.
std::string Colours(const RichText& r) {
    // One character per byte keeps the string aligned with the shown text; the digits hold for
    // indices 0 to 9.
    std::string s;
    for (int c : r.colorIndex) s += c < 0 ? '.' : static_cast<char>('0' + c);
    return s;
}

TEST(RichText, MarkupIsTakenOutAndItsColoursKeptPerCharacter) {
    // In the nested row a takes index 0, b takes 1, the inner close brings c back to 0, and d is
    // outside both: "010.".
    struct Case {
        const char* markup;
        const char* shown;
        const char* colours;
    } cases[] = {
        {"You received $<color=yellow>500</color>", "You received $500", "..............000"},
        {"<color=black>321 + </color>2m 30s", "321 + 2m 30s", "000000......"},
        {"<color=#FF000080>a<color=blue>b</color>c</color>d", "abcd", "010."},
        {"<b>bold</b> <size=30>big</size> <i>it</i>", "bold big it", "..........."},
        {"plain", "plain", "....."},
        {"", "", ""},
        // Shown as written: unknown or malformed tags, unmatched closes, a lone '<'.
        {"<u>x</u>", "<u>x</u>", "........"},
        {"<color=nope>x</color>", "<color=nope>x</color>", "....................."},
        {"x</color>", "x</color>", "........."},
        {"a < b <b>c</b>", "a < b c", "......."},
        {"<color=red>open", "open", "0000"},
        {"<b>x</i></b>", "x</i>", "....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const RichText r = RichText::Parse(c.markup);
        EXPECT_EQ(r.shown, c.shown);
        EXPECT_EQ(Colours(r), c.colours);
    }
}

TEST(RichText, ColoursByNameAndHex) {
    EXPECT_EQ(RichText::ParseColor("#FF8000"), (Color{1.f, 128.f / 255.f, 0.f, 1.f}));
    EXPECT_EQ(RichText::ParseColor("#00000000"), (Color{0.f, 0.f, 0.f, 0.f}));
    EXPECT_EQ(RichText::ParseColor("black"), Color::black);
    // Names are case-sensitive: yellow is accepted in the table above, Yellow is not.
    for (const char* bad : {"#FF80", "#GG0000", "Yellow", "", "#"})
        EXPECT_FALSE(RichText::ParseColor(bad)) << bad;
    const RichText r = RichText::Parse("<color=\"#00FF00\">g</color>");
    // ASSERT ends the test on a wrong size, before colors[0] is read.
    ASSERT_EQ(r.colors.size(), 1u);
    EXPECT_EQ(r.colors[0], (Color{0.f, 1.f, 0.f, 1.f}));
}

} // namespace

#pragma once
// Links inside text labels: markup <link="ID">shown text</link> (also <link=ID>), and the
// question which link lies under a screen point. The headless layout is a fixed grid: every
// character advances 0.6 x fontSize, lines are 1.2 x fontSize high, text starts at the
// label's top left and wraps at its width. A renderer that lays text out otherwise installs
// its glyph boxes with SetGlyphLayout, so hit tests match what is drawn.
#include "platform/ui.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

class Camera;

struct TextLinkInfo {
    std::string linkId;
    int firstCharacter = 0; // index among the shown characters (code points)
    int characterCount = 0;
};

struct LinkedText {
    std::string shown; // the text without link markup
    std::vector<TextLinkInfo> links;
};

class TextLinks {
public:
    // One box per shown character (code point) of `shown` in `label`, in screen pixels.
    using GlyphLayout = std::function<std::vector<Rect>(const Text& label, const std::string& shown)>;

    // Unclosed or malformed tags are shown as written.
    static LinkedText Parse(std::string_view markup);
    // The index of the link of `label` under `screenPoint`, or -1. `camera` is for labels on a
    // world-space canvas; screen-space labels (all of ours) ignore it.
    static int FindIntersectingLink(const Text& label, Vector2 screenPoint, const Camera* camera);
    // The id of link `index` of `label`; empty when there is no such link.
    static std::string LinkId(const Text& label, int index);

    static std::vector<Rect> GridLayout(const Text& label, const std::string& shown);
    // An empty layout restores the grid.
    static void SetGlyphLayout(GlyphLayout layout);
};

} // namespace aq

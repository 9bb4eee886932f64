/*
 * Parses link markup out of label text and finds which link lies under a point. Parse yields the
 * shown text plus one range of code points per link, and the glyph layout yields one box per code
 * point of that same text, so a character index means the same thing in both. FindIntersectingLink
 * and LinkId parse the label's text again on each call, so an index is valid only while the text
 * stays the same.
 */
#include "platform/text_links.h"

#include <utility>

namespace aq {

namespace {

// Built on first use. SetGlyphLayout replaces it and FindIntersectingLink calls it.
TextLinks::GlyphLayout& layout() {
    static TextLinks::GlyphLayout l = TextLinks::GridLayout;
    return l;
}

// UTF-8 continuation bytes have the form 10xxxxxx. In the two-byte sequence C3 A9 only C3 counts.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Code points in `s` (continuation bytes of UTF-8 are not counted).
int CodePoints(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Reads `<link="ID">` or `<link=ID>` at `at`; on success sets `id` and the position after '>'.
bool OpenTag(std::string_view s, size_t at, std::string& id, size_t& after) {
    constexpr std::string_view open = "<link=";
    if (s.substr(at, open.size()) != open) return false;
    size_t p = at + open.size();
    if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
        const char q = s[p];
        const size_t end = s.find(q, p + 1);
        // A quoted id may contain '>', but its closing quote must be followed directly by '>'.
        if (end == std::string_view::npos || end + 1 >= s.size() || s[end + 1] != '>') return false;
        id = std::string(s.substr(p + 1, end - p - 1));
        after = end + 2;
        return true;
    }
    const size_t end = s.find('>', p);
    if (end == std::string_view::npos) return false;
    id = std::string(s.substr(p, end - p));
    after = end + 1;
    return true;
}

} // namespace

LinkedText TextLinks::Parse(std::string_view s) {
    constexpr std::string_view close = "</link>";
    LinkedText out;
    size_t i = 0;
    while (i < s.size()) {
        std::string id;
        size_t after = 0;
        if (s[i] == '<' && OpenTag(s, i, id, after)) {
            const size_t end = s.find(close, after);
            if (end != std::string_view::npos) {
                const std::string_view body = s.substr(after, end - after);
                // Counted before the body is appended: "Go <link=a>here</link>" gives first 3,
                // count 4.
                out.links.push_back({std::move(id), CodePoints(out.shown), CodePoints(body)});
                out.shown += body;
                i = end + close.size();
                continue;
            }
        }
        // Without a complete link the '<' is copied like other text and scanning goes on behind
        // it.
        out.shown += s[i++];
    }
    return out;
}

std::vector<Rect> TextLinks::GridLayout(const Text& label, const std::string& shown) {
    std::vector<Rect> boxes;
    const auto* rt = label.gameObject().GetComponent<RectTransform>();
    if (!rt) return boxes;
    const Rect area = rt->screenRect();
    const float advance = 0.6f * static_cast<float>(label.fontSize);
    const float line = 1.2f * static_cast<float>(label.fontSize);
    float x = area.x, top = area.y + area.height;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(shown[i]))) continue;
        if (shown[i] == '\n') {
            // A line break gets a box of zero width, which keeps box indices equal to code point
            // indices.
            boxes.push_back({x, top - line, 0.f, line});
            x = area.x;
            top -= line;
            continue;
        }
        // The second test keeps at least one character on each line of a very narrow label. At
        // font size 20 the advance is 12, so a width of 30 holds two characters.
        if (x + advance > area.x + area.width && x > area.x) {
            x = area.x;
            top -= line;
        }
        boxes.push_back({x, top - line, advance, line});
        x += advance;
    }
    return boxes;
}

void TextLinks::SetGlyphLayout(GlyphLayout l) {
    // Calling an empty std::function would throw, so the grid takes its place.
    layout() = l ? std::move(l) : GlyphLayout(GridLayout);
}

int TextLinks::FindIntersectingLink(const Text& label, Vector2 p, const Camera*) {
    const LinkedText parsed = Parse(label.text);
    if (parsed.links.empty()) return -1;
    const std::vector<Rect> boxes = layout()(label, parsed.shown);
    for (size_t k = 0; k < parsed.links.size(); ++k) {
        const TextLinkInfo& link = parsed.links[k];
        // Each character is tested separately, so a link wrapped over two lines does not react
        // between its parts. An installed layout may return too few boxes, hence the bounds check.
        for (int c = link.firstCharacter; c < link.firstCharacter + link.characterCount; ++c)
            if (c >= 0 && static_cast<size_t>(c) < boxes.size() && boxes[static_cast<size_t>(c)].Contains(p))
                return static_cast<int>(k);
    }
    return -1;
}

std::string TextLinks::LinkId(const Text& label, int index) {
    const LinkedText parsed = Parse(label.text);
    if (index < 0 || static_cast<size_t>(index) >= parsed.links.size()) return {};
    return parsed.links[static_cast<size_t>(index)].linkId;
}

} // namespace aq

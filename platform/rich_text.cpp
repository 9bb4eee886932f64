/*
 * Turns marked-up label text into the bytes to show plus, for each byte, an index into the list of
 * colours the tags name. Parse makes one left-to-right pass with a stack of open tags and a second
 * stack of colour indices, and asks ParseColor to read colour values. Input that is not accepted
 * as a tag goes out through the same emit step as plain text, so malformed markup stays visible.
 */
#include "platform/rich_text.h"

#include <array>

namespace aq {

namespace {

struct Named {
    std::string_view name;
    Color color;
};
// The size must match the list: spare entries would have empty names and match an empty colour
// value.
constexpr std::array<Named, 20> kNamed{{
    {"aqua", {0.f, 1.f, 1.f, 1.f}},
    {"black", {0.f, 0.f, 0.f, 1.f}},
    {"blue", {0.f, 0.f, 1.f, 1.f}},
    {"brown", {0.647f, 0.165f, 0.165f, 1.f}},
    {"cyan", {0.f, 1.f, 1.f, 1.f}},
    {"darkblue", {0.f, 0.f, 0.627f, 1.f}},
    {"fuchsia", {1.f, 0.f, 1.f, 1.f}},
    {"green", {0.f, 0.502f, 0.f, 1.f}},
    {"grey", {0.502f, 0.502f, 0.502f, 1.f}},
    {"gray", {0.502f, 0.502f, 0.502f, 1.f}},
    {"lightblue", {0.678f, 0.847f, 0.902f, 1.f}},
    {"lime", {0.f, 1.f, 0.f, 1.f}},
    {"magenta", {1.f, 0.f, 1.f, 1.f}},
    {"maroon", {0.502f, 0.f, 0.f, 1.f}},
    {"navy", {0.f, 0.f, 0.502f, 1.f}},
    {"olive", {0.502f, 0.502f, 0.f, 1.f}},
    {"orange", {1.f, 0.647f, 0.f, 1.f}},
    {"purple", {0.502f, 0.f, 0.502f, 1.f}},
    {"red", {1.f, 0.f, 0.f, 1.f}},
    {"yellow", {1.f, 0.922f, 0.016f, 1.f}},
}};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The tags drawn plainly; each opens with "<name" and closes with "</name>".
constexpr std::array<std::string_view, 3> kPlain{"b", "i", "size"};

} // namespace

std::optional<Color> RichText::ParseColor(std::string_view v) {
    if (!v.empty() && v.front() == '#') {
        // The length counts the '#', so this admits six or eight digits; with six, alpha keeps its
        // initial 1.
        if (v.size() != 7 && v.size() != 9) return std::nullopt;
        float c[4] = {1.f, 1.f, 1.f, 1.f};
        // Each step reads the two digits after i: in "#FF8000", i = 2 reads "80", giving 128 /
        // 255, about 0.5, for green.
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            const int hi = Hex(v[i + 1]), lo = Hex(v[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
        }
        return Color{c[0], c[1], c[2], c[3]};
    }
    // Names match exactly, case included, so "Red" is not found.
    for (const Named& n : kNamed)
        if (n.name == v) return n.color;
    return std::nullopt;
}

RichText RichText::Parse(std::string_view m) {
    RichText r;
    // Holds one entry for each "color" in `open`; both are pushed and popped together, so the pop
    // on a close never meets an empty stack.
    std::vector<int> colorStack;        // open <color> tags
    std::vector<std::string_view> open; // every open tag, for matching closes
    auto emit = [&](std::string_view s) {
        r.shown += s;
        // Grows in step with `shown`, one entry per byte rather than per character.
        r.colorIndex.insert(r.colorIndex.end(), s.size(), colorStack.empty() ? -1 : colorStack.back());
    };
    size_t i = 0;
    while (i < m.size()) {
        const size_t close = m[i] == '<' ? m.find('>', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            // Searching from i + 1 steps past a '<' that has no '>' after it, so the loop always
            // advances.
            const size_t next = m.find('<', i + 1);
            emit(m.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i));
            i = next == std::string_view::npos ? m.size() : next;
            continue;
        }
        const std::string_view tag = m.substr(i + 1, close - i - 1);
        if (const size_t inner = tag.find('<'); inner != std::string_view::npos) {
            // In "< b <b>" this emits "< b " and resumes at the second '<', which can then open a
            // real tag.
            emit(m.substr(i, inner + 1)); // a '<' that opens no tag
            i += inner + 1;
            continue;
        }
        bool consumed = false;
        if (!tag.empty() && tag.front() == '/') {
            const std::string_view name = tag.substr(1);
            // Only the innermost open tag can close: in "<b><i></b>" the "</b>" is shown as text,
            // and both tags stay open.
            if (!open.empty() && open.back() == name) {
                if (name == "color") colorStack.pop_back();
                open.pop_back();
                consumed = true;
            }
        } else if (tag.rfind("color=", 0) == 0) {
            std::string_view v = tag.substr(6);
            // The length test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            if (auto c = ParseColor(v)) {
                r.colors.push_back(*c);
                colorStack.push_back(static_cast<int>(r.colors.size()) - 1);
                open.emplace_back("color");
                consumed = true;
            }
        } else {
            for (std::string_view p : kPlain)
                if (tag == p || (p == "size" && tag.rfind("size=", 0) == 0 && tag.size() > 5)) {
                    // Stores the bare name, so "size=20" is closed by "</size>"; the value after
                    // '=' must be present but is not checked.
                    open.emplace_back(p);
                    consumed = true;
                }
        }
        if (!consumed) emit(m.substr(i, close - i + 1));
        i = close + 1;
    }
    return r;
}

} // namespace aq

// Sections:
//   [colour]   tints, the disabled and pressed looks
//   [icons]    money, food, diamond, heart, fish and plant pictures drawn in code
//   [art]      the catalogue's items, each in its own form and colours
//   [scenery]  key art, logo, banner, the map's chart and markers
//   [skins]    what each sprite name looks like
//   [text]     centred, wrapped, shadowed labels that shrink to fit
//   [tree]     walking the canvases
#include "platform/backend-sdl/widget_draw.h"
#include "platform/rich_text.h"

#include "platform/engine.h"
#include "platform/highlight.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

namespace {

// Paints the game's interface into one ImGui draw list, with shapes built in code from the name of
// each sprite. DrawWidgets fills a Ctx that the whole walk shares, orders the canvases, and
// DrawNode descends each tree with a Look copied from parent to child. DrawImage turns a sprite
// name into a skin, a piece of scenery or an icon, and catalogue items go through ArtIcon, which
// draws them in unit coordinates through a Pen. The draw list paints in call order, so what is
// drawn later covers what came before, and most shapes here rely on that to hide their joins.
// Layout rectangles have y upward and window pixels have y downward; the conversion happens once,
// on the way into a Box.
constexpr float kPi = 3.14159265358979f;

// ---- [colour] -------------------------------------------------------------------------------

ImU32 Col(Color c, float alpha = 1.f) {
    // Each channel is clamped before it is packed, so a product above 1, such as a Shade by 1.15,
    // saturates instead of spilling into the next byte. Adding 0.5 rounds to the nearest step: 0.5
    // gives 0.5 * 255 + 0.5 = 128. The caller's alpha multiplies the colour's own.
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha));
}
Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
// Scales red, green and blue and leaves alpha alone. A factor above 1 brightens; the result may
// then exceed 1 until Col clamps it.
Color Shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Color Mix(Color a, Color b, float t) {
    return LerpColor(a, b, t);
}
// A control that cannot be used reads as washed out and grey.
Color Disabled(Color c) {
    // The grey is the plain mean of the channels. With a linear blend, orange (1, 0.5, 0) has l =
    // 0.5, moves 80% of the way to grey as (0.6, 0.5, 0.4), and is darkened to (0.42, 0.35, 0.28).
    // White has no hue to lose and simply becomes 0.7 grey, which matters where a tint rather than
    // a finished colour is passed in.
    float l = (c.r + c.g + c.b) / 3.f;
    return {Mix(c, {l, l, l, 1}, 0.8f).r * 0.7f, Mix(c, {l, l, l, 1}, 0.8f).g * 0.7f,
            Mix(c, {l, l, l, 1}, 0.8f).b * 0.7f, c.a};
}

// What one walk over the canvases shares. It is built on DrawWidgets' stack and holds references
// and borrowed pointers, so it must not outlive that call. `pressed` is the state of the pointer
// as a whole; whether a given control looks pressed is worked out per node from `pressed` and
// `under`, and lives in Look.
struct Ctx {
    ImDrawList& dl;
    ImFont& font;
    const LayoutMapping& map;
    Vector2 pointer;
    bool pressed;
    Selectable* under = nullptr;          // the control a press at the pointer reaches
    std::vector<const ScrollRect*> views; // scrolled contents are clipped to their views
};

struct Box {
    ImVec2 a, b; // window pixels, top-left and bottom-right
    float w() const { return b.x - a.x; }
    float h() const { return b.y - a.y; }
    ImVec2 c() const { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }
};

Box BoxOf(const Ctx& x, const RectTransform& rt) {
    // The rect's upper edge is y + height because the layout's y grows upward, while the window's
    // grows downward. The top-left pixel corner therefore comes from y + height and the
    // bottom-right one from y. Mixing them up would make h() negative, and the sizes, roundings
    // and gradients derived from it would go wrong.
    Rect r = rt.screenRect();
    Vector2 tl = x.map.ToWindow({r.x, r.y + r.height}), br = x.map.ToWindow({r.x + r.width, r.y});
    return {{tl.x, tl.y}, {br.x, br.y}};
}

// Fills in white, then recolours just the vertices that fill added: the range from `first` to the
// buffer's new size. `first` must be read before the fill, or earlier shapes would be repainted or
// the new one missed. The recolouring replaces a vertex's red, green and blue and keeps its alpha,
// which preserves the transparent outer vertices of ImGui's anti-aliased edge. Ellipse, DrawBar
// and others repeat this pattern for shapes that are not plain rectangles.
void RoundGradient(ImDrawList& dl, ImVec2 a, ImVec2 b, ImU32 top, ImU32 bottom, float rounding) {
    const int first = dl.VtxBuffer.Size;
    dl.AddRectFilled(a, b, IM_COL32_WHITE, rounding);
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(&dl, first, dl.VtxBuffer.Size, a, {a.x, b.y}, top, bottom);
}

// ---- [icons] --------------------------------------------------------------------------------

void Coin(ImDrawList& dl, ImVec2 c, float r, float alpha, Color tint) {
    // A darker disc pushed down by 0.12 r comes first, so a crescent of it stays visible under the
    // face and gives the coin its thickness.
    dl.AddCircleFilled({c.x, c.y + r * 0.12f}, r, Col(Mul({0.62f, 0.42f, 0.05f, 1}, tint), alpha), 24);
    dl.AddCircleFilled(c, r, Col(Mul({1.f, 0.80f, 0.18f, 1}, tint), alpha), 24);
    dl.AddCircleFilled(c, r * 0.72f, Col(Mul({0.96f, 0.68f, 0.10f, 1}, tint), alpha), 24);
    // A simple star stamped on the face.
    ImVec2 pts[10];
    // Ten points, 36 degrees apart, alternate between an outer radius of 0.5 r and an inner one of
    // 0.22 r. The start at -90 degrees is straight up, since y grows downward: point 0 lies at
    // (c.x, c.y - 0.5 r), and point 1 is at -54 degrees on the inner ring.
    for (int i = 0; i < 10; ++i) {
        float ang = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        float rr = (i % 2 ? 0.22f : 0.5f) * r;
        pts[i] = {c.x + std::cos(ang) * rr, c.y + std::sin(ang) * rr};
    }
    dl.AddConvexPolyFilled(pts, 10,
                           Col(Mul({1.f, 0.93f, 0.55f, 1}, tint), alpha)); // concave: still reads as a star
    // Line widths scale with the icon but have a floor of one pixel, so outlines survive at small
    // sizes: r = 20 gives 1.6 pixels, r = 10 would give 0.8 and is raised to 1.
    dl.AddCircle(c, r, Col(Mul({0.55f, 0.35f, 0.02f, 1}, tint), alpha), 24, std::max(1.f, r * 0.08f));
}

// Measurements are fractions of r around the centre, but the picture is not confined to r: the
// highest flake is centred 1.05 r up and has a radius of 0.16 r, so it reaches 1.21 r above c. The
// lid overlaps the tin's top by 0.05 r, which leaves no gap between the two.
void Food(ImDrawList& dl, ImVec2 c, float r, float alpha, Color tint) {
    // A little tin of flakes: body, lid, and flakes spilling out.
    ImVec2 a{c.x - r * 0.6f, c.y - r * 0.45f}, b{c.x + r * 0.6f, c.y + r * 0.9f};
    RoundGradient(dl, a, b, Col(Mul({0.35f, 0.85f, 0.45f, 1}, tint), alpha),
                  Col(Mul({0.12f, 0.55f, 0.25f, 1}, tint), alpha), r * 0.2f);
    dl.AddRectFilled({a.x - r * 0.08f, a.y - r * 0.3f}, {b.x + r * 0.08f, a.y + r * 0.05f},
                     Col(Mul({0.95f, 0.45f, 0.15f, 1}, tint), alpha), r * 0.12f);
    dl.AddRectFilled({c.x - r * 0.35f, c.y + r * 0.1f}, {c.x + r * 0.35f, c.y + r * 0.5f},
                     Col(Mul({1.f, 0.95f, 0.8f, 1}, tint), alpha), r * 0.08f);
    const ImVec2 flakes[3] = {{-0.55f, -0.95f}, {0.1f, -1.05f}, {0.6f, -0.85f}};
    for (const ImVec2& f : flakes)
        dl.AddCircleFilled({c.x + f.x * r, c.y + f.y * r}, r * 0.16f,
                           Col(Mul({1.f, 0.6f, 0.2f, 1}, tint), alpha), 8);
}

// The gem is cut at c.y - 0.1 r into a pale crown and a deeper lower triangle that share that edge
// exactly, so the two colours meet without a seam. The facet lies on the lower part and must
// follow it. The white glint does not take the tint.
void Diamond(ImDrawList& dl, ImVec2 c, float r, float alpha, Color tint) {
    ImVec2 top[4] = {{c.x - r * 0.55f, c.y - r * 0.55f},
                     {c.x + r * 0.55f, c.y - r * 0.55f},
                     {c.x + r, c.y - r * 0.1f},
                     {c.x - r, c.y - r * 0.1f}};
    ImVec2 low[3] = {{c.x - r, c.y - r * 0.1f}, {c.x + r, c.y - r * 0.1f}, {c.x, c.y + r}};
    dl.AddConvexPolyFilled(top, 4, Col(Mul({0.55f, 0.95f, 1.f, 1}, tint), alpha));
    dl.AddConvexPolyFilled(low, 3, Col(Mul({0.15f, 0.65f, 0.95f, 1}, tint), alpha));
    ImVec2 facet[3] = {{c.x - r * 0.3f, c.y - r * 0.1f}, {c.x + r * 0.3f, c.y - r * 0.1f}, {c.x, c.y + r}};
    dl.AddConvexPolyFilled(facet, 3, Col(Mul({0.3f, 0.8f, 1.f, 1}, tint), alpha));
    dl.AddLine({c.x - r * 0.35f, c.y - r * 0.45f}, {c.x - r * 0.05f, c.y - r * 0.45f},
               Col({1, 1, 1, 0.9f}, alpha), std::max(1.f, r * 0.1f));
}

// Two circles make the lobes and a triangle the point, in one colour so that the joins vanish. The
// lobes reach 0.42 r + 0.5 r = 0.92 r sideways and the triangle's upper corners 0.9 r, so the
// outline runs on without a visible step.
void Heart(ImDrawList& dl, ImVec2 c, float r, float alpha, Color tint) {
    ImU32 col = Col(Mul({0.95f, 0.25f, 0.35f, 1}, tint), alpha);
    dl.AddCircleFilled({c.x - r * 0.42f, c.y - r * 0.2f}, r * 0.5f, col, 16);
    dl.AddCircleFilled({c.x + r * 0.42f, c.y - r * 0.2f}, r * 0.5f, col, 16);
    ImVec2 tri[3] = {{c.x - r * 0.9f, c.y}, {c.x + r * 0.9f, c.y}, {c.x, c.y + r * 0.85f}};
    dl.AddConvexPolyFilled(tri, 3, col);
}

// Draws a generic fish facing right, for sprite names that have no picture of their own. `bw` and
// `bh` are half sizes: the body is 0.72 w long and 0.6 h high. The tail starts at 0.7 bw, inside
// the body, and ends at 0.48 w from the centre. Tail and fin come before the body so that it
// covers where they are attached.
void FishIcon(ImDrawList& dl, ImVec2 c, float w, float h, Color body, float alpha) {
    const float bw = w * 0.36f, bh = h * 0.3f;
    ImVec2 tail[3] = {
        {c.x - bw * 0.7f, c.y}, {c.x - w * 0.48f, c.y - bh * 0.9f}, {c.x - w * 0.48f, c.y + bh * 0.9f}};
    dl.AddConvexPolyFilled(tail, 3, Col(Shade(body, 0.75f), alpha));
    ImVec2 fin[3] = {{c.x - bw * 0.3f, c.y - bh * 0.8f},
                     {c.x + bw * 0.2f, c.y - bh * 1.35f},
                     {c.x + bw * 0.35f, c.y - bh * 0.8f}};
    dl.AddConvexPolyFilled(fin, 3, Col(Shade(body, 0.8f), alpha));
    // The body as an ellipse, lighter below.
    const int n = 28;
    ImVec2 pts[n];
    // With y growing downward, a rising angle runs clockwise on screen, the winding ImGui expects
    // of filled shapes for its anti-aliased edge.
    for (int i = 0; i < n; ++i) {
        float a = static_cast<float>(i) / n * 2.f * kPi;
        pts[i] = {c.x + std::cos(a) * bw, c.y + std::sin(a) * bh};
    }
    const int first = dl.VtxBuffer.Size;
    dl.AddConvexPolyFilled(pts, n, IM_COL32_WHITE);
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(&dl, first, dl.VtxBuffer.Size, {c.x, c.y - bh},
                                                  {c.x, c.y + bh}, Col(body, alpha),
                                                  Col(Mix(body, Color::white, 0.45f), alpha));
    dl.AddCircleFilled({c.x + bw * 0.55f, c.y - bh * 0.2f}, std::max(1.5f, bh * 0.2f),
                       Col({1, 1, 1, 1}, alpha), 10);
    dl.AddCircleFilled({c.x + bw * 0.58f, c.y - bh * 0.2f}, std::max(1.f, bh * 0.11f),
                       Col({0.05f, 0.05f, 0.1f, 1}, alpha), 8);
    // The two stripes sit at 0.1 and 0.4 bw behind the centre. At 0.4 the ellipse is still sqrt(1
    // - 0.16) = 0.92 bh high on each side, so stripes of 0.75 bh stay within the outline without
    // clipping.
    for (int i = 0; i < 2; ++i) {
        float x = c.x - bw * (0.1f + 0.3f * static_cast<float>(i));
        dl.AddLine({x, c.y - bh * 0.75f}, {x, c.y + bh * 0.75f}, Col(Shade(body, 0.7f), alpha * 0.7f),
                   std::max(1.f, w * 0.03f));
    }
}

void PlantIcon(ImDrawList& dl, ImVec2 c, float s, Color leaf, float alpha) {
    const ImVec2 base{c.x, c.y + s * 0.42f};
    // The stems lean from -0.44 to 0.44, and the middle one is the tallest: heights run 0.55,
    // 0.65, 0.75, 0.65, 0.55 of s. The curve's control point takes a third of the tip's sideways
    // offset at half the height, which makes a stem rise first and bend outward later. The bed of
    // soil is drawn last, over the stems' feet.
    for (int i = 0; i < 5; ++i) {
        float lean = (static_cast<float>(i) - 2.f) * 0.22f;
        float h = s * (0.75f - std::fabs(static_cast<float>(i) - 2.f) * 0.1f);
        ImVec2 tip{base.x + lean * s * 0.9f, base.y - h};
        ImVec2 mid{base.x + lean * s * 0.3f, base.y - h * 0.5f};
        dl.AddBezierQuadratic(base, mid, tip,
                              Col(Shade(leaf, 0.75f + 0.08f * static_cast<float>(i % 2)), alpha),
                              std::max(2.f, s * 0.1f), 12);
        dl.AddCircleFilled(tip, std::max(1.5f, s * 0.05f), Col(Mix(leaf, Color::white, 0.3f), alpha), 8);
    }
    dl.AddRectFilled({base.x - s * 0.3f, base.y - s * 0.02f}, {base.x + s * 0.3f, base.y + s * 0.08f},
                     Col({0.55f, 0.42f, 0.3f, 1}, alpha), s * 0.05f);
}

// ---- [art] ----------------------------------------------------------------------------------
// Every catalogue item's picture, in the colours of its mesh (platform/render.h: SpriteArt).

struct Pen {
    // Lets the pictures be written in units of their own size: the origin is the centre and about
    // -0.5 to 0.5 spans the picture. With c = (100, 100) and s = 80, P(0.25, -0.5) is (120, 60). C
    // applies the tint and the fade together, so colours that must ignore the tint go through Col
    // directly, as in Eye. W serves for line widths, radii and corner roundings, and never gives
    // less than one pixel.
    ImDrawList& dl;
    ImVec2 c; // centre of the picture
    float s;  // its size
    float alpha;
    Color tint;
    ImVec2 P(float x, float y) const { return {c.x + x * s, c.y + y * s}; } // x right, y down
    ImU32 C(Color k, float a = 1.f) const { return Col(Mul(k, tint), alpha * a); }
    float W(float w) const { return std::max(1.f, w * s); }
};

// An ellipse's points; slices of it stay convex, so stripes can follow the body's outline.
void EllipseSlice(const Pen& p, ImVec2 c, float rx, float ry, float from, float to, ImU32 col,
                  bool vertical = true) {
    // `from`/`to` in -1..1 across the ellipse (x for vertical bands, y for horizontal ones).
    const int n = 8;
    // Two passes of n + 1 points fill the array exactly: the first runs along one side of the
    // ellipse from `from` to `to`, the second returns along the other. Changing either loop means
    // changing the size with it.
    ImVec2 pts[2 * n + 2];
    int k = 0;
    for (int i = 0; i <= n; ++i) {
        float t = from + (to - from) * static_cast<float>(i) / n;
        // The half-extent of a unit circle at distance t from its centre: t = 0.6 gives 0.8. The
        // clamp keeps the root's argument from going negative when t passes 1 in size, so a band
        // that overshoots the body narrows to a point instead of producing NaN.
        float h = std::sqrt(std::max(0.f, 1.f - t * t));
        pts[k++] = vertical ? p.P(c.x + t * rx, c.y - h * ry) : p.P(c.x + h * rx, c.y + t * ry);
    }
    for (int i = n; i >= 0; --i) {
        float t = from + (to - from) * static_cast<float>(i) / n;
        float h = std::sqrt(std::max(0.f, 1.f - t * t));
        pts[k++] = vertical ? p.P(c.x + t * rx, c.y + h * ry) : p.P(c.x - h * rx, c.y + t * ry);
    }
    p.dl.AddConvexPolyFilled(pts, k, col);
}

// `c`, `rx` and `ry` are in the pen's units. The gradient runs between the topmost and lowest
// points of the shape, so `top` and `bottom` are reached at the outline itself.
void Ellipse(const Pen& p, ImVec2 c, float rx, float ry, Color top, Color bottom) {
    const int n = 32;
    ImVec2 pts[n];
    for (int i = 0; i < n; ++i) {
        float a = static_cast<float>(i) / n * 2.f * kPi;
        pts[i] = p.P(c.x + std::cos(a) * rx, c.y + std::sin(a) * ry);
    }
    const int first = p.dl.VtxBuffer.Size;
    p.dl.AddConvexPolyFilled(pts, n, IM_COL32_WHITE);
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(&p.dl, first, p.dl.VtxBuffer.Size, p.P(c.x, c.y - ry),
                                                  p.P(c.x, c.y + ry), p.C(top), p.C(bottom));
}

// A lens from `a` to `b`, `w` wide at its middle: leaves, petals, fins.
void Leaf(const Pen& p, ImVec2 a, ImVec2 b, float w, ImU32 col) {
    const int n = 8;
    ImVec2 pts[2 * n];
    // Coincident ends have no direction, and the division by `len` below would fail, so such a
    // leaf is not drawn. (nx, ny) is the unit vector at right angles to the line from a to b.
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0.f) return;
    const float nx = -dy / len, ny = dx / len;
    for (int i = 0; i < n; ++i) {
        // The half-width follows a sine, zero at both ends, so the two sides meet in points. The
        // near side fills slots 0 to 7 and the far side 15 down to 8, which turns the pairs into
        // one closed outline: i = 0 writes 0 and 15, i = 7 writes 7 and 8.
        float t = static_cast<float>(i) / (n - 1), h = std::sin(t * kPi) * w * 0.5f;
        pts[i] = p.P(a.x + dx * t + nx * h, a.y + dy * t + ny * h);
        pts[2 * n - 1 - i] = p.P(a.x + dx * t - nx * h, a.y + dy * t - ny * h);
    }
    p.dl.AddConvexPolyFilled(pts, 2 * n, col);
}

// Holds at most 16 points and drops the rest without notice. ImGui fills such a shape as a fan of
// triangles from the first point, so a shape with a notch fills correctly when the first point can
// see the others in a straight line; the order of the points matters.
void Poly(const Pen& p, std::initializer_list<ImVec2> at, ImU32 col) {
    ImVec2 pts[16];
    int n = 0;
    for (ImVec2 v : at)
        if (n < 16) pts[n++] = p.P(v.x, v.y);
    p.dl.AddConvexPolyFilled(pts, n, col);
}

void Curve(const Pen& p, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, ImU32 col, float w) {
    p.dl.AddBezierCubic(p.P(a.x, a.y), p.P(b.x, b.y), p.P(c.x, c.y), p.P(d.x, d.y), col, p.W(w), 16);
}

// Eyes use the pen's alpha but not its tint, so the white stays white on a tinted fish. The pupil
// sits 0.15 r forward, to the right, the way the fish face. The pixel floors keep eyes visible in
// small pictures: r = 0.035 at s = 40 is 1.4 pixels and becomes 1.5.
void Eye(const Pen& p, ImVec2 at, float r) {
    p.dl.AddCircleFilled(p.P(at.x, at.y), std::max(1.5f, r * p.s), Col({1, 1, 1, 1}, p.alpha), 12);
    p.dl.AddCircleFilled(p.P(at.x + r * 0.15f, at.y), std::max(1.f, r * 0.6f * p.s),
                         Col({0.05f, 0.05f, 0.1f, 1}, p.alpha), 10);
}

// A side-on fish body facing right, lighter below, with its tail and an eye.
void Body(const Pen& p, ImVec2 c, float rx, float ry, Color body, Color tail, float tailSize = 1.f) {
    // The tail is attached at 85% of the body's half-length and starts another 20% further in,
    // beneath the ellipse that is drawn after it. For c.x = 0.02, rx = 0.3 and tailSize = 0.9, tx
    // is -0.235, the root lies at -0.175 and the fork's tips at -0.388. The root is the first
    // point, from which the notched fork can be filled as a fan.
    const float tx = c.x - rx * 0.85f;
    Poly(p,
         {{tx + rx * 0.2f, c.y},
          {tx - 0.17f * tailSize, c.y - 0.15f * tailSize},
          {tx - 0.12f * tailSize, c.y},
          {tx - 0.17f * tailSize, c.y + 0.15f * tailSize}},
         p.C(tail));
    Ellipse(p, c, rx, ry, Shade(body, 0.9f), Mix(body, Color::white, 0.5f));
}

// Each form is layered back to front: fins that emerge from the body, then the body, then markings
// cut to its outline, then the eye. Moving a step usually hides it or uncovers a join. Markings
// repeat the centre and radii given to Body, so those numbers have to change together. A form
// without a case here draws nothing.
void FishArt(const Pen& p, const SpriteArt& art) {
    const Color b = art.body, a = art.accent, dark{0.08f, 0.08f, 0.12f, 1};
    switch (art.form) {
    case ArtForm::Guppy: { // a small body with a big fan tail
        const int n = 9;
        ImVec2 fan[n + 1];
        fan[0] = p.P(-0.1f, 0.f);
        for (int i = 0; i < n; ++i) {
            // The fan's rim spans 1.5 radians around pi, that is 0.75 to either side of straight
            // left, at a radius of 0.36. Its point, at x = -0.1, lies under the front body, which
            // is drawn later.
            float ang = kPi + (static_cast<float>(i) / (n - 1) - 0.5f) * 1.5f;
            fan[i + 1] = p.P(-0.1f + std::cos(ang) * 0.36f, std::sin(ang) * 0.36f);
        }
        const int first = p.dl.VtxBuffer.Size;
        p.dl.AddConvexPolyFilled(fan, n + 1, IM_COL32_WHITE);
        // This gradient runs sideways, from the accent colour near the tail's rim at x = -0.45 to
        // a blend with the body colour at its root.
        ImGui::ShadeVertsLinearColorGradientKeepAlpha(&p.dl, first, p.dl.VtxBuffer.Size, p.P(-0.45f, 0),
                                                      p.P(-0.1f, 0), p.C(a), p.C(Mix(a, b, 0.6f)));
        for (ImVec2 d : {ImVec2{-0.36f, -0.1f}, ImVec2{-0.3f, 0.08f}, ImVec2{-0.4f, 0.04f}})
            p.dl.AddCircleFilled(p.P(d.x, d.y), p.W(0.03f), p.C(b), 8);
        Ellipse(p, {0.08f, 0.f}, 0.22f, 0.12f, Shade(b, 0.95f), Mix(b, Color::white, 0.55f));
        Leaf(p, {0.02f, -0.1f}, {-0.14f, -0.2f}, 0.06f, p.C(a));
        Eye(p, {0.2f, -0.03f}, 0.035f);
        break;
    }
    case ArtForm::Tetra: { // slim silver with a glowing blue line and a red rear
        Body(p, {0.02f, 0.f}, 0.34f, 0.12f, b, Mix(b, Color::white, 0.3f), 0.8f);
        EllipseSlice(p, {0.02f, 0.f}, 0.34f, 0.12f, -0.05f, 0.75f, p.C({0.9f, 0.15f, 0.2f, 1}), false);
        // The line spans y from -0.045 to 0.01 and is drawn after the red slice, whose upper edge
        // lies at -0.05 * 0.12 = -0.006. The overlap leaves no body colour between the two.
        p.dl.AddRectFilled(p.P(-0.26f, -0.045f), p.P(0.26f, 0.01f), p.C(a), p.W(0.03f));
        Eye(p, {0.24f, -0.03f}, 0.035f);
        break;
    }
    case ArtForm::Angelfish: { // tall sails above and below, dark bands
        Poly(p, {{0.05f, -0.1f}, {-0.1f, -0.45f}, {-0.2f, -0.1f}}, p.C(Shade(b, 0.85f)));
        Poly(p, {{0.05f, 0.1f}, {-0.1f, 0.45f}, {-0.2f, 0.1f}}, p.C(Shade(b, 0.85f)));
        Curve(p, {0.02f, 0.12f}, {0.f, 0.25f}, {-0.04f, 0.35f}, {-0.02f, 0.46f}, p.C(b), 0.012f);
        Body(p, {0.04f, 0.f}, 0.22f, 0.2f, b, b, 0.8f);
        // Band positions are in the ellipse's own -1 to 1 range, not in pen units: -0.55 is at
        // 0.04 - 0.55 * 0.22 = -0.081. Each band is 0.2 of that range wide, about 0.044 of the
        // picture.
        for (float x : {-0.55f, 0.f, 0.5f})
            EllipseSlice(p, {0.04f, 0.f}, 0.22f, 0.2f, x - 0.1f, x + 0.1f, p.C(a));
        Eye(p, {0.18f, -0.04f}, 0.035f);
        break;
    }
    case ArtForm::Discus: { // a round disc with wavy lines
        Body(p, {0.04f, 0.f}, 0.3f, 0.3f, b, b, 0.7f);
        for (int k = -2; k <= 2; ++k) {
            ImVec2 pts[12];
            const float y = static_cast<float>(k) * 0.09f;
            // The half-length of the disc's chord at height y, cut to 85% so the wavy ends stay
            // off the rim. For k = 2, y = 0.18 and the chord is sqrt(0.09 - 0.0324) = 0.24, giving
            // 0.204; the middle line gets 0.255. Adding k to the sine's phase keeps neighbouring
            // lines from waving in step.
            const float half = std::sqrt(std::max(0.f, 0.3f * 0.3f - y * y)) * 0.85f;
            for (int i = 0; i < 12; ++i) {
                float t = static_cast<float>(i) / 11.f;
                pts[i] =
                    p.P(0.04f - half + 2 * half * t, y + std::sin(t * 12.f + static_cast<float>(k)) * 0.015f);
            }
            p.dl.AddPolyline(pts, 12, p.C(a), 0, p.W(0.022f));
        }
        Eye(p, {0.22f, -0.05f}, 0.04f);
        break;
    }
    case ArtForm::Cichlid: { // yellow with long blue fins and speckles
        Leaf(p, {0.2f, -0.14f}, {-0.3f, -0.12f}, 0.1f, p.C(a));
        Leaf(p, {0.05f, 0.14f}, {-0.28f, 0.1f}, 0.08f, p.C(a));
        Body(p, {0.03f, 0.f}, 0.32f, 0.16f, b, a, 0.9f);
        for (ImVec2 d :
             {ImVec2{-0.1f, -0.05f}, ImVec2{0.f, 0.03f}, ImVec2{0.1f, -0.06f}, ImVec2{-0.18f, 0.02f}})
            p.dl.AddCircleFilled(p.P(d.x, d.y), p.W(0.02f), p.C(a, 0.8f), 8);
        Eye(p, {0.24f, -0.04f}, 0.035f);
        break;
    }
    case ArtForm::Arowana: { // long, scaled, fins far back, an upturned jaw
        Leaf(p, {-0.05f, -0.08f}, {-0.35f, -0.06f}, 0.09f, p.C(a));
        Leaf(p, {-0.05f, 0.08f}, {-0.35f, 0.06f}, 0.09f, p.C(a));
        Body(p, {0.02f, 0.f}, 0.44f, 0.1f, b, a, 0.8f);
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 6; ++i) {
                // The second row is shifted by 0.04, half the spacing of 0.08, so the scales
                // interlock like bricks. Each arc is the right half of a circle, and PathStroke
                // both draws and empties the path; stroking after the loops instead would join the
                // arcs into one long line.
                ImVec2 at = p.P(-0.24f + static_cast<float>(i) * 0.08f + static_cast<float>(r) * 0.04f,
                                -0.03f + static_cast<float>(r) * 0.05f);
                p.dl.PathArcTo(at, p.W(0.03f), -kPi * 0.5f, kPi * 0.5f, 8);
                p.dl.PathStroke(p.C(Shade(b, 0.7f)), 0, p.W(0.01f));
            }
        p.dl.AddLine(p.P(0.38f, -0.05f), p.P(0.46f, -0.09f), p.C(Shade(b, 0.5f)), p.W(0.015f));
        Eye(p, {0.34f, -0.03f}, 0.03f);
        break;
    }
    case ArtForm::Clownfish: { // orange with white bands lined in black
        Body(p, {0.02f, 0.f}, 0.3f, 0.16f, b, b, 0.8f);
        for (float x : {-0.6f, 0.f, 0.55f}) {
            // The dark slice goes first and the accent one on top. It is 0.05 narrower on each
            // side in ellipse units, which leaves a dark rim of 0.05 * 0.3 = 0.015 of the picture
            // along both edges of the band.
            EllipseSlice(p, {0.02f, 0.f}, 0.3f, 0.16f, x - 0.16f, x + 0.16f, p.C(dark));
            EllipseSlice(p, {0.02f, 0.f}, 0.3f, 0.16f, x - 0.11f, x + 0.11f, p.C(a));
        }
        Eye(p, {0.24f, -0.04f}, 0.035f);
        break;
    }
    case ArtForm::Tang: { // blue with a black swoop and a yellow tail
        Body(p, {0.02f, 0.f}, 0.3f, 0.2f, b, a, 0.9f);
        Curve(p, {0.2f, -0.1f}, {0.05f, -0.2f}, {-0.15f, 0.05f}, {-0.25f, -0.04f}, p.C(dark), 0.05f);
        Eye(p, {0.22f, -0.05f}, 0.035f);
        break;
    }
    case ArtForm::Lionfish: { // striped, with a crown of spines and fan fins
        // Seven spines rise from the back; the middle one ends at y = -0.38 and each step outward
        // is 0.03 lower, so the outer two end at -0.29. Their feet, at y = -0.08, are covered by
        // the body drawn later.
        for (int i = 0; i < 7; ++i) {
            float x = -0.2f + static_cast<float>(i) * 0.06f;
            p.dl.AddLine(p.P(x, -0.08f),
                         p.P(x - 0.06f, -0.38f + std::fabs(static_cast<float>(i) - 3.f) * 0.03f),
                         p.C(i % 2 ? a : b), p.W(0.018f));
        }
        for (int i = 0; i < 6; ++i) {
            // The angles run from 0.55 pi to 0.9 pi, 99 to 162 degrees. With y downward that
            // spreads the rays down and back toward the tail.
            float ang = kPi * (0.55f + static_cast<float>(i) * 0.07f);
            p.dl.AddLine(p.P(0.f, 0.05f), p.P(std::cos(ang) * 0.38f, 0.05f + std::sin(ang) * 0.34f),
                         p.C(i % 2 ? a : b), p.W(0.025f));
        }
        Body(p, {0.04f, 0.f}, 0.26f, 0.14f, b, b, 0.7f);
        for (int i = 0; i < 5; ++i) {
            // The bands' left edges are at -0.8, -0.42, -0.04, 0.34 and 0.72. The last one ends at
            // 0.86, still inside the ellipse's range of 1.
            float x = -0.8f + static_cast<float>(i) * 0.38f;
            EllipseSlice(p, {0.04f, 0.f}, 0.26f, 0.14f, x, x + 0.14f, p.C(a));
        }
        Eye(p, {0.2f, -0.04f}, 0.035f);
        break;
    }
    case ArtForm::Seahorse: { // upright, a snouted head and a curled tail
        // The body is a chain of overlapping discs along the spine, and rad[i] is the radius at
        // spine[i]. The loop counts by `spine`, so a point added there needs a radius added at the
        // same place. The colour drifts from the body's to the accent's along the way and reaches
        // 9/12 of the blend at the tail.
        const ImVec2 spine[] = {{0.02f, -0.28f}, {0.08f, -0.16f}, {0.1f, -0.04f}, {0.08f, 0.08f},
                                {0.02f, 0.17f},  {-0.05f, 0.24f}, {-0.1f, 0.3f},  {-0.06f, 0.36f},
                                {0.01f, 0.35f},  {0.02f, 0.3f}};
        const float rad[] = {0.1f, 0.11f, 0.12f, 0.11f, 0.09f, 0.07f, 0.05f, 0.04f, 0.03f, 0.025f};
        Leaf(p, {-0.04f, -0.06f}, {-0.12f, 0.06f}, 0.1f, p.C(a));
        for (size_t i = 0; i < std::size(spine); ++i)
            p.dl.AddCircleFilled(p.P(spine[i].x, spine[i].y), rad[i] * p.s,
                                 p.C(Mix(b, a, static_cast<float>(i) / 12.f)), 16);
        Poly(p, {{0.06f, -0.32f}, {0.26f, -0.26f}, {0.26f, -0.2f}, {0.06f, -0.22f}}, p.C(b));
        for (int i = 0; i < 4; ++i)
            p.dl.AddLine(p.P(0.1f, -0.12f + static_cast<float>(i) * 0.07f),
                         p.P(0.19f, -0.1f + static_cast<float>(i) * 0.07f), p.C(Shade(a, 0.8f)), p.W(0.012f));
        Eye(p, {0.06f, -0.3f}, 0.035f);
        break;
    }
    case ArtForm::Ray: { // seen from above: wide wings, a pale belly edge, a whip of a tail
        p.dl.AddLine(p.P(0.f, 0.1f), p.P(0.f, 0.46f), p.C(b), p.W(0.015f));
        // The accent wings are slightly larger than the body-coloured ones drawn over them, 0.46
        // against 0.42 at the tips and 0.16 against 0.12 at the rear, and the difference shows as
        // the pale edge.
        Poly(p, {{0.f, -0.26f}, {0.46f, 0.04f}, {0.f, 0.16f}, {-0.46f, 0.04f}}, p.C(a));
        Poly(p, {{0.f, -0.24f}, {0.42f, 0.02f}, {0.f, 0.12f}, {-0.42f, 0.02f}}, p.C(b));
        Leaf(p, {-0.06f, -0.2f}, {-0.08f, -0.32f}, 0.04f, p.C(b));
        Leaf(p, {0.06f, -0.2f}, {0.08f, -0.32f}, 0.04f, p.C(b));
        Ellipse(p, {0.f, -0.04f}, 0.09f, 0.07f, Mix(b, a, 0.35f), b);
        Eye(p, {-0.07f, -0.17f}, 0.022f);
        Eye(p, {0.07f, -0.17f}, 0.022f);
        break;
    }
    default:
        break;
    }
}

// Roots and stems are drawn before the base that hides their feet, as in Fern, Anemone and SeaFan.
// Coordinates are the pen's, with the ground at y of about 0.4. An unlisted form draws nothing.
void PlantArt(const Pen& p, const SpriteArt& art) {
    const Color b = art.body, a = art.accent;
    const Color soil{0.55f, 0.42f, 0.3f, 1};
    switch (art.form) {
    case ArtForm::Hornwort: // stalks in whorls of needles
        for (int k = 0; k < 3; ++k) {
            const float x = -0.15f + static_cast<float>(k) * 0.15f,
                        top = -0.4f + std::fabs(static_cast<float>(k) - 1.f) * 0.1f;
            p.dl.AddLine(p.P(x, 0.4f), p.P(x + 0.03f, top), p.C(Shade(b, 0.7f)), p.W(0.02f));
            // Whorls go up the stalk in steps of 0.08 until they pass its top. The middle stalk,
            // with top at -0.4, gets nine, the last at y = -0.34; the outer ones, with top at
            // -0.3, get eight.
            for (float y = 0.3f; y > top; y -= 0.08f)
                for (int i = 0; i < 5; ++i) {
                    // Adding pi turns the angles into 1.15 pi to 1.85 pi, where the sine is
                    // negative, so the needles point up and outward.
                    float ang = kPi * (0.15f + 0.175f * static_cast<float>(i)) + kPi;
                    p.dl.AddLine(p.P(x + 0.02f, y),
                                 p.P(x + 0.02f + std::cos(ang) * 0.08f, y + std::sin(ang) * 0.05f),
                                 p.C(i % 2 ? a : b), p.W(0.014f));
                }
        }
        break;
    case ArtForm::Fern: // broad blades from a rhizome, with a midrib
        for (int i = 0; i < 5; ++i) {
            // Five blades spread from 1.2 pi to 1.8 pi, the middle one straight up with its tip at
            // (0, -0.3). The midrib runs along the same line but stops at 90% of it, short of the
            // blade's point.
            float ang = kPi * (1.2f + 0.15f * static_cast<float>(i));
            ImVec2 tip{std::cos(ang) * 0.42f, 0.32f + std::sin(ang) * 0.62f};
            Leaf(p, {0.f, 0.34f}, tip, 0.14f, p.C(i % 2 ? b : Shade(b, 0.85f)));
            p.dl.AddLine(p.P(0.f, 0.34f), p.P(tip.x * 0.9f, 0.34f + (tip.y - 0.34f) * 0.9f), p.C(a),
                         p.W(0.01f));
        }
        p.dl.AddRectFilled(p.P(-0.22f, 0.33f), p.P(0.22f, 0.4f), p.C({0.45f, 0.32f, 0.2f, 1}), p.W(0.03f));
        break;
    case ArtForm::Lily: { // a round pad with its notch and a pink flower
        p.dl.AddLine(p.P(0.f, 0.45f), p.P(-0.05f, 0.15f), p.C(Shade(b, 0.7f)), p.W(0.02f));
        const int n = 24;
        ImVec2 pad[n + 1];
        // The pad's centre is the first point because the fill fans out from it. The cut-out makes
        // the outline concave there, and starting anywhere on the rim would let triangles run
        // across the notch.
        pad[0] = p.P(0.f, 0.12f);
        for (int i = 0; i < n; ++i) {
            // The rim covers a full turn less 0.7 radians, and the -pi/2 puts the gap at the top,
            // the far edge of the pad. The gap's corners lie at about x = -0.14 and 0.14.
            float ang = 0.35f + static_cast<float>(i) / (n - 1) * (2.f * kPi - 0.7f) - kPi * 0.5f;
            pad[i + 1] = p.P(std::cos(ang) * 0.4f, 0.12f + std::sin(ang) * 0.16f);
        }
        const int first = p.dl.VtxBuffer.Size;
        p.dl.AddConvexPolyFilled(pad, n + 1, IM_COL32_WHITE);
        ImGui::ShadeVertsLinearColorGradientKeepAlpha(&p.dl, first, p.dl.VtxBuffer.Size, p.P(0, -0.04f),
                                                      p.P(0, 0.28f), p.C(Mix(b, Color::white, 0.25f)),
                                                      p.C(Shade(b, 0.7f)));
        for (int i = 0; i < 7; ++i) {
            float ang = kPi * (1.05f + static_cast<float>(i) * 0.15f);
            Leaf(p, {0.02f, 0.02f}, {0.02f + std::cos(ang) * 0.22f, 0.02f + std::sin(ang) * 0.3f}, 0.1f,
                 p.C(i % 2 ? a : Mix(a, Color::white, 0.4f)));
        }
        p.dl.AddCircleFilled(p.P(0.02f, -0.02f), p.W(0.05f), p.C({1.f, 0.85f, 0.2f, 1}), 12);
        break;
    }
    case ArtForm::Kelp: // tall wavy ribbons with floats
        for (int k = 0; k < 3; ++k) {
            const float x = -0.15f + static_cast<float>(k) * 0.15f, w = 0.06f + 0.01f * static_cast<float>(k);
            Curve(p, {x, 0.44f}, {x - 0.15f, 0.15f}, {x + 0.15f, -0.1f}, {x + 0.02f, -0.46f},
                  p.C(k == 1 ? a : b), w);
            p.dl.AddCircleFilled(p.P(x + 0.01f, 0.1f), p.W(0.03f), p.C(Shade(a, 1.15f)), 10);
            p.dl.AddCircleFilled(p.P(x + 0.05f, -0.2f), p.W(0.025f), p.C(Shade(a, 1.15f)), 10);
        }
        break;
    case ArtForm::Anemone: // a column crowned with tentacles, pale at their tips
        for (int i = 0; i < 11; ++i) {
            // t runs from -0.5 to 0.5 across the crown. The middle tentacle reaches y = -0.38 and
            // the outer ones about -0.155. At their feet they spread to 0.15 on each side, inside
            // the column's half-width of 0.2, and the column drawn afterwards covers them.
            float t = static_cast<float>(i) / 10.f - 0.5f;
            ImVec2 tip{t * 0.8f, -0.38f + std::fabs(t) * 0.45f};
            Curve(p, {t * 0.3f, 0.1f}, {t * 0.5f, -0.05f}, {tip.x - 0.06f, tip.y + 0.1f}, tip, p.C(b), 0.05f);
            p.dl.AddCircleFilled(p.P(tip.x, tip.y), p.W(0.032f), p.C(a), 10);
        }
        p.dl.AddRectFilled(p.P(-0.2f, 0.08f), p.P(0.2f, 0.42f), p.C(Shade(b, 0.65f)), p.W(0.08f));
        p.dl.AddRectFilled(p.P(-0.17f, 0.1f), p.P(0.17f, 0.16f), p.C(Shade(b, 0.9f)), p.W(0.03f));
        break;
    case ArtForm::SeaFan: { // a flat fan of branches
        const int n = 14;
        ImVec2 fan[n + 1];
        fan[0] = p.P(0.f, 0.38f);
        for (int i = 0; i < n; ++i) {
            // The web fans out from the foot, its first point, over 1.15 pi to 1.85 pi. It is
            // drawn at 45% alpha before the branches, so what lies behind it shows through while
            // the branches stay solid.
            float ang = kPi * (1.15f + 0.7f * static_cast<float>(i) / (n - 1));
            fan[i + 1] = p.P(std::cos(ang) * 0.42f, 0.3f + std::sin(ang) * 0.7f);
        }
        p.dl.AddConvexPolyFilled(fan, n + 1, p.C(b, 0.45f));
        for (int i = 0; i < 7; ++i) {
            float ang = kPi * (1.2f + 0.1f * static_cast<float>(i));
            ImVec2 mid{std::cos(ang) * 0.2f, 0.34f + std::sin(ang) * 0.35f};
            ImVec2 tip{std::cos(ang) * 0.4f, 0.32f + std::sin(ang) * 0.66f};
            p.dl.AddLine(p.P(0.f, 0.38f), p.P(mid.x, mid.y), p.C(b), p.W(0.025f));
            p.dl.AddLine(p.P(mid.x, mid.y), p.P(tip.x - 0.04f, tip.y), p.C(a), p.W(0.015f));
            p.dl.AddLine(p.P(mid.x, mid.y), p.P(tip.x + 0.04f, tip.y + 0.02f), p.C(a), p.W(0.015f));
        }
        p.dl.AddRectFilled(p.P(-0.08f, 0.36f), p.P(0.08f, 0.42f), p.C(Shade(b, 0.6f)), p.W(0.02f));
        break;
    }
    case ArtForm::Driftwood: // a gnarled log with a broken branch and its grain
        // The trunk and branches share one colour, so their overlaps read as a single piece of
        // wood; the grain is drawn once they are all in place.
        p.dl.AddLine(p.P(-0.4f, 0.22f), p.P(0.4f, 0.08f), p.C(b), p.W(0.14f));
        p.dl.AddLine(p.P(0.05f, 0.16f), p.P(0.22f, -0.2f), p.C(b), p.W(0.08f));
        p.dl.AddLine(p.P(0.2f, -0.16f), p.P(0.34f, -0.3f), p.C(b), p.W(0.05f));
        p.dl.AddLine(p.P(-0.2f, 0.2f), p.P(-0.3f, -0.02f), p.C(b), p.W(0.06f));
        for (int i = 0; i < 3; ++i)
            p.dl.AddLine(p.P(-0.34f, 0.2f + static_cast<float>(i - 1) * 0.035f),
                         p.P(0.34f, 0.08f + static_cast<float>(i - 1) * 0.035f), p.C(a), p.W(0.01f));
        // The radius of 0.07 is half the trunk's width of 0.14, so the disc caps the right end
        // exactly and looks like a sawn face, with a ring inside it.
        p.dl.AddCircleFilled(p.P(0.4f, 0.08f), p.W(0.07f), p.C(Mix(b, Color::white, 0.3f)), 16);
        p.dl.AddCircle(p.P(0.4f, 0.08f), p.W(0.04f), p.C(a), 12, p.W(0.01f));
        break;
    case ArtForm::BrainCoral: { // a dome ridged with winding grooves
        const int n = 20;
        ImVec2 dome[n];
        for (int i = 0; i < n; ++i) {
            // Angles from pi to 2 pi trace the upper half of an ellipse, and closing the outline
            // gives the flat bottom at y = 0.3. The top is at 0.3 - 0.5 = -0.2, where the gradient
            // starts.
            float ang = kPi + kPi * static_cast<float>(i) / (n - 1);
            dome[i] = p.P(std::cos(ang) * 0.4f, 0.3f + std::sin(ang) * 0.5f);
        }
        const int first = p.dl.VtxBuffer.Size;
        p.dl.AddConvexPolyFilled(dome, n, IM_COL32_WHITE);
        ImGui::ShadeVertsLinearColorGradientKeepAlpha(&p.dl, first, p.dl.VtxBuffer.Size, p.P(0, -0.2f),
                                                      p.P(0, 0.3f), p.C(Mix(b, Color::white, 0.2f)),
                                                      p.C(Shade(b, 0.8f)));
        for (int k = 0; k < 4; ++k) {
            const float y = -0.1f + static_cast<float>(k) * 0.1f;
            // The dome's half-width at height y, with 0.36 in place of its real 0.4 so that
            // grooves end before the edge. At y = -0.1 the ratio is 0.8 and the result 0.6 * 0.36
            // = 0.216; at y = 0.2 it is about 0.35.
            const float half = std::sqrt(std::max(0.f, 1.f - std::pow((0.3f - y) / 0.5f, 2.f))) * 0.36f;
            ImVec2 pts[14];
            for (int i = 0; i < 14; ++i) {
                float t = static_cast<float>(i) / 13.f;
                pts[i] =
                    p.P(-half + 2 * half * t, y + std::sin(t * 14.f + static_cast<float>(k) * 2.f) * 0.025f);
            }
            p.dl.AddPolyline(pts, 14, p.C(art.accent), 0, p.W(0.02f));
        }
        break;
    }
    default:
        break;
    }
    (void)soil;
}

// `c` and `s` are in window pixels and become the pen's origin and unit. The tint multiplies the
// item's own colours, so white leaves them as they are.
void ArtIcon(ImDrawList& dl, ImVec2 c, float s, const SpriteArt& art, Color tint, float alpha) {
    const Pen p{dl, c, s, alpha, tint};
    if (art.fish())
        FishArt(p, art);
    else
        PlantArt(p, art);
}

// ---- [skins] --------------------------------------------------------------------------------

bool Starts(std::string_view s, std::string_view p) {
    // substr stops at the end of `s`, so a string shorter than the prefix just compares unequal.
    return s.substr(0, p.size()) == p;
}

// The state a node is drawn with, passed by value so that a change affects the node and its
// descendants but not its siblings. DrawNode accumulates alpha and disabled on the way down and
// sets pressed anew at each Selectable. Its tint starts white and DrawImage multiplies the image's
// colour into a copy, so an image does not colour its children.
struct Look {
    Color tint;
    float alpha;
    bool pressed;
    bool disabled;
};

// Draws a darker base plate and the face above it. At rest the base sticks out below by 7% of the
// height; when pressed that lift is zero and the face moves down by 5% and darkens. For a button
// 60 pixels high that means a lip of 4.2 pixels, or a drop of 3. The greying comes first, so the
// base, which is shaded from `bottom`, turns grey as well.
void Button(const Ctx& x, const Box& b, Color top, Color bottom, const Look& l) {
    if (l.disabled) {
        top = Disabled(top);
        bottom = Disabled(bottom);
    }
    const float r = std::min(b.h(), b.w()) * 0.3f;
    const float lift = l.pressed ? 0.f : std::max(2.f, b.h() * 0.07f);
    ImVec2 a = b.a, z = b.b;
    if (l.pressed) {
        a.y += b.h() * 0.05f;
        z.y += b.h() * 0.05f;
    }
    x.dl.AddRectFilled({b.a.x, b.a.y + lift}, {b.b.x, b.b.y + lift}, Col(Shade(bottom, 0.55f), l.alpha), r);
    RoundGradient(x.dl, a, z, Col(Mul(l.pressed ? Shade(top, 0.85f) : top, l.tint), l.alpha),
                  Col(Mul(l.pressed ? Shade(bottom, 0.85f) : bottom, l.tint), l.alpha), r);
    // A gloss line along the top.
    x.dl.AddRectFilled({a.x + r * 0.6f, a.y + b.h() * 0.08f}, {z.x - r * 0.6f, a.y + b.h() * 0.22f},
                       Col({1, 1, 1, 0.25f}, l.alpha), r * 0.5f);
}

// The shadow is offset by a fixed 4 and 6 pixels, whatever the layout's scale, and goes first so
// the plate covers most of it. The fill darkens to 70% at the foot. Tiles pass `border` as false
// to leave out the light outline.
void Panel(const Ctx& x, const Box& b, Color fill, float rounding, const Look& l, bool border = true) {
    x.dl.AddRectFilled({b.a.x + 4, b.a.y + 6}, {b.b.x + 4, b.b.y + 6}, Col({0, 0, 0.05f, 0.35f}, l.alpha),
                       rounding);
    RoundGradient(x.dl, b.a, b.b, Col(Mul(fill, l.tint), l.alpha),
                  Col(Mul(Shade(fill, 0.7f), l.tint), l.alpha), rounding);
    if (border)
        x.dl.AddRect(b.a, b.b, Col({0.55f, 0.85f, 1.f, 0.55f}, l.alpha), rounding, 0,
                     std::max(1.5f, x.map.scale * 2.f));
}

// ---- [scenery] ------------------------------------------------------------------------------
// The menu's key art, the logo plate, the arrival banner and the map's chart and markers.

// Lets the scenery draw the catalogue's own pictures in it.
void ArtAt(ImDrawList& dl, const char* sprite, ImVec2 c, float s, Color tint, float alpha) {
    // A name without catalogue art draws nothing, so the scenery does not depend on each name
    // being present.
    if (const SpriteArt* art = FindSpriteArt(sprite)) ArtIcon(dl, c, s, *art, tint, alpha);
}

void KeyArt(const Ctx& x, const Box& b, const Look& l) {
    ImDrawList& dl = x.dl;
    // Motion is computed from ImGui's clock and nothing is stored between calls, so the picture
    // for a given moment is always the same. `at` maps fractions of the box to pixels, with v = 0
    // at the top.
    const float a = l.alpha, w = b.w(), h = b.h(), t = static_cast<float>(ImGui::GetTime());
    auto at = [&](float u, float v) { return ImVec2{b.a.x + u * w, b.a.y + v * h}; };
    RoundGradient(dl, b.a, b.b, Col({0.3f, 0.75f, 0.92f, 1}, a), Col({0.02f, 0.14f, 0.34f, 1}, a), 0.f);
    for (int i = 0; i < 5; ++i) { // sunlight falling through the surface
        const float u =
            0.1f + 0.2f * static_cast<float>(i) + 0.02f * std::sin(t * 0.3f + static_cast<float>(i));
        dl.AddQuadFilled(at(u - 0.04f, 0.f), at(u + 0.04f, 0.f), at(u + 0.16f, 0.85f), at(u - 0.02f, 0.85f),
                         Col({0.8f, 0.95f, 1.f, 0.07f}, a));
    }
    const int n = 24; // dunes, in strips that must not show their seams
    // An anti-aliased fill fades at its edges, and between neighbouring strips those faded edges
    // would show as thin lines. The flag is therefore off just for the dunes and put back
    // afterwards, since the same draw list goes on to paint the rest of the interface.
    const ImDrawListFlags flags = dl.Flags;
    dl.Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (int i = 0; i < n; ++i) {
        const float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
        // A strip's right edge and the next one's left edge evaluate this at the same u, so the
        // strips meet exactly. The ground stays between 0.82 and 0.90 of the height.
        auto top = [](float u) { return 0.86f - 0.025f * std::sin(u * 9.f) - 0.015f * std::sin(u * 23.f); };
        dl.AddQuadFilled(at(u0, top(u0)), at(u1, top(u1)), at(u1, 1.f), at(u0, 1.f),
                         Col({0.86f, 0.76f, 0.55f, 1}, a));
        dl.AddQuadFilled(at(u0, top(u0) + 0.05f), at(u1, top(u1) + 0.05f), at(u1, 1.f), at(u0, 1.f),
                         Col({0.72f, 0.6f, 0.4f, 1}, a));
    }
    dl.Flags = flags;
    const float s = std::min(w, h);
    const Color dim{0.75f, 0.85f, 0.9f, 1};
    ArtAt(dl, "plant/kelp", at(0.08f, 0.72f), s * 0.45f, dim, a);
    ArtAt(dl, "plant/kelp", at(0.92f, 0.7f), s * 0.5f, dim, a);
    ArtAt(dl, "plant/java_fern", at(0.2f, 0.83f), s * 0.3f, Color::white, a);
    ArtAt(dl, "decor/brain_coral", at(0.78f, 0.86f), s * 0.28f, Color::white, a);
    ArtAt(dl, "plant/anemone", at(0.62f, 0.88f), s * 0.22f, Color::white, a);
    ArtAt(dl, "plant/sea_fan", at(0.4f, 0.85f), s * 0.24f, Color::white, a);
    struct Swim {
        const char* sprite;
        float u, v, size;
    };
    static const Swim fish[] = {
        {"fish/clownfish", 0.86f, 0.38f, 0.22f}, {"fish/blue_tang", 0.16f, 0.33f, 0.24f},
        {"fish/angelfish", 0.1f, 0.5f, 0.26f},   {"fish/neon_tetra", 0.88f, 0.52f, 0.16f},
        {"fish/guppy", 0.82f, 0.04f, 0.14f},     {"fish/discus", 0.12f, 0.67f, 0.16f}};
    for (size_t i = 0; i < std::size(fish); ++i) {
        const Swim& f = fish[i];
        // The 1.7 per fish shifts the phase so they do not bob together. The movement is 0.6% of
        // the box's height either way.
        const float bob = std::sin(t * 0.8f + static_cast<float>(i) * 1.7f) * 0.006f;
        ArtAt(dl, f.sprite, at(f.u, f.v + bob), s * f.size, Color::white, a);
    }
    for (int i = 0; i < 14; ++i) { // bubbles rising
        // Multiples of 0.618 taken modulo 1 scatter the bubbles without a random generator: i = 1
        // gives u = 0.606 and i = 2 gives 0.262. The position is fixed per bubble, so it rises in
        // a straight line.
        const float u = 0.05f + 0.9f * std::fmod(static_cast<float>(i) * 0.618f, 1.f);
        // v falls by 0.03 a second, so a bubble needs about 33 seconds from bottom to top and then
        // starts again below. The offset of 0.137 per bubble spreads them over the height.
        const float v = 1.f - std::fmod(t * 0.03f + static_cast<float>(i) * 0.137f, 1.f);
        dl.AddCircle(at(u, v), s * (0.006f + 0.003f * static_cast<float>(i % 3)),
                     Col({0.9f, 1.f, 1.f, 0.6f}, a), 12, 1.5f);
    }
}

void Ribbon(const Ctx& x, const Box& b, const Look& l, Color top, Color bottom) {
    const float fold = b.h() * 0.35f, a = l.alpha;
    for (int side : {-1, 1}) { // the ribbon's folded ends behind the plate
        // `side` mirrors one set of formulas for both ends. For a plate 100 pixels high, fold is
        // 35: the end reaches 49 pixels beyond the plate, the notch is cut back to 31.5, and the
        // inner edge is tucked 21 pixels under the plate, which is drawn later.
        const float edge = side < 0 ? b.a.x : b.b.x, out = edge + static_cast<float>(side) * fold * 1.4f;
        const float in = edge - static_cast<float>(side) * fold * 0.6f;
        ImVec2 q[5] = {{in, b.a.y + b.h() * 0.25f},
                       {out, b.a.y + b.h() * 0.25f},
                       {out - static_cast<float>(side) * fold * 0.5f, b.c().y + b.h() * 0.12f},
                       {out, b.b.y + b.h() * 0.05f},
                       {in, b.b.y + b.h() * 0.05f}};
        x.dl.AddConvexPolyFilled(q, 5, Col(Mul(Shade(bottom, 0.6f), l.tint), a));
    }
    x.dl.AddRectFilled({b.a.x + 3, b.a.y + 6}, {b.b.x + 3, b.b.y + 6},
                       Col({0, 0, 0.05f, 0.35f * l.tint.a}, a), b.h() * 0.3f);
    RoundGradient(x.dl, b.a, b.b, Col(Mul(top, l.tint), a), Col(Mul(bottom, l.tint), a), b.h() * 0.3f);
    x.dl.AddRect({b.a.x + 4, b.a.y + 4}, {b.b.x - 4, b.b.y - 4}, Col(Mul({1.f, 0.85f, 0.35f, 1}, l.tint), a),
                 b.h() * 0.26f, 0, std::max(2.f, b.h() * 0.04f));
}

void Logo(const Ctx& x, const Box& b, const Look& l) {
    // The plate is inset within the logo's box, which leaves room for the ribbon's ends and for
    // the two fish. These come after the ribbon and overlap its corners.
    Box plate{{b.a.x + b.w() * 0.08f, b.a.y + b.h() * 0.22f}, {b.b.x - b.w() * 0.08f, b.b.y - b.h() * 0.12f}};
    Ribbon(x, plate, l, {0.1f, 0.62f, 0.85f, 1}, {0.04f, 0.3f, 0.6f, 1});
    const float s = b.h();
    ArtAt(x.dl, "fish/clownfish", {b.a.x + b.w() * 0.16f, b.a.y + s * 0.2f}, s * 0.42f, l.tint, l.alpha);
    ArtAt(x.dl, "fish/blue_tang", {b.b.x - b.w() * 0.15f, b.b.y - s * 0.14f}, s * 0.36f, l.tint, l.alpha);
    for (int i = 0; i < 3; ++i)
        x.dl.AddCircle({b.a.x + b.w() * (0.27f + 0.03f * static_cast<float>(i)),
                        b.a.y + s * (0.1f - 0.05f * static_cast<float>(i))},
                       s * (0.025f + 0.01f * static_cast<float>(i)), Col({0.9f, 1.f, 1.f, 0.8f}, l.alpha), 12,
                       2.f);
}

void Chart(const Ctx& x, const Box& b, const Look& l) {
    ImDrawList& dl = x.dl;
    const float a = l.alpha, r = 26.f * x.map.scale, w = b.w(), h = b.h();
    auto at = [&](float u, float v) { return ImVec2{b.a.x + u * w, b.a.y + v * h}; };
    dl.AddRectFilled({b.a.x + 4, b.a.y + 8}, {b.b.x + 4, b.b.y + 8}, Col({0, 0, 0.05f, 0.4f}, a), r);
    RoundGradient(dl, b.a, b.b, Col({0.45f, 0.78f, 0.9f, 1}, a), Col({0.18f, 0.48f, 0.72f, 1}, a), r);
    for (int i = 1; i < 8; ++i) { // the chart's grid
        dl.AddLine(at(static_cast<float>(i) / 8.f, 0.02f), at(static_cast<float>(i) / 8.f, 0.98f),
                   Col({1, 1, 1, 0.08f}, a), 1.f);
        dl.AddLine(at(0.02f, static_cast<float>(i) / 8.f), at(0.98f, static_cast<float>(i) / 8.f),
                   Col({1, 1, 1, 0.08f}, a), 1.f);
    }
    const float s = std::min(w, h);
    struct Isle {
        float u, v, r;
    };
    static const Isle isles[] = {
        {0.08f, 0.3f, 0.07f}, {0.93f, 0.55f, 0.08f}, {0.1f, 0.78f, 0.05f}, {0.88f, 0.2f, 0.045f}};
    // The shallows, sand and greenery are discs of falling size, so each leaves a ring of the one
    // below. Radii use the box's shorter side while positions use both, which keeps the islands
    // round in a chart of any proportions.
    for (const Isle& i : isles) {
        dl.AddCircleFilled(at(i.u, i.v), s * i.r * 1.25f, Col({0.6f, 0.85f, 0.92f, 0.8f}, a), 24); // shallows
        dl.AddCircleFilled(at(i.u, i.v), s * i.r, Col({0.92f, 0.82f, 0.58f, 1}, a), 24);
        dl.AddCircleFilled(at(i.u + 0.01f, i.v - 0.005f), s * i.r * 0.55f, Col({0.35f, 0.68f, 0.3f, 1}, a),
                           20);
    }
    for (int i = 0; i < 9; ++i) { // wave marks
        // Steps of 0.37 and 0.29, wrapped at 0.9 and 0.8, give a scattered but fixed pattern: i =
        // 3 is 1.11, wraps to 0.21 and lands at u = 0.26. The marks stay within 0.05 to 0.95
        // across and 0.12 to 0.92 down.
        ImVec2 c = at(0.05f + std::fmod(static_cast<float>(i) * 0.37f, 0.9f),
                      0.12f + std::fmod(static_cast<float>(i) * 0.29f, 0.8f));
        // Both arcs go into one path before the stroke, so they come out as a single double-humped
        // line; the stroke also empties the path for the next mark.
        dl.PathArcTo({c.x - s * 0.015f, c.y}, s * 0.015f, kPi * 1.1f, kPi * 1.9f, 6);
        dl.PathArcTo({c.x + s * 0.015f, c.y}, s * 0.015f, kPi * 1.1f, kPi * 1.9f, 6);
        dl.PathStroke(Col({1, 1, 1, 0.35f}, a), 0, 2.f);
    }
    // A compass rose in the lower corner.
    const ImVec2 c = at(0.88f, 0.9f);
    const float cr = s * 0.06f;
    for (int i = 0; i < 4; ++i) {
        // The points go right, down, left and up as i rises, because y grows downward. The last, i
        // = 3, points up and is the red one. s1 and s2 lie at right angles to the tip and give
        // each triangle its base.
        const float ang = static_cast<float>(i) * kPi * 0.5f;
        ImVec2 tip{c.x + std::cos(ang) * cr, c.y + std::sin(ang) * cr};
        ImVec2 s1{c.x + std::cos(ang + kPi * 0.5f) * cr * 0.22f,
                  c.y + std::sin(ang + kPi * 0.5f) * cr * 0.22f};
        ImVec2 s2{c.x - std::cos(ang + kPi * 0.5f) * cr * 0.22f,
                  c.y - std::sin(ang + kPi * 0.5f) * cr * 0.22f};
        dl.AddTriangleFilled(tip, s1, s2,
                             Col(i == 3 ? Color{0.9f, 0.25f, 0.2f, 1} : Color{1, 0.95f, 0.85f, 1}, a));
    }
    dl.AddCircle(c, cr * 0.35f, Col({1, 0.95f, 0.85f, 1}, a), 12, 2.f);
    // A wooden frame.
    const float fw = std::max(4.f, 9.f * x.map.scale);
    dl.AddRect({b.a.x + fw * 0.5f, b.a.y + fw * 0.5f}, {b.b.x - fw * 0.5f, b.b.y - fw * 0.5f},
               Col({0.55f, 0.36f, 0.2f, 1}, a), r, 0, fw);
    dl.AddRect({b.a.x + fw, b.a.y + fw}, {b.b.x - fw, b.b.y - fw}, Col({0.85f, 0.65f, 0.4f, 1}, a), r * 0.8f,
               0, 2.f);
}

// The route starts at the top of the box, on the left when `right` is set and on the right
// otherwise, and ends at the opposite bottom corner.
void Route(const Ctx& x, const Box& b, bool right, const Look& l) {
    const ImVec2 from{right ? b.a.x : b.b.x, b.a.y}, to{right ? b.b.x : b.a.x, b.b.y};
    const int dots = 9;
    // The loop includes both ends, so nine intervals give ten dots. The bend is a full sine wave,
    // zero at t = 0 and t = 1, and the first and last dots therefore sit exactly on the corners.
    for (int i = 0; i <= dots; ++i) {
        const float t = static_cast<float>(i) / dots;
        // A gentle S between the two stops.
        const float bend = std::sin(t * kPi * 2.f) * b.w() * 0.08f;
        const ImVec2 p{from.x + (to.x - from.x) * t + bend, from.y + (to.y - from.y) * t};
        x.dl.AddCircleFilled(p, std::max(3.f, 6.f * x.map.scale), Col({0.35f, 0.2f, 0.1f, 0.5f}, l.alpha),
                             10);
        x.dl.AddCircleFilled(p, std::max(2.f, 4.f * x.map.scale), Col({1.f, 0.95f, 0.8f, 1}, l.alpha), 10);
    }
}

void Pin(const Ctx& x, const Box& b, const Look& l) {
    // The tip is at the middle of the box's lower edge, so that is the point the pin marks. In a
    // box of 100 by 100, r is min(100, 80) * 0.38 = 30.4, and the head's centre 1.1 r down leaves
    // a small margin above it.
    const float r = std::min(b.w(), b.h() * 0.8f) * 0.38f;
    const ImVec2 head{b.c().x, b.a.y + r * 1.1f}, tip{b.c().x, b.b.y};
    x.dl.AddCircleFilled({tip.x, tip.y}, r * 0.3f, Col({0, 0, 0.05f, 0.35f}, l.alpha), 12);
    x.dl.AddTriangleFilled({head.x - r * 0.8f, head.y + r * 0.5f}, {head.x + r * 0.8f, head.y + r * 0.5f},
                           tip, Col(Mul({0.85f, 0.15f, 0.15f, 1}, l.tint), l.alpha));
    x.dl.AddCircleFilled(head, r, Col(Mul({0.95f, 0.25f, 0.2f, 1}, l.tint), l.alpha), 24);
    x.dl.AddCircleFilled(head, r * 0.42f, Col({1, 1, 1, 1}, l.alpha), 16);
    x.dl.AddCircleFilled({head.x - r * 0.4f, head.y - r * 0.45f}, r * 0.18f, Col({1, 1, 1, 0.5f}, l.alpha),
                         8);
}

void Padlock(const Ctx& x, const Box& b, const Look& l) {
    const float s = std::min(b.w(), b.h());
    const ImVec2 c = b.c();
    // The arc from pi to 2 pi is the upper half of a circle, the top of the shackle. The two lines
    // extend its ends down to 0.02 s below the centre, where the body, starting at the centre and
    // drawn later, covers them.
    x.dl.PathArcTo({c.x, c.y - s * 0.08f}, s * 0.22f, kPi, 2.f * kPi, 16);
    x.dl.PathStroke(Col({0.75f, 0.78f, 0.82f, 1}, l.alpha), 0, std::max(2.f, s * 0.09f));
    x.dl.AddLine({c.x - s * 0.22f, c.y - s * 0.08f}, {c.x - s * 0.22f, c.y + s * 0.02f},
                 Col({0.75f, 0.78f, 0.82f, 1}, l.alpha), std::max(2.f, s * 0.09f));
    x.dl.AddLine({c.x + s * 0.22f, c.y - s * 0.08f}, {c.x + s * 0.22f, c.y + s * 0.02f},
                 Col({0.75f, 0.78f, 0.82f, 1}, l.alpha), std::max(2.f, s * 0.09f));
    RoundGradient(x.dl, {c.x - s * 0.34f, c.y}, {c.x + s * 0.34f, c.y + s * 0.42f},
                  Col({1.f, 0.82f, 0.3f, 1}, l.alpha), Col({0.8f, 0.52f, 0.1f, 1}, l.alpha), s * 0.08f);
    x.dl.AddCircleFilled({c.x, c.y + s * 0.17f}, s * 0.06f, Col({0.3f, 0.18f, 0.05f, 1}, l.alpha), 10);
    x.dl.AddRectFilled({c.x - s * 0.025f, c.y + s * 0.18f}, {c.x + s * 0.025f, c.y + s * 0.32f},
                       Col({0.3f, 0.18f, 0.05f, 1}, l.alpha));
}

// A location's badge on the map: a river between green banks, or a reef in blue water.
void Spot(const Ctx& x, const Box& b, bool sea, const Look& l) {
    const float r = std::min(b.w(), b.h()) * 0.46f;
    const ImVec2 c = b.c();
    // The grey goes into the tint that reaches both the badge and the small pictures on it. A
    // white tint becomes 0.7 grey, so a disabled badge with a white tint is darkened to 70% while
    // its hues remain.
    const Color tint = l.disabled ? Disabled(l.tint) : l.tint;
    x.dl.AddCircleFilled({c.x + 2, c.y + 4}, r, Col({0, 0, 0.05f, 0.35f}, l.alpha), 32);
    const int first = x.dl.VtxBuffer.Size;
    x.dl.AddCircleFilled(c, r, IM_COL32_WHITE, 32);
    const Color top = sea ? Color{0.25f, 0.65f, 0.95f, 1} : Color{0.45f, 0.78f, 0.35f, 1};
    const Color bottom = sea ? Color{0.05f, 0.25f, 0.6f, 1} : Color{0.25f, 0.55f, 0.2f, 1};
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(&x.dl, first, x.dl.VtxBuffer.Size, {c.x, c.y - r},
                                                  {c.x, c.y + r}, Col(Mul(top, tint), l.alpha),
                                                  Col(Mul(bottom, tint), l.alpha));
    // With a size of 2 r the pen's range of -0.5 to 0.5 spans the disc from rim to rim. The sand's
    // widest corners, at (0.42, 0.2), are 0.465 from the centre and so stay inside.
    const Pen p{x.dl, c, r * 2.f, l.alpha, tint};
    if (sea) {
        Poly(p, {{-0.42f, 0.2f}, {0.42f, 0.2f}, {0.3f, 0.36f}, {-0.3f, 0.36f}}, p.C({0.95f, 0.9f, 0.75f, 1}));
        ArtAt(x.dl, "decor/brain_coral", {c.x - r * 0.3f, c.y + r * 0.05f}, r * 0.7f, tint, l.alpha);
        ArtAt(x.dl, "plant/sea_fan", {c.x + r * 0.3f, c.y - r * 0.05f}, r * 0.8f, tint, l.alpha);
        ArtAt(x.dl, "fish/clownfish", {c.x, c.y - r * 0.45f}, r * 0.6f, tint, l.alpha);
    } else {
        // The river is one curve stroked twice, first wide and then narrow in a lighter blue,
        // which gives it a bright middle. The rim drawn at the end covers the ends of the strokes.
        Curve(p, {-0.5f, -0.1f}, {-0.15f, -0.3f}, {0.1f, 0.25f}, {0.5f, 0.05f}, p.C({0.3f, 0.65f, 0.95f, 1}),
              0.22f);
        Curve(p, {-0.5f, -0.1f}, {-0.15f, -0.3f}, {0.1f, 0.25f}, {0.5f, 0.05f}, p.C({0.55f, 0.85f, 1.f, 1}),
              0.07f);
        ArtAt(x.dl, "plant/hornwort", {c.x - r * 0.45f, c.y + r * 0.2f}, r * 0.7f, tint, l.alpha);
        ArtAt(x.dl, "fish/guppy", {c.x + r * 0.1f, c.y - r * 0.05f}, r * 0.6f, tint, l.alpha);
    }
    x.dl.AddCircle(c, r, Col(Mul({1.f, 0.9f, 0.6f, 1}, tint), l.alpha), 32, std::max(2.f, r * 0.08f));
}

// The order of the tests matters: fixed icon names first, then the catalogue's own art, then the
// generic fish or plant chosen by prefix, and last the lettered tile. Testing the prefixes before
// the catalogue would replace the detailed pictures with the generic shapes.
void DrawIconSprite(const Ctx& x, const Box& b, std::string_view name, const Look& l) {
    const float s = std::min(b.w(), b.h());
    const ImVec2 c = b.c();
    const Color tint = l.disabled ? Disabled(l.tint) : l.tint;
    if (name == "icon/money")
        Coin(x.dl, c, s * 0.45f, l.alpha, tint);
    else if (name == "icon/food")
        Food(x.dl, c, s * 0.45f, l.alpha, tint);
    else if (name == "icon/diamond")
        Diamond(x.dl, c, s * 0.45f, l.alpha, tint);
    else if (name == "icon/heart")
        Heart(x.dl, c, s * 0.45f, l.alpha, tint);
    else if (name == "icon/fish")
        FishIcon(x.dl, c, s, s * 0.8f, Mul({0.6f, 0.9f, 1.f, 1}, tint), l.alpha);
    else if (const SpriteArt* art = FindSpriteArt(name))
        ArtIcon(x.dl, c, s, *art, tint, l.alpha);
    else if (Starts(name, "fish/"))
        FishIcon(x.dl, c, s, s * 0.75f, Mul(NameColor(name), tint), l.alpha);
    else if (Starts(name, "plant/"))
        PlantIcon(x.dl, c, s * 0.9f, Mul(NameColor(name), tint), l.alpha);
    else {
        // Anything else (decor, avatars): a rounded tile in the name's colour with its initial.
        const Color c0 = Mul(NameColor(name), tint);
        RoundGradient(x.dl, {c.x - s * 0.4f, c.y - s * 0.4f}, {c.x + s * 0.4f, c.y + s * 0.4f},
                      Col(c0, l.alpha), Col(Shade(c0, 0.6f), l.alpha), s * 0.2f);
        // The letter is the one after the first slash, or the name's first when there is no slash,
        // so "avatar/bob" shows B. The cast to unsigned char is needed because toupper is
        // undefined for negative values other than EOF.
        size_t slash = name.find('/');
        std::string initial(
            1, static_cast<char>(std::toupper(static_cast<unsigned char>(
                   name.empty() ? '?' : name[slash == std::string_view::npos ? 0 : slash + 1]))));
        const float fs = s * 0.5f;
        ImVec2 ts = x.font.CalcTextSizeA(fs, 1e9f, 0.f, initial.c_str());
        x.dl.AddText(&x.font, fs, {c.x - ts.x * 0.5f, c.y - ts.y * 0.5f}, Col({1, 1, 1, 0.95f}, l.alpha),
                     initial.c_str());
    }
}

void DrawBar(const Ctx& x, const Box& b, float fill, Color from, Color to, const Look& l) {
    const float r = b.h() * 0.5f;
    fill = std::clamp(fill, 0.f, 1.f);
    if (fill <= 0.f) return;
    // A short fill is widened to the bar's height so its round ends keep their shape: a bar 200 by
    // 20 at 5% would be 10 pixels wide and is drawn 20 wide. A fill of zero has already returned,
    // so an empty bar shows nothing.
    ImVec2 z{b.a.x + std::max(b.w() * fill, std::min(b.w(), b.h())), b.b.y};
    const int first = x.dl.VtxBuffer.Size;
    x.dl.AddRectFilled(b.a, z, IM_COL32_WHITE, r);
    // The gradient spans the whole bar, not just the filled part. A half-full bar therefore ends
    // in the halfway colour, and a given spot keeps its colour as the bar grows.
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(&x.dl, first, x.dl.VtxBuffer.Size, b.a, {b.b.x, b.a.y},
                                                  Col(Mul(from, l.tint), l.alpha),
                                                  Col(Mul(to, l.tint), l.alpha));
    x.dl.AddRectFilled({b.a.x + r * 0.5f, b.a.y + b.h() * 0.15f}, {z.x - r * 0.5f, b.a.y + b.h() * 0.4f},
                       Col({1, 1, 1, 0.3f}, l.alpha), r * 0.3f);
}

// Chooses the drawing for an image. A Filled image is drawn as a bar before its sprite name is
// considered, so it needs no sprite. An image with neither a sprite nor a gradient draws nothing,
// whatever its colour. The remaining names are matched exactly, and one that matches no skin goes
// to DrawIconSprite.
void DrawImage(const Ctx& x, const Image& img, const Box& b, const Look& base) {
    const GradientEffect* grad = img.GetComponent<GradientEffect>();
    Look l = base;
    l.tint = Mul(img.color, base.tint);
    // The view points into the sprite's own string and is used just within this call. An image
    // without a sprite gets an empty name.
    const std::string_view name = img.sprite ? std::string_view(img.sprite->name) : std::string_view();
    if (img.type == ImageType::Filled) {
        Color from = grad ? grad->color1 : Color{0.35f, 0.85f, 0.45f, 1},
              to = grad ? grad->color2 : Color{0.2f, 0.7f, 0.35f, 1};
        DrawBar(x, b, img.fillAmount, from, to, l);
        return;
    }
    if (name.empty()) {
        if (!grad) return;
        RoundGradient(x.dl, b.a, b.b, Col(Mul(grad->color1, l.tint), l.alpha),
                      Col(Mul(grad->color2, l.tint), l.alpha), std::min(b.w(), b.h()) * 0.15f);
        return;
    }
    const float round = std::min(b.w(), b.h()) * 0.18f;
    if (name == "ui/panel")
        Panel(x, b, {0.07f, 0.24f, 0.42f, 0.93f}, std::min(28.f * x.map.scale, round * 2), l);
    else if (name == "ui/topbar")
        Panel(x, b, {0.05f, 0.2f, 0.38f, 0.88f}, b.h() * 0.5f, l);
    else if (name == "ui/card") {
        // A card's two gradient colours are blended half and half into one tint, since Panel makes
        // its own gradient from a single fill. Without a gradient both are white and the tint is
        // unchanged.
        Color top = grad ? grad->color1 : Color::white, bottom = grad ? grad->color2 : Color::white;
        Look k = l;
        k.tint = Mul(l.tint, Mix(top, bottom, 0.5f));
        Panel(x, b, {0.16f, 0.42f, 0.62f, 0.96f}, round, k);
    } else if (name == "ui/tile")
        Panel(x, b, {0.12f, 0.34f, 0.55f, 0.9f}, round, l, false);
    else if (name == "ui/button")
        Button(x, b, {1.f, 0.78f, 0.25f, 1}, {0.95f, 0.47f, 0.08f, 1}, l);
    else if (name == "ui/button-blue")
        Button(x, b, {0.35f, 0.78f, 1.f, 1}, {0.1f, 0.45f, 0.9f, 1}, l);
    else if (name == "ui/button-green")
        Button(x, b, {0.5f, 0.92f, 0.45f, 1}, {0.15f, 0.62f, 0.25f, 1}, l);
    else if (name == "ui/button-red")
        Button(x, b, {1.f, 0.5f, 0.45f, 1}, {0.8f, 0.18f, 0.2f, 1}, l);
    else if (name == "ui/tab-selected") {
        // The shown tab: lit, outlined, with a marker bar along its foot.
        Button(x, b, {1.f, 0.86f, 0.36f, 1}, {0.96f, 0.56f, 0.12f, 1}, l);
        // The marker bar lies below the tab's box: at a scale of 1, w is 3, and the bar runs from
        // 6 to 10.5 pixels under the lower edge. Whatever stands beneath the tabs needs to leave
        // that room.
        const float r = std::min(b.h(), b.w()) * 0.3f, w = std::max(2.f, 3.f * x.map.scale);
        x.dl.AddRect(b.a, b.b, Col({1, 1, 1, 0.95f}, l.alpha), r, 0, w);
        x.dl.AddRectFilled({b.a.x + b.w() * 0.2f, b.b.y + w * 2.f}, {b.b.x - b.w() * 0.2f, b.b.y + w * 3.5f},
                           Col({1, 0.9f, 0.4f, 1}, l.alpha), w);
    } else if (name == "ui/tab") {
        // A tab not shown: flat and quiet, but plainly a control.
        const float r = std::min(b.h(), b.w()) * 0.3f;
        Look k = l;
        if (k.pressed) k.tint = Shade(k.tint, 0.85f);
        RoundGradient(x.dl, b.a, b.b, Col(Mul({0.2f, 0.42f, 0.62f, 1}, k.tint), k.alpha),
                      Col(Mul({0.12f, 0.3f, 0.48f, 1}, k.tint), k.alpha), r);
        x.dl.AddRect(b.a, b.b, Col({0.55f, 0.8f, 1.f, 0.6f}, l.alpha), r, 0,
                     std::max(1.5f, 2.f * x.map.scale));
    } else if (name == "ui/bar-back") {
        x.dl.AddRectFilled(b.a, b.b, Col(Mul({0.02f, 0.08f, 0.16f, 0.85f}, l.tint), l.alpha), b.h() * 0.5f);
        x.dl.AddRect(b.a, b.b, Col({0.5f, 0.8f, 1.f, 0.5f}, l.alpha), b.h() * 0.5f, 0, 1.5f);
    } else if (name == "ui/keyart")
        KeyArt(x, b, l);
    else if (name == "ui/logo")
        Logo(x, b, l);
    else if (name == "ui/banner")
        Ribbon(x, b, l, {0.12f, 0.6f, 0.85f, 0.95f}, {0.04f, 0.3f, 0.6f, 0.95f});
    else if (name == "ui/map")
        Chart(x, b, l);
    else if (name == "ui/route-down-right" || name == "ui/route-down-left")
        Route(x, b, name == "ui/route-down-right", l);
    else if (name == "icon/here")
        Pin(x, b, l);
    else if (name == "icon/lock")
        Padlock(x, b, l);
    else if (name == "icon/river" || name == "icon/sea")
        Spot(x, b, name == "icon/sea", l);
    else if (name == "ui/dim")
        x.dl.AddRectFilled(b.a, b.b, Col({0, 0.02f, 0.06f, 0.5f}, l.alpha));
    else
        DrawIconSprite(x, b, name, l);
}

// ---- [text] ---------------------------------------------------------------------------------

// One line of a label in its colour runs; `at` is the line's left end.
void DrawRichLine(const Ctx& x, const RichText& r, size_t begin, size_t end, float size, ImVec2 at,
                  const Color& base, const Look& l) {
    // Works on byte positions in `r.shown`, the text without its markup; colorIndex is read with
    // the same positions, so `begin` and `end` must be offsets into that string.
    const char* s = r.shown.c_str();
    const float off = std::max(1.f, size * 0.07f);
    for (size_t i = begin; i < end;) {
        const int ci = r.colorIndex[i];
        // Extends the run while the colour index stays the same, so each run is drawn with one
        // call. j starts at i + 1, which guarantees progress.
        size_t j = i + 1;
        while (j < end && r.colorIndex[j] == ci) ++j;
        Color col = base;
        // A negative index means the label's base colour. A disabled label ignores its markup
        // colours and uses the base throughout, which DrawText has already made grey.
        if (ci >= 0) col = l.disabled ? base : Mul(r.colors[static_cast<size_t>(ci)], l.tint);
        // Dark text (markup may ask for black) would vanish on our dark panels: it gets a
        // light halo instead of the dark drop shadow.
        if (0.299f * col.r + 0.587f * col.g + 0.114f * col.b < 0.35f) {
            // The test weighs the channels by perceived brightness: pure blue (0.114) and pure red
            // (0.299) fall below 0.35 and get the halo, pure green (0.587) keeps the shadow. The
            // halo is the same run drawn four times, shifted left, right, up and down, beneath the
            // real text.
            const ImU32 halo = Col({0.92f, 0.96f, 1.f, 0.85f * col.a}, l.alpha);
            for (ImVec2 d : {ImVec2(-off, 0), ImVec2(off, 0), ImVec2(0, -off), ImVec2(0, off)})
                x.dl.AddText(&x.font, size, {at.x + d.x, at.y + d.y}, halo, s + i, s + j);
        } else {
            x.dl.AddText(&x.font, size, {at.x + off, at.y + off},
                         Col({0.f, 0.05f, 0.12f, 0.7f * col.a}, l.alpha), s + i, s + j);
        }
        x.dl.AddText(&x.font, size, at, Col(col, l.alpha), s + i, s + j);
        // `at` is this function's own copy; moving it by the run's width places the next colour
        // directly after this one.
        at.x += x.font.CalcTextSizeA(size, 1e9f, 0.f, s + i, s + j).x;
        i = j;
    }
}

// Fits a label into its box: strip the markup, break the text into lines at the current size,
// shrink and break again if it is too tall, then draw the lines centred both ways. Line ranges are
// offsets into the text without markup, so tags take up no width.
void DrawText(const Ctx& x, const Text& t, const Box& b, const Look& l) {
    if (t.text.empty()) return;
    const RichText rich = RichText::Parse(t.text);
    const std::string& text = rich.shown;
    float size = static_cast<float>(t.fontSize) * x.map.scale;
    // The floor of 8 pixels keeps wrapping meaningful in a very narrow or not yet laid out box.
    const float width = std::max(b.w(), 8.f);
    std::vector<std::pair<size_t, size_t>> lines; // byte ranges of `text`
    for (int attempt = 0; attempt < 5; ++attempt) {
        lines.clear();
        size_t start = 0;
        // The comparison includes the end of the text, so a trailing newline still yields its
        // last, empty line: for "a\n" the second pass starts at 2, the text's size.
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            const char* base = text.c_str();
            const char* s = base + start;
            const char* end = nl == std::string::npos ? base + text.size() : base + nl;
            // A blank line has no characters to wrap but still needs an entry, or it would take up
            // no height.
            if (s == end) lines.emplace_back(start, start);
            while (s < end) {
                const char* wrap = x.font.CalcWordWrapPositionA(size / x.font.FontSize, s, end, width);
                // When not even one character fits, the wrap position may equal the start. Moving
                // on by one byte keeps the loop from running forever.
                if (wrap == s) wrap = s + 1;
                lines.emplace_back(static_cast<size_t>(s - base), static_cast<size_t>(wrap - base));
                s = wrap;
                while (s < end && *s == ' ') ++s;
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        // A line is taken to be `size` high, and 15% of overflow is accepted. In a box 60 high at
        // size 34, two lines need 68 and pass the limit of 69; three need 102 and cause a shrink.
        // Below 10 pixels the text is left as it is.
        if (static_cast<float>(lines.size()) * size <= b.h() * 1.15f || size < 10.f) break;
        // Five failures take 34 down to about 15. The last shrink is not followed by another wrap;
        // the lines were broken for a larger size, so they still fit the width.
        size *= 0.85f; // shrink to fit the box rather than spill over neighbours
    }
    float y = b.c().y - static_cast<float>(lines.size()) * size * 0.5f;
    const Color col = l.disabled ? Color{0.8f, 0.8f, 0.85f, t.color.a} : Mul(t.color, l.tint);
    for (const auto& [from, to] : lines) {
        ImVec2 ts = x.font.CalcTextSizeA(size, 1e9f, 0.f, text.c_str() + from, text.c_str() + to);
        // Rounding to whole pixels keeps the glyphs sharp, as centring often gives half-pixel
        // positions.
        DrawRichLine(x, rich, from, to, size, {std::round(b.c().x - ts.x * 0.5f), std::round(y)}, col, l);
        y += size;
    }
}

// ---- [tree] ---------------------------------------------------------------------------------

void DrawToggle(const Ctx& x, const Toggle& t, const Box& b, const Look& l) {
    // The tick box is a square of 60% of the control's height near the left edge, whatever the
    // control's width. The frame is drawn in both states and the tick just when the toggle is on.
    const float s = b.h() * 0.6f;
    ImVec2 a{b.a.x + b.h() * 0.2f, b.c().y - s * 0.5f};
    x.dl.AddRectFilled(a, {a.x + s, a.y + s}, Col({0.02f, 0.1f, 0.2f, 0.9f}, l.alpha), s * 0.25f);
    x.dl.AddRect(a, {a.x + s, a.y + s}, Col({0.6f, 0.9f, 1.f, 0.9f}, l.alpha), s * 0.25f, 0, 2.f);
    if (t.isOn()) {
        ImVec2 p[3] = {{a.x + s * 0.2f, a.y + s * 0.5f},
                       {a.x + s * 0.42f, a.y + s * 0.75f},
                       {a.x + s * 0.82f, a.y + s * 0.22f}};
        x.dl.AddPolyline(p, 3, Col({0.5f, 1.f, 0.55f, 1}, l.alpha), 0, std::max(2.f, s * 0.16f));
    }
}

void DrawSlider(const Ctx& x, const Slider& s, const Box& b, const Look& l) {
    const float h = b.h() * 0.3f;
    Box track{{b.a.x, b.c().y - h * 0.5f}, {b.b.x, b.c().y + h * 0.5f}};
    x.dl.AddRectFilled(track.a, track.b, Col({0.02f, 0.1f, 0.2f, 0.9f}, l.alpha), h * 0.5f);
    DrawBar(x, track, s.normalizedValue(), {0.35f, 0.78f, 1.f, 1}, {0.2f, 0.55f, 1.f, 1}, l);
    // The knob's centre travels the full length of the track, so at either end half of the knob
    // extends past it. Its radius of 0.42 of the height makes it larger than the track, which is
    // 0.3 high.
    ImVec2 knob{track.a.x + track.w() * s.normalizedValue(), b.c().y};
    x.dl.AddCircleFilled(knob, b.h() * 0.42f,
                         Col(l.disabled ? Color{0.6f, 0.6f, 0.6f, 1} : Color{1, 0.85f, 0.3f, 1}, l.alpha),
                         20);
}

void DrawDropdownArrow(const Ctx& x, const Box& b, const Look& l) {
    const float s = b.h() * 0.25f;
    ImVec2 c{b.b.x - b.h() * 0.45f, b.c().y};
    ImVec2 p[3] = {{c.x - s, c.y - s * 0.5f}, {c.x + s, c.y - s * 0.5f}, {c.x, c.y + s * 0.6f}};
    x.dl.AddConvexPolyFilled(p, 3, Col({1, 1, 1, 0.9f}, l.alpha));
}

// The same flip as in BoxOf, for rectangles that do not come from a RectTransform.
Box BoxOfRect(const Ctx& x, const Rect& r) {
    Vector2 tl = x.map.ToWindow({r.x, r.y + r.height}), br = x.map.ToWindow({r.x + r.width, r.y});
    return {{tl.x, tl.y}, {br.x, br.y}};
}

// The tutorial's spotlight: the dark area as four bands around the hole, its outline, the hint.
void DrawHighlight(const Ctx& x, const HighlightOverlay& h) {
    const HighlightView v = h.view();
    if (!v.visible) return;
    const Box s = BoxOfRect(x, v.screen), o = BoxOfRect(x, v.spotlight);
    const ImU32 dark = Col(v.color);
    // The upper and lower bands span the full width; the side bands fill just the height of the
    // hole. For a screen of 0 to 100 and a hole of 40 to 60, the sides run from 40 to 60 only.
    // Overlapping bands would blend twice and show darker corners.
    x.dl.AddRectFilled(s.a, {s.b.x, o.a.y}, dark);
    x.dl.AddRectFilled({s.a.x, o.b.y}, s.b, dark);
    x.dl.AddRectFilled({s.a.x, o.a.y}, {o.a.x, o.b.y}, dark);
    x.dl.AddRectFilled({o.b.x, o.a.y}, {s.b.x, o.b.y}, dark);
    if (v.frame)
        x.dl.AddRect(o.a, o.b, Col({1.f, 0.85f, 0.3f, 1.f}, v.alpha), 10.f * x.map.scale, 0,
                     4.f * x.map.scale);
    if (v.hint.empty()) return;
    // The hint on a plate of its own, so it reads over whatever the dark area dims.
    const Box hb = BoxOfRect(x, v.hintRect);
    // Must match the fontSize of 34 given to the hint below, because the plate is measured with
    // one and the text drawn with the other.
    const float size = 34.f * x.map.scale;
    const ImVec2 ts = x.font.CalcTextSizeA(size, 1e9f, hb.w(), v.hint.c_str());
    // pw and ph are half sizes: half of the measured text, limited to the hint's band, plus
    // padding.
    const float pw = std::min(ts.x, hb.w()) * 0.5f + 18.f * x.map.scale;
    const float ph = std::min(ts.y, hb.h()) * 0.5f + 12.f * x.map.scale;
    // Slid along its band toward the arrow, so the arrow leaves from the plate itself.
    ImVec2 c = hb.c();
    if (v.pointer) {
        const Vector2 toward = x.map.ToWindow(v.pointerTo);
        // Judged in layout units: the arrow counts as vertical when its ends share an x to within
        // half a unit. The plate then slides sideways, otherwise up or down.
        const bool vertical = std::abs(v.pointerTo.x - v.pointerFrom.x) < 0.5f;
        // The plate slides only when the band is larger than the plate. Without that check the
        // lower bound could exceed the upper one, and std::clamp is undefined for such bounds.
        if (vertical && hb.w() > 2.f * pw)
            c.x = std::clamp(toward.x, hb.a.x + pw, hb.b.x - pw);
        else if (!vertical && hb.h() > 2.f * ph)
            c.y = std::clamp(toward.y, hb.a.y + ph, hb.b.y - ph);
    }
    const Box plate{{c.x - pw, c.y - ph}, {c.x + pw, c.y + ph}};
    x.dl.AddRectFilled(plate.a, plate.b, Col({0.03f, 0.12f, 0.26f, 0.92f}, v.alpha), 16.f * x.map.scale);
    x.dl.AddRect(plate.a, plate.b, Col({1.f, 0.85f, 0.3f, 0.9f}, v.alpha), 16.f * x.map.scale, 0,
                 2.f * x.map.scale);
    if (v.pointer) {
        // A gold arrow from the plate's edge, its head at the spotlight's edge.
        const Vector2 f = x.map.ToWindow(v.pointerFrom), t = x.map.ToWindow(v.pointerTo);
        // The start moves to the edge of the plate that faces the target: with the target below,
        // from.y becomes the plate's bottom. An arrow that is neither vertical nor horizontal
        // keeps the start it was given.
        ImVec2 from{f.x, f.y};
        const ImVec2 to{t.x, t.y};
        if (std::abs(to.x - from.x) < 0.5f)
            from.y = to.y > from.y ? plate.b.y : plate.a.y;
        else if (std::abs(to.y - from.y) < 0.5f)
            from.x = to.x > from.x ? plate.b.x : plate.a.x;
        const float len = std::hypot(to.x - from.x, to.y - from.y);
        // Also keeps the division by `len` from meeting zero when both ends coincide.
        if (len > 1.f) {
            const ImVec2 u{(to.x - from.x) / len, (to.y - from.y) / len}, n{-u.y, u.x};
            // On a short arrow the head takes at most half the length, so some shaft remains. The
            // shaft stops at the head's base; carried on to the tip, its 6-pixel width would blunt
            // the point.
            const float head = std::min(len * 0.5f, 26.f * x.map.scale), half = 15.f * x.map.scale;
            const ImVec2 base{to.x - u.x * head, to.y - u.y * head};
            const ImU32 gold = Col({1.f, 0.85f, 0.3f, 1.f}, v.alpha);
            x.dl.AddLine(from, base, gold, 6.f * x.map.scale);
            x.dl.AddTriangleFilled(to, {base.x + n.x * half, base.y + n.y * half},
                                   {base.x - n.x * half, base.y - n.y * half}, gold);
        }
    }
    Text hint;
    hint.text = v.hint;
    hint.fontSize = 34;
    const float inset = 14.f * x.map.scale;
    // The inset of 14 is less than the plate's padding of 18, so the text has 8 scaled pixels more
    // than its measured width and wraps as it did when measured. The height is that of the hint's
    // band, centred on the plate, so the text follows wherever the plate slid.
    const Box text{{plate.a.x + inset, hb.a.y}, {plate.b.x - inset, hb.b.y}};
    DrawText(x, hint, {{text.a.x, c.y - hb.h() * 0.5f}, {text.b.x, c.y + hb.h() * 0.5f}},
             Look{Color::white, v.alpha, false, false});
}

// Draws a node and then its children, so a parent lies beneath its content and later siblings
// cover earlier ones. An inactive object ends the walk for its whole subtree. One without a
// RectTransform draws no widgets of its own but still has its children visited.
void DrawNode(Ctx& x, SceneObject& o, Look look) {
    if (!o.activeInHierarchy()) return;
    const RectTransform* rt = o.GetComponent<RectTransform>();
    Box b = rt ? BoxOf(x, *rt) : Box{};
    // The factor stays at 1 until 0.6 is left and then falls in a straight line: 0.3 remaining
    // gives 0.5. It multiplies the inherited alpha, and the children receive the result. A
    // notification marked nonClosing is left out.
    if (const Notification* n = o.GetComponent<Notification>();
        n && n->isActiveAndEnabled() && !n->nonClosing)
        look.alpha *= std::clamp(n->remaining / 0.6f, 0.f, 1.f); // fades out over its last moments
    // An open window's dim: over the whole window, margins beside the layout included, and
    // over everything drawn before it (the resource bar, the settings button).
    if (const ModalDim* dim = o.GetComponent<ModalDim>(); dim && dim->enabled()) {
        // Drawn before the node's own image, so the window it belongs to stays on top of the dim.
        // The minimum of 4000 pixels applies when the reported display size is smaller.
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        x.dl.AddRectFilled({0.f, 0.f}, {std::max(size.x, 4000.f), std::max(size.y, 4000.f)},
                           Col({0, 0.02f, 0.06f, 0.45f}, look.alpha));
    }
    if (const Selectable* s = o.GetComponent<Selectable>()) {
        // Disabled accumulates: below a control that is not interactable, everything stays
        // disabled even if its own flag allows use. Pressed is replaced instead, so a control
        // nested in a pressed one shows its own state, and just the control the press would reach
        // looks pressed.
        look.disabled = look.disabled || !s->IsInteractable();
        look.pressed = x.pressed && x.under == s && s->IsInteractable();
    }
    if (rt) {
        // The order is the stacking: the image as background, then the tick, slider or arrow, and
        // the text on top.
        if (const Image* img = o.GetComponent<Image>(); img && img->enabled()) DrawImage(x, *img, b, look);
        if (const Toggle* t = o.GetComponent<Toggle>()) DrawToggle(x, *t, b, look);
        if (const Slider* s = o.GetComponent<Slider>()) DrawSlider(x, *s, b, look);
        if (o.GetComponent<Dropdown>()) DrawDropdownArrow(x, b, look);
        if (const Text* t = o.GetComponent<Text>(); t && t->enabled()) DrawText(x, *t, b, look);
    }
    if (const HighlightOverlay* h = o.GetComponent<HighlightOverlay>()) DrawHighlight(x, *h);
    // Children of a pressed button move with it; other looks belong to the control alone.
    Look child = look;
    const ScrollRect* view = nullptr;
    // Compares the node with the content object of each scroll view. A match means that the
    // children are clipped; the content node's own image was drawn above, before the clip.
    for (const ScrollRect* v : x.views)
        if (v->content.get() && &v->content->gameObject() == &o) view = v;
    const bool clip = view != nullptr;
    if (clip) {
        Rect r = view->viewRect();
        Vector2 tl = x.map.ToWindow({r.x, r.y + r.height}), br = x.map.ToWindow({r.x + r.width, r.y});
        // The last argument intersects the new clip with the current one, so a scroll view within
        // another cannot draw outside the outer one. Each push needs the pop after the loop, or
        // the rest of the interface would stay clipped.
        x.dl.PushClipRect({tl.x, tl.y}, {br.x, br.y}, true);
    }
    for (Transform* c : o.transform().children()) {
        Look k = child;
        if (!look.pressed) k.pressed = false;
        DrawNode(x, c->gameObject(), k);
    }
    if (clip) x.dl.PopClipRect();
}

} // namespace

// Entry point: finds the control under the pointer and the scroll views once, then paints the
// active canvases in order. The Look each canvas starts from is neutral: white tint, full alpha,
// neither pressed nor disabled.
void DrawWidgets(ImDrawList& list, ImFont& font, const LayoutMapping& map, Vector2 pointer, bool pressed) {
    // The values are matched to Ctx's fields by position, so reordering or inserting fields there
    // means changing this line too.
    Ctx x{list, font, map, pointer, pressed, nullptr, {}};
    x.under = EventSystem::SelectableAt(pointer);
    for (const ScrollRect* v : Engine::current().FindObjectsOfType<ScrollRect>()) x.views.push_back(v);
    std::vector<Canvas*> canvases = Engine::current().FindObjectsOfType<Canvas>();
    // Canvases with a lower sortingOrder are drawn first and end up beneath. The stable sort keeps
    // canvases of equal order in the sequence they were found in, so ties do not swap because of
    // the sort.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled()) DrawNode(x, c->gameObject(), Look{Color::white, 1.f, false, false});
}

} // namespace aq

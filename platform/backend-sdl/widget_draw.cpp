// Sections:
//   [colour]   tints, the disabled and pressed looks
//   [icons]    money, food, diamond, heart, fish and plant pictures drawn in code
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
#include <string>
#include <string_view>
#include <vector>

namespace aq {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- [colour] -------------------------------------------------------------------------------

ImU32 Col(Color c, float alpha = 1.f) {
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha));
}
Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color Shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Color Mix(Color a, Color b, float t) {
    return LerpColor(a, b, t);
}
// A control that cannot be used reads as washed out and grey.
Color Disabled(Color c) {
    float l = (c.r + c.g + c.b) / 3.f;
    return {Mix(c, {l, l, l, 1}, 0.8f).r * 0.7f, Mix(c, {l, l, l, 1}, 0.8f).g * 0.7f,
            Mix(c, {l, l, l, 1}, 0.8f).b * 0.7f, c.a};
}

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
    Rect r = rt.screenRect();
    Vector2 tl = x.map.ToWindow({r.x, r.y + r.height}), br = x.map.ToWindow({r.x + r.width, r.y});
    return {{tl.x, tl.y}, {br.x, br.y}};
}

void RoundGradient(ImDrawList& dl, ImVec2 a, ImVec2 b, ImU32 top, ImU32 bottom, float rounding) {
    const int first = dl.VtxBuffer.Size;
    dl.AddRectFilled(a, b, IM_COL32_WHITE, rounding);
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(&dl, first, dl.VtxBuffer.Size, a, {a.x, b.y}, top, bottom);
}

// ---- [icons] --------------------------------------------------------------------------------

void Coin(ImDrawList& dl, ImVec2 c, float r, float alpha, Color tint) {
    dl.AddCircleFilled({c.x, c.y + r * 0.12f}, r, Col(Mul({0.62f, 0.42f, 0.05f, 1}, tint), alpha), 24);
    dl.AddCircleFilled(c, r, Col(Mul({1.f, 0.80f, 0.18f, 1}, tint), alpha), 24);
    dl.AddCircleFilled(c, r * 0.72f, Col(Mul({0.96f, 0.68f, 0.10f, 1}, tint), alpha), 24);
    // A simple star stamped on the face.
    ImVec2 pts[10];
    for (int i = 0; i < 10; ++i) {
        float ang = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        float rr = (i % 2 ? 0.22f : 0.5f) * r;
        pts[i] = {c.x + std::cos(ang) * rr, c.y + std::sin(ang) * rr};
    }
    dl.AddConvexPolyFilled(pts, 10,
                           Col(Mul({1.f, 0.93f, 0.55f, 1}, tint), alpha)); // concave: still reads as a star
    dl.AddCircle(c, r, Col(Mul({0.55f, 0.35f, 0.02f, 1}, tint), alpha), 24, std::max(1.f, r * 0.08f));
}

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

void Heart(ImDrawList& dl, ImVec2 c, float r, float alpha, Color tint) {
    ImU32 col = Col(Mul({0.95f, 0.25f, 0.35f, 1}, tint), alpha);
    dl.AddCircleFilled({c.x - r * 0.42f, c.y - r * 0.2f}, r * 0.5f, col, 16);
    dl.AddCircleFilled({c.x + r * 0.42f, c.y - r * 0.2f}, r * 0.5f, col, 16);
    ImVec2 tri[3] = {{c.x - r * 0.9f, c.y}, {c.x + r * 0.9f, c.y}, {c.x, c.y + r * 0.85f}};
    dl.AddConvexPolyFilled(tri, 3, col);
}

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
    for (int i = 0; i < 2; ++i) {
        float x = c.x - bw * (0.1f + 0.3f * static_cast<float>(i));
        dl.AddLine({x, c.y - bh * 0.75f}, {x, c.y + bh * 0.75f}, Col(Shade(body, 0.7f), alpha * 0.7f),
                   std::max(1.f, w * 0.03f));
    }
}

void PlantIcon(ImDrawList& dl, ImVec2 c, float s, Color leaf, float alpha) {
    const ImVec2 base{c.x, c.y + s * 0.42f};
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

// ---- [skins] --------------------------------------------------------------------------------

bool Starts(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

struct Look {
    Color tint;
    float alpha;
    bool pressed;
    bool disabled;
};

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

void Panel(const Ctx& x, const Box& b, Color fill, float rounding, const Look& l, bool border = true) {
    x.dl.AddRectFilled({b.a.x + 4, b.a.y + 6}, {b.b.x + 4, b.b.y + 6}, Col({0, 0, 0.05f, 0.35f}, l.alpha),
                       rounding);
    RoundGradient(x.dl, b.a, b.b, Col(Mul(fill, l.tint), l.alpha),
                  Col(Mul(Shade(fill, 0.7f), l.tint), l.alpha), rounding);
    if (border)
        x.dl.AddRect(b.a, b.b, Col({0.55f, 0.85f, 1.f, 0.55f}, l.alpha), rounding, 0,
                     std::max(1.5f, x.map.scale * 2.f));
}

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
    else if (Starts(name, "fish/"))
        FishIcon(x.dl, c, s, s * 0.75f, Mul(NameColor(name), tint), l.alpha);
    else if (Starts(name, "plant/"))
        PlantIcon(x.dl, c, s * 0.9f, Mul(NameColor(name), tint), l.alpha);
    else {
        // Anything else (decor, avatars): a rounded tile in the name's colour with its initial.
        const Color c0 = Mul(NameColor(name), tint);
        RoundGradient(x.dl, {c.x - s * 0.4f, c.y - s * 0.4f}, {c.x + s * 0.4f, c.y + s * 0.4f},
                      Col(c0, l.alpha), Col(Shade(c0, 0.6f), l.alpha), s * 0.2f);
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
    ImVec2 z{b.a.x + std::max(b.w() * fill, std::min(b.w(), b.h())), b.b.y};
    const int first = x.dl.VtxBuffer.Size;
    x.dl.AddRectFilled(b.a, z, IM_COL32_WHITE, r);
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(&x.dl, first, x.dl.VtxBuffer.Size, b.a, {b.b.x, b.a.y},
                                                  Col(Mul(from, l.tint), l.alpha),
                                                  Col(Mul(to, l.tint), l.alpha));
    x.dl.AddRectFilled({b.a.x + r * 0.5f, b.a.y + b.h() * 0.15f}, {z.x - r * 0.5f, b.a.y + b.h() * 0.4f},
                       Col({1, 1, 1, 0.3f}, l.alpha), r * 0.3f);
}

void DrawImage(const Ctx& x, const Image& img, const Box& b, const Look& base) {
    const GradientEffect* grad = img.GetComponent<GradientEffect>();
    Look l = base;
    l.tint = Mul(img.color, base.tint);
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
    } else if (name == "ui/dim")
        x.dl.AddRectFilled(b.a, b.b, Col({0, 0.02f, 0.06f, 0.5f}, l.alpha));
    else
        DrawIconSprite(x, b, name, l);
}

// ---- [text] ---------------------------------------------------------------------------------

// One line of a label in its colour runs; `at` is the line's left end.
void DrawRichLine(const Ctx& x, const RichText& r, size_t begin, size_t end, float size, ImVec2 at,
                  const Color& base, const Look& l) {
    const char* s = r.shown.c_str();
    const float off = std::max(1.f, size * 0.07f);
    for (size_t i = begin; i < end;) {
        const int ci = r.colorIndex[i];
        size_t j = i + 1;
        while (j < end && r.colorIndex[j] == ci) ++j;
        Color col = base;
        if (ci >= 0) col = l.disabled ? base : Mul(r.colors[static_cast<size_t>(ci)], l.tint);
        // Dark text (markup may ask for black) would vanish on our dark panels: it gets a
        // light halo instead of the dark drop shadow.
        if (0.299f * col.r + 0.587f * col.g + 0.114f * col.b < 0.35f) {
            const ImU32 halo = Col({0.92f, 0.96f, 1.f, 0.85f * col.a}, l.alpha);
            for (ImVec2 d : {ImVec2(-off, 0), ImVec2(off, 0), ImVec2(0, -off), ImVec2(0, off)})
                x.dl.AddText(&x.font, size, {at.x + d.x, at.y + d.y}, halo, s + i, s + j);
        } else {
            x.dl.AddText(&x.font, size, {at.x + off, at.y + off},
                         Col({0.f, 0.05f, 0.12f, 0.7f * col.a}, l.alpha), s + i, s + j);
        }
        x.dl.AddText(&x.font, size, at, Col(col, l.alpha), s + i, s + j);
        at.x += x.font.CalcTextSizeA(size, 1e9f, 0.f, s + i, s + j).x;
        i = j;
    }
}

void DrawText(const Ctx& x, const Text& t, const Box& b, const Look& l) {
    if (t.text.empty()) return;
    const RichText rich = RichText::Parse(t.text);
    const std::string& text = rich.shown;
    float size = static_cast<float>(t.fontSize) * x.map.scale;
    const float width = std::max(b.w(), 8.f);
    std::vector<std::pair<size_t, size_t>> lines; // byte ranges of `text`
    for (int attempt = 0; attempt < 5; ++attempt) {
        lines.clear();
        size_t start = 0;
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            const char* base = text.c_str();
            const char* s = base + start;
            const char* end = nl == std::string::npos ? base + text.size() : base + nl;
            if (s == end) lines.emplace_back(start, start);
            while (s < end) {
                const char* wrap = x.font.CalcWordWrapPositionA(size / x.font.FontSize, s, end, width);
                if (wrap == s) wrap = s + 1;
                lines.emplace_back(static_cast<size_t>(s - base), static_cast<size_t>(wrap - base));
                s = wrap;
                while (s < end && *s == ' ') ++s;
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        if (static_cast<float>(lines.size()) * size <= b.h() * 1.15f || size < 10.f) break;
        size *= 0.85f; // shrink to fit the box rather than spill over neighbours
    }
    float y = b.c().y - static_cast<float>(lines.size()) * size * 0.5f;
    const Color col = l.disabled ? Color{0.8f, 0.8f, 0.85f, t.color.a} : Mul(t.color, l.tint);
    for (const auto& [from, to] : lines) {
        ImVec2 ts = x.font.CalcTextSizeA(size, 1e9f, 0.f, text.c_str() + from, text.c_str() + to);
        DrawRichLine(x, rich, from, to, size, {std::round(b.c().x - ts.x * 0.5f), std::round(y)}, col, l);
        y += size;
    }
}

// ---- [tree] ---------------------------------------------------------------------------------

void DrawToggle(const Ctx& x, const Toggle& t, const Box& b, const Look& l) {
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
    x.dl.AddRectFilled(s.a, {s.b.x, o.a.y}, dark);
    x.dl.AddRectFilled({s.a.x, o.b.y}, s.b, dark);
    x.dl.AddRectFilled({s.a.x, o.a.y}, {o.a.x, o.b.y}, dark);
    x.dl.AddRectFilled({o.b.x, o.a.y}, {s.b.x, o.b.y}, dark);
    if (v.frame)
        x.dl.AddRect(o.a, o.b, Col({1.f, 0.85f, 0.3f, 1.f}, v.alpha), 10.f * x.map.scale, 0,
                     4.f * x.map.scale);
    if (v.hint.empty()) return;
    Text hint;
    hint.text = v.hint;
    hint.fontSize = 34;
    DrawText(x, hint, BoxOfRect(x, v.hintRect), Look{Color::white, v.alpha, false, false});
}

void DrawNode(Ctx& x, SceneObject& o, Look look) {
    if (!o.activeInHierarchy()) return;
    const RectTransform* rt = o.GetComponent<RectTransform>();
    Box b = rt ? BoxOf(x, *rt) : Box{};
    if (const Notification* n = o.GetComponent<Notification>();
        n && n->isActiveAndEnabled() && !n->nonClosing)
        look.alpha *= std::clamp(n->remaining / 0.6f, 0.f, 1.f); // fades out over its last moments
    // An open window's dim: over the whole window, margins beside the layout included, and
    // over everything drawn before it (the resource bar, the settings button).
    if (const ModalDim* dim = o.GetComponent<ModalDim>(); dim && dim->enabled()) {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        x.dl.AddRectFilled({0.f, 0.f}, {std::max(size.x, 4000.f), std::max(size.y, 4000.f)},
                           Col({0, 0.02f, 0.06f, 0.45f}, look.alpha));
    }
    if (const Selectable* s = o.GetComponent<Selectable>()) {
        look.disabled = look.disabled || !s->IsInteractable();
        look.pressed = x.pressed && x.under == s && s->IsInteractable();
    }
    if (rt) {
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
    for (const ScrollRect* v : x.views)
        if (v->content.get() && &v->content->gameObject() == &o) view = v;
    const bool clip = view != nullptr;
    if (clip) {
        Rect r = view->viewRect();
        Vector2 tl = x.map.ToWindow({r.x, r.y + r.height}), br = x.map.ToWindow({r.x + r.width, r.y});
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

void DrawWidgets(ImDrawList& list, ImFont& font, const LayoutMapping& map, Vector2 pointer, bool pressed) {
    Ctx x{list, font, map, pointer, pressed, nullptr, {}};
    x.under = EventSystem::SelectableAt(pointer);
    for (const ScrollRect* v : Engine::current().FindObjectsOfType<ScrollRect>()) x.views.push_back(v);
    std::vector<Canvas*> canvases = Engine::current().FindObjectsOfType<Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled()) DrawNode(x, c->gameObject(), Look{Color::white, 1.f, false, false});
}

} // namespace aq

#pragma once
// Draws the engine's retained widget tree with Dear ImGui's draw lists: every active canvas
// of the loaded scenes in sorting order, each widget with the skin its sprite names.
#include "platform/math.h"

struct ImDrawList;
struct ImFont;

namespace aq {

// Layout pixels (origin bottom left, Screen's size) to window pixels.
struct LayoutMapping {
    float originX = 0.f, originY = 0.f; // window pixels of the layout's top-left corner
    float scale = 1.f;                  // window pixels per layout pixel
    float layoutHeight = 1280.f;
    Vector2 ToWindow(Vector2 p) const {
        return {originX + p.x * scale, originY + (layoutHeight - p.y) * scale};
    }
};

// Draws all canvases into `list`. `pointer` is the pointer in layout pixels and `pressed`
// whether the single touch (or the left button) is down, for the pressed look.
void DrawWidgets(ImDrawList& list, ImFont& font, const LayoutMapping& map, Vector2 pointer, bool pressed);

} // namespace aq

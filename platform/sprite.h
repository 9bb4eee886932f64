#pragma once
// A picture that widgets and scene data refer to. Pictures are shared and immutable;
// "none" is an empty pointer.
#include <memory>
#include <string>

namespace aq {

struct SpriteData {
    std::string name; // asset name, e.g. "fish/guppy"
    int width = 0, height = 0;
    // A picture cut from a larger one: the corner of the cut in the source, in pixels, and
    // the pivot in coordinates normalised to the picture.
    int x = 0, y = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
};
using Sprite = std::shared_ptr<const SpriteData>;

inline Sprite MakeSprite(std::string name, int w = 64, int h = 64) {
    return std::make_shared<const SpriteData>(SpriteData{std::move(name), w, h});
}

} // namespace aq

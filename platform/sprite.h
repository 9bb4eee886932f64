#pragma once
// A picture that widgets and scene data refer to. Pictures are shared and immutable;
// "none" is an empty pointer.
#include <memory>
#include <string>

namespace aq {

struct SpriteData {
    std::string name; // asset name, e.g. "fish/guppy"
    int width = 0, height = 0;
};
using Sprite = std::shared_ptr<const SpriteData>;

inline Sprite MakeSprite(std::string name, int w = 64, int h = 64) {
    return std::make_shared<const SpriteData>(SpriteData{std::move(name), w, h});
}

} // namespace aq

#pragma once
// The interface's reads of the layers built on it; the scene wiring (content/) fills them in.
#include "platform/sprite.h"

#include <string>

namespace aq {

struct InterfaceHooks {
    // The signed-in player's picture and name, shown at the interface's first frame; while
    // unset, the avatar and the name label keep what the scene gave them.
    Sprite (*userAvatar)() = nullptr;
    std::string (*userName)() = nullptr;
};

} // namespace aq

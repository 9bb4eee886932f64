#pragma once
// Sign-in. So far only the signed-in player's picture and name, which the interface shows;
// nothing signs in yet.
#include "platform/scene.h"
#include "platform/sprite.h"

#include <string>

namespace aq {

class Authent : public Component {
    AQ_COMPONENT(Authent)
public:
    static inline Sprite avatar;
    static inline std::string nameUser;
};

} // namespace aq

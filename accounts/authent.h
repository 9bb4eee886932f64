#pragma once
// Sign-in. Declared here with the signed-in player's picture and name that the interface shows;
// the sign-in issue fills in the rest.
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

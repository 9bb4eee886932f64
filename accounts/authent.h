#pragma once
// Sign-in. So far only the signed-in player's picture and name, which the interface shows;
// nothing signs in yet.
#include "platform/scene.h"
#include "platform/sprite.h"
#include "records/sign_in_state.h"

#include <string>

namespace aq {

class Authent : public Component {
    AQ_COMPONENT(Authent)
public:
    // The class-wide sign-in kind; the same object the persistence routines read.
    static inline RegistryTipe& registry = SignInState::registry;
    static inline Sprite avatar;
    static inline std::string nameUser;
};

} // namespace aq

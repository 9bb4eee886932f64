#pragma once
// Sign-in. Declared here with the signed-in player's picture and name that the interface shows;
// the sign-in issue fills in the rest.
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

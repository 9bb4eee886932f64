#pragma once
// Sign-in. So far the signed-in player's picture and name, which the interface shows, and the
// class-wide sign-in and sign-out calls that the settings window makes. The outside sign-in
// services are reached through `services`; until real ones are built in, the stand-ins there
// find no account (every sign-in fails) and sign-outs only log.
#include "platform/context.h"
#include "platform/scene.h"
#include "platform/sprite.h"
#include "records/sign_in_state.h"

#include <functional>
#include <string>

namespace aq {

// What a sign-in service answers: the player's id on success, nothing on a failure.
struct SignInAnswer {
    bool ok = false;
    std::string id;
    std::string failure; // the service's reason, on a failure
};

// The outside services. Each sign-in calls `done` exactly once, on the main thread.
struct SignInServices {
    using Done = std::function<void(const SignInAnswer&)>;
    std::function<void(Done done)> signInGooglePlay;
    std::function<void()> signOutGooglePlay;
    std::function<void(Done done)> signInFacebook;
    std::function<void()> signOutFacebook;

    // The stand-ins of a build without the services.
    static SignInServices StandIns();
};

class Authent : public Component {
    AQ_COMPONENT(Authent)
public:
    using Action = std::function<void()>;

    // The class-wide sign-in kind; the same object the persistence routines read.
    static inline RegistryTipe& registry = SignInState::registry;
    static inline Sprite avatar;
    static inline std::string nameUser;
    static inline std::string log;
    static inline SignInServices services = SignInServices::StandIns();

    // A success stores the service's id and runs `actionEnd`; it becomes the sign-in kind when
    // `rewrite` is true or no account is in use yet (None or Guest). A failure runs
    // `actionFalse`. Either action may be empty.
    static void SighInGooglePlay(Action actionEnd, Action actionFalse, bool rewrite);
    static void SighOutGooglePlay();
    static void SighInFacebook(Action actionEnd, Action actionFalse, bool rewrite);
    static void SighOutFacebook();
    static void SighInGameCenter();
    static void SighOutGameCenter();
    // Nobody is signed in and the stand-ins answer when an engine starts.
    static inline const ClassWide classWide{registry, avatar, nameUser, log, services};
};

} // namespace aq

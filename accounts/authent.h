#pragma once
// Sign-in: decides once per run of the app under which kind of sign-in the game runs, signs
// in to the services and hands their ids (and proofs of identity) to the persistence
// component, whose server requests carry them. Keeps the signed-in player's picture and name
// for the interface.
//
// Sections: scene fields · class-wide state · sign-in operations · service callbacks ·
// start-up sign-in
#include "platform/context.h"
#include "platform/scene.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "records/sign_in_state.h"

#include <functional>
#include <memory>
#include <string>

namespace aq {

class Authent : public Component {
    AQ_COMPONENT(Authent)
public:
    using Action = std::function<void()>; // empty: absent

    // ---- scene fields (each may be absent)
    Ref<Text> tmp;         // shows `log`
    Ref<Image> avatarImg;  // shows `avatar`
    Ref<Text> nameUserTmp; // shows `nameUser`
    Ref<SceneObject> loadScreen;
    Ref<SceneObject> loadSceneGO; // carries the scene loader

    // ---- class-wide state of the run; never stored
    // The current sign-in kind; the same object the persistence routines read.
    static inline RegistryTipe& registry = SignInState::registry;
    static inline Sprite avatar;
    static inline std::string nameUser = "Guest";
    // `nameUser` as the player sees it: a guest's in the current language.
    static std::string ShownName();
    static inline std::string log;
    // Nobody is signed in when an engine starts.
    static inline const ClassWide classWide{registry, avatar, nameUser, log};

    // ---- sign-in operations (also used by the settings window)
    // `rewrite`: a success becomes the current kind in any case (true), or only while no
    // account is in use, that is `registry` None or Guest (false). The id is stored either way.
    static void SighInGooglePlay(Action actionEnd, Action actionFalse, bool rewrite);
    static void SighOutGooglePlay();
    static void SighInFacebook(Action actionEnd, Action actionFalse, bool rewrite);
    static void SighOutFacebook();
    static void SighInGameCenter();
    static void SighOutGameCenter();

    // ---- callbacks handed to the social login library
    static void InitCallback();
    static void InitCallbackNon();
    static void OnHideQuarn(bool isGameShown);

    // The side of the profile picture the avatar is cut to.
    static constexpr int kAvatarSide = 200;
    // Back to the state a new run of the app starts with.
    static void ResetRunState();

protected:
    void Awake() override;

private:
    void AuthenticateUser();
    void ShowUser();
};

} // namespace aq

#pragma once
// The handlers of the menu's sign-in buttons; `load` is configured on each button.
#include "platform/scene.h"

#include <vector>

namespace aq {

class MainMenu : public Component {
    AQ_COMPONENT(MainMenu)
public:
    // Plays as a guest: the kind becomes Guest and the game is entered.
    void LoadGuest();
    // Signs in (replacing the current kind); enters the game on success when `load` is true.
    void LoadGooglePlay(bool load);
    void LoadFacebook(bool load);
    // Game Center is not available: only a log line.
    void LoadGameCenter(bool load);
};

// Shows the sign-in buttons that apply to this build: every direct child is hidden first, then
// `androidGOs` and `allGOs` are shown in array order. The desktop's services are the same two
// as the phone build's, so it shows `androidGOs`; `iosGOs` is never read.
class RegistryButton : public Component {
    AQ_COMPONENT(RegistryButton)
public:
    std::vector<Ref<SceneObject>> allGOs;
    std::vector<Ref<SceneObject>> androidGOs;
    std::vector<Ref<SceneObject>> iosGOs;

protected:
    void Start() override;
};

} // namespace aq

#pragma once
// The game interface of an aquarium scene: resource bar, shop, selection panel, dialogs and
// the aquarium list. TextUpdate is its single refresh.
#include "platform/scene.h"

namespace aq {

class GameManager;
class InputManager;

class InterfaceManager : public Component {
    AQ_COMPONENT(InterfaceManager)
public:
    static inline Ref<InterfaceManager> _single;

    // Rewrites the resource bar and refreshes the selection panel.
    void TextUpdate();
    // Number of TextUpdate calls so far (diagnostics for tests).
    int textUpdates = 0;

protected:
    void Awake() override;
};

} // namespace aq

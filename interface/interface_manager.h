#pragma once
// The game interface of an aquarium scene: resource bar, shop, selection panel, dialogs and
// the aquarium list. TextUpdate is its single refresh.
#include "platform/scene.h"

namespace aq {

class AquaObject;
class GameManager;
class InputManager;

class InterfaceManager : public Component {
    AQ_COMPONENT(InterfaceManager)
public:
    static inline Ref<InterfaceManager> _single;

    Ref<AquaObject> selectNow;  // the selected object
    Ref<AquaObject> selectNow2; // the merge partner of the selected fish

    // Rewrites the resource bar and refreshes the selection panel.
    void TextUpdate();
    void SelectAqua(AquaObject* aqua);
    void Unselect();
    void CloseAllWin(bool closeListAq);
    void ListAqua(bool open);
    // Number of TextUpdate calls so far (diagnostics for tests).
    int textUpdates = 0;

protected:
    void Awake() override;
};

} // namespace aq

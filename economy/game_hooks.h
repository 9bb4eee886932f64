#pragma once
// The game state's calls into the layers built on it: the interface's refresh, the input's
// selection and the school that spawns fish. The economy cannot include those layers, so the
// scene wiring (content/) fills these in; a hook left unset does nothing.
#include "platform/math.h"
#include "platform/object.h"

#include <string>

namespace aq {

class AquaObject;
class FishBehaviour;
class GameManager;
class InputManager;
class InterfaceManager;
class SchoolController;

struct GameHooks {
    // At the game state's first frame: find its interface and input on its own object and the
    // school among the loaded objects (GameManager's managerI, managerIn and school).
    void (*findPartners)(GameManager& gm) = nullptr;
    // `InterfaceManager.TextUpdate` of the live interface instance.
    void (*textUpdateLive)() = nullptr;
    // `InterfaceManager.TextUpdate` of the given interface, when set.
    void (*textUpdate)(const Ref<InterfaceManager>& ui) = nullptr;
    // `InputManager.SetSelect(aqua, select)` on the given input, when set.
    void (*setSelect)(const Ref<InputManager>& input, AquaObject* aqua, bool select) = nullptr;
    // `SchoolController.AddFish(title, amount, at)` on the given school, when set.
    FishBehaviour* (*addFish)(const Ref<SchoolController>& school, const std::string& title, int amount,
                              const Vector3& at) = nullptr;
};

} // namespace aq

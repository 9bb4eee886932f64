#pragma once
// The fish kind of aquarium object. Other code tells fish from plants by this type.
#include "economy/aqua_object.h"

namespace aq {

class FishBehaviour : public AquaObject {
    AQ_COMPONENT(FishBehaviour)
public:
    float distForCam = 1.5f; // follow distance of the look camera while selected

    // Yields double before the growth factor applies.
    void Upgrade() override;

protected:
    void Awake() override;
};

} // namespace aq

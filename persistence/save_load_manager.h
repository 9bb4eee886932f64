#pragma once
// The persistence component. Only its class-wide values are declared so far: the save
// record's operations read them.
#include "platform/scene.h"

#include <string>

namespace aq {

class SaveLoadManager : public Component {
    AQ_COMPONENT(SaveLoadManager)
public:
    static inline int locationKl = 3;
    static inline std::string idPlayerGP = "NotSet";
    static inline std::string idPlayerFB = "NotSet";
    static inline std::string idPlayerGC = "NotSet";
};

} // namespace aq

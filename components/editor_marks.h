#pragma once
// Scene components without behaviour, kept so scenes that carry them load, and the mark of
// methods the level editor lists as buttons. None has any effect at run time.
#include "platform/scene.h"

namespace aq {

class ButtAnim : public Component {
    AQ_COMPONENT(ButtAnim)
};

class script : public Component {
    AQ_COMPONENT(script)
};

// Marks a method for the editor; the run time ignores it.
struct ExposeMethodInEditorAttribute {};

} // namespace aq

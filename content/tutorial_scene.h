#pragma once
// The tutorial as the game scene lays it out: the highlight overlay on its own canvas above
// the interface, the shop's fish and plant tabs, the money button of the resource bar, and the
// TutorialManager with the areas and buttons of every step.
#include "platform/scene.h"

namespace aq {

class InterfaceManager;
class TutorialManager;

// `interfaceCanvas` is what BuildInterfaceWidgets returned for `im`. Call in the same scene
// build, before the first frame.
TutorialManager* BuildTutorial(InterfaceManager& im, SceneObject& interfaceCanvas);

} // namespace aq

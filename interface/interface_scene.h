#pragma once
// The widget tree of the game interface, as a scene would lay it out: a canvas with the
// resource bar, the shop panel, the selection panel with its merge and improvement areas, the
// feed and rotate buttons, the aquarium list, a popup opener and a notification launcher, plus
// the templates they open (item button, list tile, the purchase popups, the resource shop,
// notifications). Every widget is named as the interface code looks it up.
#include "platform/scene.h"

namespace aq {

class InterfaceManager;

// Builds the tree in the active scene (or under `parent`) and sets every widget field of `im`,
// its resource words and bar colours. Call before `im`'s first frame; the shop lists, the
// closable panels and the capacity picture stay for the caller. Returns the canvas.
SceneObject* BuildInterfaceWidgets(InterfaceManager& im, Transform* parent = nullptr);

} // namespace aq

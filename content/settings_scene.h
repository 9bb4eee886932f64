#pragma once
// The settings window as the game scene lays it out: its template (sliders for the three
// volumes, the notifications toggle, the language list, the quality selector, clearing
// progress with its confirmation popup, sign-out, account linking, cancel and close), the
// settings button that opens a fresh window from it, and the first window of a run, which
// applies the stored settings and removes itself.
#include "platform/scene.h"

namespace aq {

// Builds all of it under `canvas` (the interface's canvas). Returns the window template.
SceneObject* BuildSettingsWidgets(Transform& canvas);

// Shows the language the player chose last (the stored "Lang" among the offered languages)
// from the start of a run, before any settings window is built: the menu comes first.
void ApplyStoredLanguage();

// Makes the localised captions of the interface's buttons follow the language.
void LocalizeInterfaceCaptions(Transform& canvas);

} // namespace aq

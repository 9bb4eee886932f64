/*
 * Turns the menu's sign-in buttons into Authent calls, with the scene load passed along as the
 * success action, and chooses which buttons are visible.
 */
#include "accounts/main_menu.h"

#include "accounts/authent.h"
#include "persistence/scene_loader.h"
#include "platform/log.h"

namespace aq {

namespace {

// The live loader's SceneLoad(), or absent when `load` is false.
Authent::Action EnterGame(bool load) {
    if (!load) return nullptr;
    // The loader is looked up when the action runs, not when the button is pressed, as the sign-in
    // may answer much later.
    return [] {
        if (SceneLoader* l = SceneLoader::_single.get())
            l->SceneLoad();
        else
            Log::Error("No scene loader: the game cannot be entered");
    };
}

} // namespace

void MainMenu::LoadGuest() {
    Authent::registry = RegistryTipe::Guest;
    // EnterGame(true) is never empty, so it can be called without a check.
    EnterGame(true)();
}

void MainMenu::LoadGooglePlay(bool load) {
    Authent::SighInGooglePlay(EnterGame(load), nullptr, true);
}

void MainMenu::LoadFacebook(bool load) {
    Authent::SighInFacebook(EnterGame(load), nullptr, true);
}

void MainMenu::LoadGameCenter(bool) {
    Log::Info("GameCenter not work");
}

void RegistryButton::Start() {
    for (Transform* child : gameObject().transform().children())
        if (child) child->gameObject().SetActive(false);
    for (const auto& go : androidGOs)
        if (SceneObject* o = go.get()) o->SetActive(true);
    for (const auto& go : allGOs)
        if (SceneObject* o = go.get()) o->SetActive(true);
}

} // namespace aq

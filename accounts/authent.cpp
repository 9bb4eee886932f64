/*
 * Keeps the run's sign-in state in static fields and fills it through callbacks. On the first
 * start the state becomes a guest's, a Google Play login is requested, and a success replaces the
 * guest values and enters the game; a failure leaves the guest in the menu. Facebook follows the
 * same pattern on request. Successful logins leave their id and proof in SaveLoadManager before
 * the caller's action runs, so that action can count on both.
 */
#include "accounts/authent.h"

#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/sign_in_services.h"

namespace aq {

namespace {

// Guest counts as no account: a link made with `rewrite` false turns a guest's run into an
// account's, but leaves a Google or Facebook run as it is.
bool NoAccountInUse() {
    return Authent::registry == RegistryTipe::None || Authent::registry == RegistryTipe::Guest;
}

void Run(const Authent::Action& a) {
    // Calling an empty std::function throws, and callers may pass nullptr, as AuthenticateUser
    // does for the failure action.
    if (a) a();
}

// The 200 x 200 square at the profile image's corner (0, 0), pivot at (1, 1). An image that is
// absent or too small for the square gives no picture.
Sprite CutAvatar() {
    std::optional<ProfileImage> img = PlayGamesService::LocalUserImage();
    // Both sides are tested: a 400 x 150 image fails on its height, since the square would reach
    // past its last row.
    if (!img || img->width < Authent::kAvatarSide || img->height < Authent::kAvatarSide) {
        Log::Info("No profile picture of at least 200 x 200 pixels: no avatar");
        return nullptr;
    }
    SpriteData d;
    d.name = img->file.string();
    d.width = d.height = Authent::kAvatarSide;
    d.x = d.y = 0;
    d.pivotX = d.pivotY = 1.f;
    return std::make_shared<const SpriteData>(std::move(d));
}

void SignInGooglePlaySucceeded(const Authent::Action& actionEnd, bool rewrite) {
    // When this is skipped, kind, picture and name all stay with the current account, so the three
    // never describe different players.
    if (rewrite || NoAccountInUse()) {
        Authent::registry = RegistryTipe::Google;
        Authent::avatar = CutAvatar();
        Authent::nameUser = PlayGamesService::LocalUserName();
    }
    Log::Info("Logged in to Google Play Games Services");
    // Set before the action runs, because the action may start a server login that needs them, as
    // SettingWindow::Linked does.
    SaveLoadManager::idPlayerGP = PlayGamesService::UserId();
    SaveLoadManager::assertionGP = PlayGamesService::IdentityAssertion();
    Run(actionEnd);
}

void SignInGooglePlayFailed(const std::string& text, const Authent::Action& actionFalse) {
    Log::Info("Unable to sign in to Google Play Games Services");
    // Appended, so the reasons of several failures in one run are kept together. The label gets a
    // copy only when ShowUser runs.
    Authent::log += Localization::GetText("Signinfailed") + "\n" + text;
    Run(actionFalse);
}

} // namespace

// ---- sign-in operations ----------------------------------------------------------------------

void Authent::SighInGooglePlay(Action actionEnd, Action actionFalse, bool rewrite) {
    PlayGamesService::InitializeInstance(PlayGamesService::BuildConfiguration());
    PlayGamesService::SetDebugLog(true);
    PlayGamesService::Activate();
    // The lambda owns both actions, because the answer may come after this function has returned
    // and its parameters are gone.
    PlayGamesService::Authenticate(0, [actionEnd = std::move(actionEnd), actionFalse = std::move(actionFalse),
                                       rewrite](SignInStatus status) {
        if (status == SignInStatus::Success)
            SignInGooglePlaySucceeded(actionEnd, rewrite);
        else
            SignInGooglePlayFailed(SignInStatusName(status), actionFalse);
    });
}

// `registry` is left alone; the caller changes the kind itself, as SettingWindow::SighOut does.
void Authent::SighOutGooglePlay() {
    PlayGamesService::SignOut();
}

void Authent::SighInFacebook(Action actionEnd, Action actionFalse, bool rewrite) {
    FacebookService::LogInWithReadPermissions(
        {"public_profile", "email"},
        [actionEnd = std::move(actionEnd), actionFalse = std::move(actionFalse), rewrite] {
            // The callback brings no result, so the login state itself is asked; whatever the
            // cause, not being logged in ends in `actionFalse`.
            if (!FacebookService::IsLoggedIn()) {
                Log::Info("User cancelled login");
                Run(actionFalse);
                return;
            }
            const std::string id = FacebookService::AccessTokenUserId();
            // Only the kind changes here: `avatar` and `nameUser` keep what they held.
            if (rewrite || NoAccountInUse()) {
                registry = RegistryTipe::Facebook;
                Log::Info(id);
            }
            SaveLoadManager::idPlayerFB = id;
            SaveLoadManager::assertionFB = FacebookService::IdentityAssertion();
            Run(actionEnd);
        });
}

void Authent::SighOutFacebook() {
    FacebookService::LogOut();
}

void Authent::SighInGameCenter() {
    Log::Info("SighInGameCenter");
}

void Authent::SighOutGameCenter() {
    Log::Info("SighOutGameCenter");
}

// ---- service callbacks -----------------------------------------------------------------------

void Authent::InitCallback() {
    if (FacebookService::IsInitialized())
        FacebookService::ActivateApp();
    else
        Log::Info("Failed to Initialize the Facebook SDK");
}

void Authent::InitCallbackNon() {
    Log::Info(FacebookService::IsInitialized() ? "Initialize" : "Failed to Initialize the Facebook SDK");
}

void Authent::OnHideQuarn(bool isGameShown) {
    Log::Info(isGameShown ? "isGameShown = true" : "isGameShown = false");
}

// The kind goes back to None, not Guest, since only None makes the next Awake call
// AuthenticateUser.
void Authent::ResetRunState() {
    registry = RegistryTipe::None;
    avatar = nullptr;
    nameUser = "Guest";
    log.clear();
}

// ---- start-up sign-in ------------------------------------------------------------------------

void Authent::Awake() {
    // Done on both paths below and before a login is requested, so a fresh answer is not wiped.
    // SettingWindow::SighOut compares with "NotSet" to choose the services to leave.
    SaveLoadManager::idPlayerGP = SaveLoadManager::idPlayerFB = SaveLoadManager::idPlayerGC = "NotSet";
    SaveLoadManager::assertionGP.clear();
    SaveLoadManager::assertionFB.clear();
    SaveLoadManager::assertionGC.clear();
    if (SceneObject* cover = loadScreen.get()) cover->SetActive(true);
    if (registry == RegistryTipe::None) {
        AuthenticateUser();
        return;
    }
    // Back in the menu in this run: no sign-in starts by itself.
    if (SceneObject* cover = loadScreen.get()) cover->SetActive(false);
    if (!FacebookService::IsInitialized()) FacebookService::Init(&InitCallbackNon, &OnHideQuarn);
}

void Authent::AuthenticateUser() {
    // Must precede the login request: a callback that comes at once would otherwise have its kind,
    // picture and name overwritten by the guest's.
    registry = RegistryTipe::Guest;
    avatar = nullptr;
    nameUser = "Guest";

    SceneObject* go = loadSceneGO.get();
    Ref<SceneLoader> loader = go ? go->GetComponent<SceneLoader>() : nullptr;
    // Shared with the two local steps, which may run after this call has returned (or, when a
    // callback comes at once, before it does).
    auto load = std::make_shared<bool>(false);
    // The lambdas hold these handles instead of `this`, and test each one when they run, since the
    // scene may be gone by then.
    Ref<SceneObject> cover = loadScreen, loaderGO = loadSceneGO;
    auto loadFalse = [cover, loaderGO] {
        if (SceneObject* c = cover.get()) c->SetActive(false);
        if (SceneObject* l = loaderGO.get()) l->SetActive(true);
    };
    // Stays empty without a loader; a successful login is then still recorded, and Run skips the
    // missing step.
    Action loadGame;
    if (loader)
        loadGame = [loadFalse, loader, load] {
            loadFalse();
            if (SceneLoader* l = loader.get()) l->SceneLoad();
            *load = true;
        };
    else
        Log::Warning(
            "The menu's scene loader object carries no scene loader: a sign-in cannot enter the game");

    SighInGooglePlay(loadGame, nullptr, true);
    FacebookService::Init(&InitCallback, &OnHideQuarn);
    ShowUser();
    // If the login has already succeeded, `load` is true and loadGame has done this. Otherwise the
    // cover comes off now, so the menu can be used while the answer is pending.
    if (!*load) loadFalse();
}

std::string Authent::ShownName() {
    // Both conditions count: an account holder whose name really is "Guest" is shown under it
    // untranslated.
    return registry == RegistryTipe::Guest && nameUser == "Guest" ? Localization::GetText("Guest") : nameUser;
}

void Authent::ShowUser() {
    if (Image* img = avatarImg.get()) img->sprite = avatar;
    if (Text* t = nameUserTmp.get()) t->text = ShownName();
    if (Text* t = tmp.get()) t->text = log;
}

} // namespace aq

#include "accounts/authent.h"

#include "persistence/save_load_manager.h"
#include "platform/log.h"

namespace aq {

namespace {
bool TakesOver(bool rewrite) {
    return rewrite || Authent::registry == RegistryTipe::None || Authent::registry == RegistryTipe::Guest;
}
void Run(const Authent::Action& a) {
    if (a) a();
}
} // namespace

SignInServices SignInServices::StandIns() {
    SignInServices s;
    s.signInGooglePlay = [](const Done& done) { done({false, {}, "no game-service sign-in in this build"}); };
    s.signOutGooglePlay = [] {
        Log::Info("Google Play Games sign-out: no game-service sign-in in this build");
    };
    s.signInFacebook = [](const Done& done) { done({false, {}, "no social sign-in in this build"}); };
    s.signOutFacebook = [] { Log::Info("Facebook log-out: no social sign-in in this build"); };
    return s;
}

void Authent::SighInGooglePlay(Action actionEnd, Action actionFalse, bool rewrite) {
    if (!services.signInGooglePlay) {
        Run(actionFalse);
        return;
    }
    services.signInGooglePlay([=](const SignInAnswer& a) {
        if (!a.ok) {
            Log::Info("Unable to sign in to Google Play Games Services");
            log += "Unable to sign in to Google Play Games Services\n" + a.failure;
            Run(actionFalse);
            return;
        }
        if (TakesOver(rewrite)) registry = RegistryTipe::Google;
        Log::Info("Logged in to Google Play Games Services");
        SaveLoadManager::idPlayerGP = a.id;
        Run(actionEnd);
    });
}

void Authent::SighOutGooglePlay() {
    if (services.signOutGooglePlay) services.signOutGooglePlay();
}

void Authent::SighInFacebook(Action actionEnd, Action actionFalse, bool rewrite) {
    if (!services.signInFacebook) {
        Run(actionFalse);
        return;
    }
    services.signInFacebook([=](const SignInAnswer& a) {
        if (!a.ok) {
            Log::Info("User cancelled login");
            Run(actionFalse);
            return;
        }
        if (TakesOver(rewrite)) {
            registry = RegistryTipe::Facebook;
            Log::Info(a.id);
        }
        SaveLoadManager::idPlayerFB = a.id;
        Run(actionEnd);
    });
}

void Authent::SighOutFacebook() {
    if (services.signOutFacebook) services.signOutFacebook();
}

void Authent::SighInGameCenter() {
    Log::Info("SighInGameCenter");
}

void Authent::SighOutGameCenter() {
    Log::Info("SighOutGameCenter");
}

} // namespace aq

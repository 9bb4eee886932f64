#pragma once
// The sign-in kind of this run of the app. Sign-in (accounts/) writes it; the save routines
// (persistence/) and the interface read it. Both of those sit below accounts, so the value
// lives in this leaf library and `Authent::registry` is a name for this same object.
#include "records/records.h"

namespace aq {

struct SignInState {
    // None at every start of the app; never stored.
    static inline RegistryTipe registry = RegistryTipe::None;

    static bool signedIn() {
        return registry == RegistryTipe::Google || registry == RegistryTipe::Facebook ||
               registry == RegistryTipe::GameCenter;
    }
};

} // namespace aq

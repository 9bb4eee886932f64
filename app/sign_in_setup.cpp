/*
 * Gathers the settings of the sign-in services before a run and reports the sign-in state as JSON
 * for the automation driver. Settings are layered: the data folder's file first, then the command
 * line over it, and the result is installed in one step at the end, so an error on the way
 * installs nothing. The report reads the static members of Authent and SaveLoadManager.
 */
#include "app/sign_in_setup.h"

#include "accounts/authent.h"
#include "app/json_text.h"
#include "persistence/save_load_manager.h"
#include "platform/sign_in_services.h"

namespace aq {

namespace {
const char* KindName(RegistryTipe r) {
    switch (r) {
    case RegistryTipe::Guest:
        return "Guest";
    case RegistryTipe::Google:
        return "Google";
    case RegistryTipe::Facebook:
        return "Facebook";
    case RegistryTipe::GameCenter:
        return "GameCenter";
    default:
        return "None";
    }
}
} // namespace

bool ConfigureSignIn(const std::filesystem::path& dataDir, const std::vector<std::string>& settings,
                     std::string* error) {
    SignInConfig c;
    if (!dataDir.empty()) {
        c.keysDir = dataDir / "keys";
        if (!c.ReadFile(dataDir / "sign-in.conf", error)) return false;
    }
    for (const std::string& s : settings) {
        // Splits at the first '=', so a value may hold more of them: "gp.name=a=b" gives key
        // "gp.name" and value "a=b".
        const size_t eq = s.find('=');
        if (eq == std::string::npos) {
            if (error) *error = "--sign-in " + s + ": expected KEY=VALUE";
            return false;
        }
        const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        // The keys folder is a path of its own and bypasses Set(); it replaces the default under
        // the data folder.
        if (key == "keys") {
            c.keysDir = value;
            continue;
        }
        std::string why;
        if (!c.Set(key, value, &why)) {
            if (error) *error = "--sign-in: " + why;
            return false;
        }
    }
    SignInServices::Configure(std::move(c));
    return true;
}

void SignInStateMembers(std::vector<std::string>& members) {
    // Forms one member without enclosing braces, ready to be joined with the others of the state
    // object.
    std::string m = "\"signIn\":{\"registry\":";
    json::AppendString(m, KindName(Authent::registry));
    m += ",\"nameUser\":";
    json::AppendString(m, Authent::nameUser);
    m += Authent::avatar ? ",\"avatar\":true" : ",\"avatar\":false";
    m += ",\"idPlayerGP\":";
    json::AppendString(m, SaveLoadManager::idPlayerGP);
    m += ",\"idPlayerFB\":";
    json::AppendString(m, SaveLoadManager::idPlayerFB);
    m += ",\"idPlayerGC\":";
    json::AppendString(m, SaveLoadManager::idPlayerGC);
    m += ",\"idPlayerGlobal\":" + std::to_string(SaveLoadManager::idPlayerGlobal) + "}";
    members.push_back(std::move(m));
}

} // namespace aq

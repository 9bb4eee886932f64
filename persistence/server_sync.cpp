// SaveLoadManager: the save server's login, upload and download.
//
// The login sends each set service id with its sign-in's assertion and takes the session
// token from the answer's "Aquarium-Session" header; save and load carry it as a bearer token.
// A login answer without a session is a failed login.
//
// A request that fails (no connection, time-out, a status other than 2xx) is never read as
// an answer: it is logged as an error and the routine ends, leaving the global id and the
// save file as they were, so the start-up load goes on with the device's own state.
#include "persistence/save_load_manager.h"
#include "persistence/save_manager.h"

#include "platform/context.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/sign_in_services.h"
#include "platform/storage.h"
#include "records/sign_in_state.h"
#include "records/sl_data_json.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

namespace aq {

// The sign-in kind lives in the leaf library, which registers nothing: every engine starts
// with nobody signed in.
const ClassWide signInFields{SignInState::registry};

namespace {

constexpr const char* kSessionHeader = "Aquarium-Session";

// The whole text as a 32-bit decimal integer, surrounding white space allowed.
std::optional<int> ReadGlobalId(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

HttpForm Ids(HttpForm form) {
    return form.Add("gp_id", SaveLoadManager::idPlayerGP)
        .Add("fb_id", SaveLoadManager::idPlayerFB)
        .Add("gc_id", SaveLoadManager::idPlayerGC);
}

// The login's form: the ids and, for each id that is set, its proof of identity.
HttpForm LoginForm() {
    // The server takes an assertion for one login only: a later login in the same run (linking
    // a second account) proves the ids anew.
    if (PlayGamesService::signedIn() && PlayGamesService::UserId() == SaveLoadManager::idPlayerGP)
        SaveLoadManager::assertionGP = PlayGamesService::IdentityAssertion();
    if (FacebookService::IsLoggedIn() && FacebookService::AccessTokenUserId() == SaveLoadManager::idPlayerFB)
        SaveLoadManager::assertionFB = FacebookService::IdentityAssertion();
    HttpForm form = Ids({});
    auto proof = [&](const char* field, const std::string& id, const std::string& assertion) {
        if (id != "NotSet") form.Add(field, assertion);
    };
    proof("gp_assertion", SaveLoadManager::idPlayerGP, SaveLoadManager::assertionGP);
    proof("fb_assertion", SaveLoadManager::idPlayerFB, SaveLoadManager::assertionFB);
    proof("gc_assertion", SaveLoadManager::idPlayerGC, SaveLoadManager::assertionGC);
    return form;
}

// A session token as the server hands it out (base64url); anything else is not taken, so a
// hostile answer cannot smuggle a line into our later request headers.
bool TokenShaped(std::string_view t) {
    if (t.empty() || t.size() > 512) return false;
    for (char c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

} // namespace

HttpHeaders SaveLoadManager::Bearer() {
    if (sessionToken.empty()) return {};
    return {{"Authorization", "Bearer " + sessionToken}};
}

Routine SaveLoadManager::GetLoginFromServer() {
    return Login(false);
}

Routine SaveLoadManager::LinkOnServer() {
    return Login(true);
}

Routine SaveLoadManager::Login(bool linking) {
    if (!SignInState::signedIn()) co_return;
    HttpRequestPtr r = Http::Post(ServerBase() + urlLogin, LoginForm());
    co_await WaitFor(r);
    if (!r->ok()) {
        Log::Error("Login failed: " + r->error() + "; the global id stays " + std::to_string(idPlayerGlobal));
        co_return;
    }
    Log::Info("user id: " + r->text());
    std::optional<int> id = ReadGlobalId(r->text());
    if (!id) {
        Log::Error("Login answer is not a global id: \"" + r->text() + "\"; the global id stays " +
                   std::to_string(idPlayerGlobal));
        co_return;
    }
    const std::string& token = r->header(kSessionHeader);
    if (!TokenShaped(token)) {
        Log::Error("Login answer carries no session; the global id stays " + std::to_string(idPlayerGlobal));
        co_return;
    }
    // The newly linked id may already be another player's; this run's progress stays with
    // the player it has been uploading to.
    if (linking && idPlayerGlobal != 0 && *id != idPlayerGlobal) {
        Log::Error("Link: the ids now name player " + std::to_string(*id) + "; the global id stays " +
                   std::to_string(idPlayerGlobal));
        co_return;
    }
    sessionToken = token;
    idPlayerGlobal = *id;
    Settings::SetInt("GlobalID", *id);
}

bool SaveLoadManager::serverCopyUnchecked() {
    return Settings::GetInt(kServerCopyUnchecked, 0) == 1;
}

void SaveLoadManager::Send(const std::string& json) {
    if (serverCopyUnchecked()) {
        Log::Warning("Send withheld: this device has not yet seen the server's copy of the player's save");
        return;
    }
    if (SignInState::signedIn() || !guestNotSend) {
        StartCoroutine(SendNotReed(json));
        return;
    }
    Log::Info("Guest not Send");
}

Routine SaveLoadManager::SendNotReed(std::string json) {
    HttpRequestPtr r =
        Http::Post(ServerBase() + urlSave, Ids(HttpForm{}.Add("data", json).Add("user_id", idPlayerGlobal)),
                   Bearer(), kUploadQueue);
    co_await WaitFor(r);
    if (r->ok())
        Log::Info("Send (not reed): " + r->text());
    else
        Log::Error("Send (not reed) failed: " + r->error());
}

Routine SaveLoadManager::GetFromServer() {
    bool usable = false, answered = false;
    if (SignInState::registry == RegistryTipe::Guest && guestNotSend) {
        Log::Info("Гость не получает информацию с сервера");
    } else {
        HttpRequestPtr r =
            Http::Post(ServerBase() + urlLoad, HttpForm{}.Add("user_id", idPlayerGlobal), Bearer());
        co_await WaitFor(r);
        if (!r->ok()) {
            // Not an answer: neither "nothing stored" (which would upload this device's state
            // over the server's copy) nor a record. A fresh device then starts a game of its
            // own, which must not later pass for the player's newest progress.
            Log::Error("Load failed: " + r->error() + "; the save file is left as it was");
            if (SignInState::signedIn() && !Files::Exists(fullPath()))
                Settings::SetInt(kServerCopyUnchecked, 1);
            co_return;
        }
        answered = true;
        const std::string& text = r->text();
        Log::Info("Load: " + text);
        usable = text != "ID not found\n" && text != "ID not set";
        if (usable) {
            const bool unchecked = serverCopyUnchecked();
            if (Files::Exists(fullPath()) && !unchecked) co_return; // the device's own save wins
            if (text.empty()) {
                if (EndUncheckedStart()) co_return;
                SaveGameValues();
                co_return;
            }
            std::string why;
            if (!FromJson(text, &why)) {
                Log::Error("Load: the server's text is not a save record (" + why + "); it is not written");
                co_return;
            }
            if (!pathUsable("GetFromServer")) co_return;
            if (unchecked && Files::Exists(fullPath()) && !KeepDeviceSaveAside()) co_return;
            // An enciphered save folder gets the copy enciphered too, or the next load would
            // read it as a damaged file.
            if (encrypt) {
                if (!SaveManager::Instance().WriteText(fullPath(), text, true, &why)) {
                    Log::Error("Load: the server's copy could not be written: " + why);
                    co_return;
                }
            } else if (!Files::WriteAllText(fullPath(), text)) {
                co_return;
            }
            openedServerCopy_ = true;
            Settings::DeleteKey(kServerCopyUnchecked);
            co_await NextFrame();
            co_return;
        }
    }
    if (answered && EndUncheckedStart()) co_return;
    // Nothing usable on the server: this device's state becomes the save (and, when sends are
    // on, the server's first copy). No empty placeholder file is made first: the save writes
    // the whole file in one durable replace, and an empty file would only read as damaged.
    SaveGameValues();
}

// The server holds nothing this device's save could go over: the flag goes, and when the
// device has a save of its own (true) the load that follows opens it; saving now would write
// the state of before that load over it.
bool SaveLoadManager::EndUncheckedStart() {
    if (!serverCopyUnchecked()) return false;
    Settings::DeleteKey(kServerCopyUnchecked);
    return Files::Exists(fullPath());
}

// The device's save from a start that never saw the server's copy, kept under a name of its
// own before the server's copy replaces it: whichever is the progress the player wants,
// neither is lost.
bool SaveLoadManager::KeepDeviceSaveAside() {
    namespace fs = std::filesystem;
    const std::string aside = fullPath() + ".offline-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    fs::copy_file(fullPath(), aside, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Log::Error("Load: this device's own save could not be kept as " + aside + " (" + ec.message() +
                   "); the server's copy is not written");
        return false;
    }
    Log::Warning("Load: this device played without the server's copy; its own save is kept as " + aside +
                 " and the server's copy is opened");
    return true;
}

} // namespace aq

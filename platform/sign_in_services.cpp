/*
 * Answers the game's play-games and Facebook sign-in calls from a local configuration, without
 * contacting either service. A SignInConfig, filled by Set or ReadFile, goes in through Configure,
 * which also resets the shared per-engine State. Sign-in requests work out their outcome when
 * called, but change the signed-in flags only when Deliver runs their callback, at once or through
 * the engine's queue. Activate must precede a successful Authenticate, and a delivered, successful
 * Init must precede a Facebook login. Once signed in, the game can ask for an identity assertion:
 * a timestamp signed with a per-service key kept in the configured keys folder.
 */
#include "platform/sign_in_services.h"

#include "platform/context.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/log.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace aq {

namespace {

struct State {
    std::vector<std::string> calls; // what the game asked of the services, in order
    SignInConfig config;
    // Set by Activate and kept across SignOut, so signing in again needs no second Activate;
    // Configure clears it.
    bool gpActive = false;
    bool gpSignedIn = false;
    bool fbInitialized = false;
    bool fbLoggedIn = false;
    int fbActivations = 0;
    std::vector<std::string> fbPermissions;
};
// Per engine: a new run starts with no one signed in and the default configuration.
State& S() {
    return Context::current().part<State>();
}

// Indexed by the numeric value of SignInStatus and cast back from the index, so the order here
// must match the enum's values.
constexpr const char* kStatusNames[] = {"Success",           "UiSignInRequired", "DeveloperError",
                                        "NetworkError",      "InternalError",    "Canceled",
                                        "AlreadyInProgress", "Failed",           "NotAuthenticated"};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Exact, case-sensitive words: "True" or an empty value gives no answer, which Set reports as an
// error.
std::optional<bool> Flag(std::string_view v) {
    if (v == "true" || v == "yes" || v == "1") return true;
    if (v == "false" || v == "no" || v == "0") return false;
    return std::nullopt;
}

// A service id travels in forms, file names of nothing and signatures; it must be printable.
bool PrintableId(std::string_view v) {
    // Bytes from 0x80 up pass, so UTF-8 ids are accepted, while spaces and control characters are
    // not. That also keeps a newline out of ids set through Set, and SignIdentity uses newlines to
    // separate the fields it signs.
    if (v.empty() || v.size() > 256) return false;
    for (unsigned char c : v)
        if (c < 0x21 || c == 0x7f) return false;
    return true;
}

std::string Base64Url(const unsigned char* data, size_t n) {
    // The encoded length counts the terminating NUL: a 64-byte signature needs 87 characters here,
    // and the resize below cuts the string to the 86 that carry data.
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

std::optional<std::string> ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // Empty when the file cannot be opened or holds nothing; a blank first line gives an empty
    // string instead, which SecretKey then rejects by its length.
    if (!in || !std::getline(in, line)) return std::nullopt;
    return std::string(Trim(line));
}

bool WriteKeyFile(const std::filesystem::path& file, const std::string& hex, std::string* error) {
    const std::string text = hex + "\n";
    return atomicWrite(FileSystem::Real(), file, text.data(), text.size(), error);
}

// The service's secret key, made (with its public key beside it) when there is none.
bool SecretKey(const std::filesystem::path& dir, std::string_view service,
               std::array<unsigned char, crypto_sign_SECRETKEYBYTES>& sk, std::string* error) {
    const std::filesystem::path secret = dir / (std::string(service) + ".secret");
    const std::filesystem::path pub = dir / (std::string(service) + ".public");
    std::error_code ec;
    if (std::filesystem::exists(secret, ec)) {
        std::optional<std::string> hex = ReadLine(secret);
        size_t len = 0;
        // Two hex digits per byte, so 64 key bytes need exactly 128 digits. A secret file that
        // exists but does not parse is an error and is left in place: making a new pair over it
        // would change the identity that the public key vouches for.
        if (!hex || hex->size() != 2 * sk.size() ||
            sodium_hex2bin(sk.data(), sk.size(), hex->data(), hex->size(), nullptr, &len, nullptr) != 0 ||
            len != sk.size()) {
            if (error) *error = secret.string() + " is not a secret key (128 hex digits)";
            return false;
        }
        return true;
    }
    // Errors from these two calls are not examined here; a folder that could not be made shows up
    // when the key files are written below.
    std::filesystem::create_directories(dir, ec);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    crypto_sign_keypair(pk.data(), sk.data());
    std::array<char, 2 * crypto_sign_SECRETKEYBYTES + 1> skHex{};
    std::array<char, 2 * crypto_sign_PUBLICKEYBYTES + 1> pkHex{};
    sodium_bin2hex(skHex.data(), skHex.size(), sk.data(), sk.size());
    sodium_bin2hex(pkHex.data(), pkHex.size(), pk.data(), pk.size());
    // The public key goes first, so a secret file on disk implies its public half was written. If
    // either write fails on a first run, no secret is left to be found, and the next call makes a
    // whole new pair over any stray public file.
    const bool ok = WriteKeyFile(pub, pkHex.data(), error) && WriteKeyFile(secret, skHex.data(), error);
    // Wipes only the hex copy; the raw key in `sk` belongs to the caller, and SignIdentity wipes
    // it after signing.
    sodium_memzero(skHex.data(), skHex.size());
    if (ok) Log::Info("Made the sign-in key pair " + secret.string() + " and " + pub.string());
    return ok;
}

void Deliver(std::function<void()> fn) {
    SignInServices::Deliver(std::move(fn));
}

} // namespace

// ---- status ----------------------------------------------------------------------------------

const char* SignInStatusName(SignInStatus s) {
    const int i = static_cast<int>(s);
    // Values outside the table read as "Failed", so a status cast from an arbitrary integer still
    // has a printable name.
    return i >= 0 && i < static_cast<int>(std::size(kStatusNames)) ? kStatusNames[i] : "Failed";
}

std::optional<SignInStatus> SignInStatusByName(std::string_view name) {
    for (size_t i = 0; i < std::size(kStatusNames); ++i)
        if (name == kStatusNames[i]) return static_cast<SignInStatus>(i);
    return std::nullopt;
}

// ---- configuration ---------------------------------------------------------------------------

bool SignInConfig::Set(std::string_view key, std::string_view value, std::string* error) {
    // Returns false so that a failing branch can report and leave in one statement. Each branch
    // checks its value before assigning, so a rejected value leaves the earlier setting in place.
    auto bad = [&](const char* what) {
        if (error) *error = std::string(key) + ": " + what + " (got \"" + std::string(value) + "\")";
        return false;
    };
    if (key == "gp.status") {
        std::optional<SignInStatus> s = SignInStatusByName(value);
        if (!s) return bad("a status name such as Success or UiSignInRequired");
        gpStatus = *s;
    } else if (key == "gp.id" || key == "fb.id") {
        if (!PrintableId(value)) return bad("an id of 1 to 256 printable characters without spaces");
        (key == "gp.id" ? gpId : fbId) = std::string(value);
    } else if (key == "gp.name") {
        gpName = std::string(value);
    } else if (key == "gp.picture") {
        // The path is stored unchecked; a missing or malformed picture only shows when
        // LocalUserImage reads it and returns nothing.
        gpPicture = std::filesystem::path(std::string(value));
    } else if (key == "fb.init" || key == "fb.login") {
        // fb.login takes "success" and "cancel" as well as the plain flag words; for fb.init those
        // two fall through to Flag and are refused.
        std::optional<bool> f = key == "fb.login" && value == "success"  ? std::optional<bool>(true)
                                : key == "fb.login" && value == "cancel" ? std::optional<bool>(false)
                                                                         : Flag(value);
        if (!f) return bad(key == "fb.login" ? "success or cancel" : "true or false");
        (key == "fb.init" ? fbInit : fbLogin) = *f;
    } else if (key == "callbacks") {
        if (value != "immediate" && value != "next-frame") return bad("immediate or next-frame");
        immediate = value == "immediate";
    } else {
        if (error) *error = "unknown sign-in setting \"" + std::string(key) + "\"";
        return false;
    }
    return true;
}

bool SignInConfig::ReadFile(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    // A missing file counts as success and leaves the settings as they are, so the file is
    // optional.
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file);
    if (!in) {
        if (error) *error = "cannot read " + file.string();
        return false;
    }
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == '#') continue;
        // Splits at the first '=', so a value may hold more of them: "gp.name = A = B" sets the
        // name "A = B". A '#' starts a comment only at the front of a line; after a value it is
        // part of that value.
        const size_t eq = l.find('=');
        std::string why = "expected key = value";
        // Reading stops at the first bad line, but the settings from the lines above it have
        // already been applied. Set replaces the default text in `why` with its own reason.
        if (eq == std::string_view::npos || !Set(Trim(l.substr(0, eq)), Trim(l.substr(eq + 1)), &why)) {
            if (error) *error = file.string() + ":" + std::to_string(n) + ": " + why;
            return false;
        }
    }
    return true;
}

void SignInServices::Configure(SignInConfig config) {
    // Everything goes, not just the configuration: recorded calls, sign-ins, activation and
    // Facebook initialization, so the game must activate and initialize again afterwards.
    S() = State{};
    S().config = std::move(config);
}

const SignInConfig& SignInServices::config() {
    return S().config;
}

const std::vector<std::string>& SignInServices::Calls() {
    return S().calls;
}

void SignInServices::Deliver(std::function<void()> fn) {
    // Without an engine there is no queue to post to, so the callback runs here. In immediate mode
    // it runs before the requesting call returns, and callers must be ready for that.
    if (S().config.immediate || !Engine::exists())
        fn();
    else
        Engine::current().post(std::move(fn));
}

// ---- identity assertions ---------------------------------------------------------------------

std::string SignIdentity(const std::filesystem::path& keysDir, std::string_view service, std::string_view id,
                         int64_t unixSeconds, std::string* error) {
    if (keysDir.empty()) {
        if (error) *error = "no folder for the sign-in keys";
        return {};
    }
    // sodium_init may be called repeatedly: it returns 1 when already initialized, and only a
    // negative result is a failure.
    if (sodium_init() < 0) {
        if (error) *error = "the signature library did not start";
        return {};
    }
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    if (!SecretKey(keysDir, service, sk, error)) return {};
    const std::string time = std::to_string(unixSeconds);
    // The signature covers the service name and id, but the returned text carries only the time
    // and the signature. A verifier must know the other two and rebuild these exact bytes, so any
    // change to the layout invalidates the signatures it checks.
    const std::string message =
        "aquarium-identity-v1\n" + std::string(service) + "\n" + std::string(id) + "\n" + time;
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk.data());
    sodium_memzero(sk.data(), sk.size());
    return time + "." + Base64Url(sig.data(), sig.size());
}

namespace {
// Seconds a signed assertion may be older than the server's clock, with a margin.
constexpr int64_t kAssertionSpareSeconds = 240;

// The server takes each assertion for one login only, and a signature over the same second is
// the same bytes. Each sign-in, in this run or another game on the machine, takes the latest
// second of the last few minutes that none has taken yet; every second taken in that window is
// kept beside the keys, as the sign-in service's own. (A range walked down from the newest
// second forgot what lay below it once the clock moved on, and gave a second out twice.)
int64_t UnusedSecond(const std::filesystem::path& keysDir, std::string_view service) {
    // Static, so unlike State it outlives Configure and a change of engine; a second used earlier
    // in the process stays used.
    static std::map<std::string, std::set<int64_t>> inRun; // when the folder is read-only
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::set<int64_t>& taken = inRun[std::string(service)];
    const std::string file = (keysDir / (std::string(service) + ".signed")).string();
    const int fd = keysDir.empty() ? -1 : ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The exclusive lock is held from this read until the close below, so two processes cannot
    // both see the same second as free.
    if (fd >= 0) {
        ::flock(fd, LOCK_EX);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        // Joined with this run's own, which a folder made after the first sign-in lacks.
        for (const char* p = text.c_str(); *p;) {
            char* end = nullptr;
            const long long v = std::strtoll(p, &end, 10);
            // Parsing ends at the first text that is not a number, which includes the newline
            // after the last entry.
            if (end == p) break;
            taken.insert(v);
            p = end;
        }
    }
    // Seconds older than an assertion may be are free again.
    taken.erase(taken.begin(), taken.lower_bound(now - kAssertionSpareSeconds));
    // Walks back from the present to the first free second: with now = 1000 and 1000 and 999
    // taken, it gives 998. The window reaches down to 760, which is 241 candidates; when all are
    // taken, t ends at 759 and falls back to 1000.
    int64_t t = now;
    while (t >= now - kAssertionSpareSeconds && taken.count(t)) --t;
    if (t < now - kAssertionSpareSeconds) t = now; // a burst beyond any real use: let the server judge
    taken.insert(t);
    if (fd >= 0) {
        std::string text;
        for (int64_t v : taken) text += std::to_string(v) + "\n";
        // Reading moved the file offset to the end and truncating does not reset it, so the list
        // is written explicitly at offset 0.
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            Log::Warning("Could not note the signed second in " + file);
        ::close(fd); // releases the lock
    }
    return t;
}

std::string AssertNow(std::string_view service, const std::string& id) {
    std::string why;
    // The second is marked as taken before signing is tried, so a failed attempt uses it up as
    // well. The failure is logged and the caller gets an empty string.
    std::string a =
        SignIdentity(S().config.keysDir, service, id, UnusedSecond(S().config.keysDir, service), &why);
    if (a.empty()) Log::Error("No identity assertion for the " + std::string(service) + " sign-in: " + why);
    return a;
}
} // namespace

// ---- play-games service ----------------------------------------------------------------------

void PlayGamesService::InitializeInstance(const ClientConfiguration&) {}

void PlayGamesService::SetDebugLog(bool) {}

void PlayGamesService::Activate() {
    S().gpActive = true;
}

void PlayGamesService::Authenticate(int, std::function<void(SignInStatus)> callback) {
    S().calls.push_back("in:google");
    // Settled at the time of the call: an Activate made before a queued delivery does not change
    // this answer.
    const SignInStatus status = S().gpActive ? S().config.gpStatus : SignInStatus::DeveloperError;
    Deliver([status, cb = std::move(callback)] {
        // Updated before the callback, so the callback can already ask for the user's id or an
        // assertion. Any result but Success also ends an earlier sign-in.
        S().gpSignedIn = status == SignInStatus::Success;
        if (cb) cb(status);
    });
}

bool PlayGamesService::signedIn() {
    return S().gpSignedIn;
}

std::optional<ProfileImage> PlayGamesService::LocalUserImage() {
    if (!S().gpSignedIn || S().config.gpPicture.empty()) return std::nullopt;
    return ReadPngSize(S().config.gpPicture);
}

std::string PlayGamesService::LocalUserName() {
    return S().gpSignedIn ? S().config.gpName : std::string();
}

std::string PlayGamesService::UserId() {
    return S().gpSignedIn ? S().config.gpId : std::string();
}

void PlayGamesService::SignOut() {
    // Signing out takes effect at once and has no callback, unlike Authenticate.
    S().calls.push_back("out:google");
    S().gpSignedIn = false;
}

std::string PlayGamesService::IdentityAssertion() {
    return S().gpSignedIn ? AssertNow("gp", S().config.gpId) : std::string();
}

// ---- social login ----------------------------------------------------------------------------

bool FacebookService::IsInitialized() {
    return S().fbInitialized;
}

void FacebookService::Init(std::function<void()> onInit, std::function<void(bool)>) {
    const bool ok = S().config.fbInit;
    Deliver([ok, cb = std::move(onInit)] {
        S().fbInitialized = ok;
        // Runs after a failed initialization too and carries no result, so the game has to ask
        // IsInitialized.
        if (cb) cb();
    });
}

void FacebookService::ActivateApp() {
    ++S().fbActivations;
}

int FacebookService::activations() {
    return S().fbActivations;
}

void FacebookService::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                               std::function<void()> callback) {
    S().calls.push_back("in:facebook");
    S().fbPermissions = permissions;
    // A login requested before Init has been delivered fails even when the configuration says
    // success. The callback gets no result either; IsLoggedIn tells the outcome.
    const bool success = S().fbInitialized && S().config.fbLogin;
    Deliver([success, cb = std::move(callback)] {
        S().fbLoggedIn = success;
        if (cb) cb();
    });
}

const std::vector<std::string>& FacebookService::lastPermissions() {
    return S().fbPermissions;
}

bool FacebookService::IsLoggedIn() {
    return S().fbLoggedIn;
}

std::string FacebookService::AccessTokenUserId() {
    return S().fbLoggedIn ? S().config.fbId : std::string();
}

void FacebookService::LogOut() {
    S().calls.push_back("out:facebook");
    S().fbLoggedIn = false;
}

std::string FacebookService::IdentityAssertion() {
    return S().fbLoggedIn ? AssertNow("fb", S().config.fbId) : std::string();
}

// ---- pictures --------------------------------------------------------------------------------

std::optional<ProfileImage> ReadPngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Just enough for the dimensions: 8 signature bytes, a 4-byte chunk length, the type IHDR at
    // offset 12, then width at 16 and height at 20. A shorter file fails the read, and pixel data
    // is not examined.
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(sig, sig + 8, h) || h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R')
        return std::nullopt;
    // PNG integers are big-endian: the bytes 00 00 01 00 give 256.
    auto be = [&](int at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) | h[at + 3];
    };
    const uint32_t w = be(16), hgt = be(20);
    // The upper limit of 16777216 per side also keeps both casts to int below in range.
    if (w == 0 || hgt == 0 || w > (1u << 24) || hgt > (1u << 24)) return std::nullopt;
    return ProfileImage{file, static_cast<int>(w), static_cast<int>(hgt)};
}

} // namespace aq

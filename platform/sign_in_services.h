#pragma once
// Sign-in services of a desktop: our own client layers for the two sign-in services the game
// calls (a play-games service with a silent sign-in, and a social login), with the calls a
// phone's client libraries offer. What they find is configured per run (SignInConfig): the
// account a silent sign-in finds or the failure it reports, whether the social library
// initialises and whether its login succeeds or is cancelled.
//
// Callbacks run on the main thread: at the next frame through the engine, or, with
// `immediate`, inside the call that started them (as a library may do when it already knows
// the answer).
//
// Each successful sign-in can hand out an identity assertion: the service's Ed25519 signature
// over (service, id, time), which the save server checks. The keys are settings in files
// (SignInConfig::keysDir), made on first use, never built in.
//
// Sections: status · configuration · identity assertions · play-games service · social login
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

// ---- status ----------------------------------------------------------------------------------

// The result of a silent sign-in; Success is 0, every other value is a failure.
enum class SignInStatus : int {
    Success = 0,
    UiSignInRequired,
    DeveloperError,
    NetworkError,
    InternalError,
    Canceled,
    AlreadyInProgress,
    Failed,
    NotAuthenticated,
};
const char* SignInStatusName(SignInStatus s);
std::optional<SignInStatus> SignInStatusByName(std::string_view name);

// ---- configuration ---------------------------------------------------------------------------

struct SignInConfig {
    // Silent sign-in: the status it reports and, on Success, the account it finds. The
    // default is a device with no account.
    SignInStatus gpStatus = SignInStatus::UiSignInRequired;
    std::string gpId = "gp-player";
    std::string gpName = "Player";
    // A PNG file; empty: the account has no picture.
    std::filesystem::path gpPicture;
    // Social login.
    bool fbInit = true;
    bool fbLogin = false; // false: the user cancels the login
    std::string fbId = "fb-player";
    // Callbacks inside the call that started them, instead of at the next frame.
    bool immediate = false;
    // Where the services' key pairs live; empty: no assertions can be made.
    std::filesystem::path keysDir;

    // One setting by its name ("gp.status", "gp.id", "gp.name", "gp.picture", "fb.init",
    // "fb.login", "fb.id", "callbacks"); false with `error` set for an unknown name or value.
    bool Set(std::string_view key, std::string_view value, std::string* error);
    // "key = value" lines; blank lines and lines starting with '#' are skipped. A missing
    // file is no error (nothing is configured); false with `error` naming the line otherwise.
    bool ReadFile(const std::filesystem::path& file, std::string* error);
};

class SignInServices {
public:
    // The configuration of this run; a new one resets both services' state.
    static void Configure(SignInConfig config);
    static const SignInConfig& config();
    // Runs `fn` as the configuration says: at once, or at the next frame of the engine.
    static void Deliver(std::function<void()> fn);
    // The sign-ins and sign-outs the game asked for since the last Configure, in order
    // ("in:google", "out:google", "in:facebook", "out:facebook"): what a run can check.
    static const std::vector<std::string>& Calls();
};

// ---- identity assertions ---------------------------------------------------------------------

// "<unix seconds>.<base64url signature>", the signature over
// "aquarium-identity-v1\n<service>\n<id>\n<unix seconds>" with the service's secret key from
// `<keysDir>/<service>.secret` (128 hex digits, owner-only), made together with
// `<service>.public` (64 hex digits) when absent. Empty with `error` set when no key can be had.
std::string SignIdentity(const std::filesystem::path& keysDir, std::string_view service, std::string_view id,
                         int64_t unixSeconds, std::string* error = nullptr);

// ---- play-games service ----------------------------------------------------------------------

struct ProfileImage {
    std::filesystem::path file;
    int width = 0, height = 0;
};

class PlayGamesService {
public:
    struct ClientConfiguration {}; // every option at its default
    static ClientConfiguration BuildConfiguration() { return {}; }
    static void InitializeInstance(const ClientConfiguration& config);
    static void SetDebugLog(bool on);
    // Becomes the active social platform.
    static void Activate();
    // 0: no prompt may be shown. The callback is called once with the status.
    static void Authenticate(int interactivity, std::function<void(SignInStatus)> callback);
    static bool signedIn();
    // After a successful sign-in; the image is absent when the account has none or its file
    // is not a readable PNG.
    static std::optional<ProfileImage> LocalUserImage();
    static std::string LocalUserName();
    static std::string UserId();
    static void SignOut();
    // An assertion of the signed-in id ("gp"); empty when not signed in or without a key.
    static std::string IdentityAssertion();
};

// ---- social login ----------------------------------------------------------------------------

class FacebookService {
public:
    static bool IsInitialized();
    // The init callback is called once initialisation ends (succeeded or not); the visibility
    // callback when the library's own screens hide or show the game.
    static void Init(std::function<void()> onInit, std::function<void(bool)> onVisibility);
    static void ActivateApp();
    static int activations();
    // The callback is called once; IsLoggedIn() then tells success. Without a successful
    // initialisation the login fails at once.
    static void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                         std::function<void()> callback);
    static const std::vector<std::string>& lastPermissions();
    static bool IsLoggedIn();
    static std::string AccessTokenUserId();
    static void LogOut();
    // An assertion of the logged-in id ("fb"); empty when not logged in or without a key.
    static std::string IdentityAssertion();
};

// The width and height of a PNG file, from its header; nothing when it is not one.
std::optional<ProfileImage> ReadPngSize(const std::filesystem::path& file);

} // namespace aq

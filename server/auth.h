// Session tokens and signed identity assertions.
//
// A session token is 32 random bytes from libsodium, sent base64url-encoded; the database keeps
// only its BLAKE2b hash, so a copy of the database grants no sessions. An identity assertion is
// "<unix seconds>.<base64url Ed25519 signature>" over AssertionMessage(service, id, seconds),
// signed by the sign-in service; docs/server.md gives the exact bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace aqs {

enum class Service { Gp = 0, Fb = 1, Gc = 2 };
inline constexpr std::array<Service, 3> kServices{Service::Gp, Service::Fb, Service::Gc};
// "gp", "fb", "gc": the prefixes of the login form's fields and the names in assertions.
std::string_view ServiceName(Service s);

// Must run once before any other call here (initialises libsodium).
bool InitCrypto();

std::string NewSessionToken();
std::string HashToken(std::string_view token); // hex of a 32-byte BLAKE2b hash

std::string AssertionMessage(Service s, std::string_view id, std::int64_t seconds);
std::string Base64Url(const unsigned char* data, std::size_t size);
std::optional<std::string> FromBase64Url(std::string_view text);

// Assertions older than this, or dated after the server's clock, are refused.
inline constexpr std::int64_t kAssertionMaxAgeSeconds = 300;

enum class AssertionCheck { Valid, Missing, Malformed, BadSignature, Stale, Future, NoKey };
std::string_view AssertionCheckName(AssertionCheck c);

// One per sign-in service, so a real provider's token check can take the place of the
// emulated services' signatures without touching the login.
class IdentityVerifier {
public:
    virtual ~IdentityVerifier() = default;
    virtual AssertionCheck Verify(std::string_view id, std::string_view assertion,
                                  std::int64_t now) const = 0;
};

class Ed25519Verifier final : public IdentityVerifier {
public:
    Ed25519Verifier(Service service, const std::array<unsigned char, 32>& publicKey)
        : service_(service), key_(publicKey) {}
    AssertionCheck Verify(std::string_view id, std::string_view assertion, std::int64_t now) const override;

private:
    Service service_;
    std::array<unsigned char, 32> key_;
};

// Refuses every assertion: a service whose public key was not configured.
class NoKeyVerifier final : public IdentityVerifier {
public:
    AssertionCheck Verify(std::string_view, std::string_view, std::int64_t) const override {
        return AssertionCheck::NoKey;
    }
};

// Key files hold one line of hex: 32 bytes for a public key, 64 for a secret key.
std::optional<std::array<unsigned char, 32>> ReadPublicKeyFile(const std::string& path, std::string& error);
std::optional<std::array<unsigned char, 64>> ReadSecretKeyFile(const std::string& path, std::string& error);

// Writes "<dir>/<service>.secret" (mode 0600) and "<dir>/<service>.public" for each service that
// has no key pair there yet; existing pairs are kept, so running it again is harmless.
bool GenerateKeys(const std::string& dir, std::string& report, std::string& error);

std::string SignAssertion(Service s, std::string_view id, std::int64_t seconds,
                          const std::array<unsigned char, 64>& secretKey);

} // namespace aqs

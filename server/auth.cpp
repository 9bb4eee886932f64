/*
 * Creates and hashes session tokens, signs and checks identity assertions, and stores the Ed25519
 * keys as hex files. SignAssertion and Ed25519Verifier::Verify both build the signed bytes through
 * AssertionMessage, so the two sides agree as long as that function is the single source of the
 * format. GenerateKeys writes the files that the two read functions load. Failures come back as an
 * empty optional, false or an AssertionCheck value, and the file functions add a message in error.
 */
#include "server/auth.h"

#include <sodium.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace aqs {

// These names are part of the signed message and of the key file names, so changing one makes
// earlier signatures fail and leaves existing key files unfound.
std::string_view ServiceName(Service s) {
    switch (s) {
    case Service::Gp:
        return "gp";
    case Service::Fb:
        return "fb";
    case Service::Gc:
        return "gc";
    }
    return "?";
}

bool InitCrypto() {
    // sodium_init returns 0 on the first success, 1 when already initialised and -1 on failure, so
    // a repeated call also counts as success.
    return sodium_init() >= 0;
}

std::string Base64Url(const unsigned char* data, std::size_t size) {
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The computed length includes the terminating zero, which the resize below removes. For 32
    // bytes that is 44 characters here and 43 in the result.
    std::string out(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, variant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> FromBase64Url(std::string_view text) {
    // Decoded data is never longer than its text, so the text's size is enough room; len then
    // gives the real size.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first character outside the alphabet and can
    // still report success. Comparing end with the end of the text is what refuses trailing
    // garbage. Empty text decodes to an empty string.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

std::string NewSessionToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    return Base64Url(raw, sizeof raw);
}

// Hashes the token's text as sent, not the 32 bytes it encodes. There is no key or salt, so the
// same token gives the same hash and a session can be looked up by it.
std::string HashToken(std::string_view token) {
    unsigned char h[32];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    // 64 hex digits for 32 bytes, plus the terminating zero.
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return hex;
}

// The parts are joined by newlines with none at the end, so Gp, id 42 and 1000 seconds give the
// lines aquarium-identity-v1, gp, 42 and 1000. Including the service means a signature made for
// one service does not verify for another.
std::string AssertionMessage(Service s, std::string_view id, std::int64_t seconds) {
    std::string m = "aquarium-identity-v1\n";
    m += ServiceName(s);
    m += '\n';
    m += id;
    m += '\n';
    m += std::to_string(seconds);
    return m;
}

std::string_view AssertionCheckName(AssertionCheck c) {
    switch (c) {
    case AssertionCheck::Valid:
        return "valid";
    case AssertionCheck::Missing:
        return "missing";
    case AssertionCheck::Malformed:
        return "malformed";
    case AssertionCheck::BadSignature:
        return "bad signature";
    case AssertionCheck::Stale:
        return "stale";
    case AssertionCheck::Future:
        return "from the future";
    case AssertionCheck::NoKey:
        return "no key configured for the service";
    }
    return "?";
}

AssertionCheck Ed25519Verifier::Verify(std::string_view id, std::string_view assertion,
                                       std::int64_t now) const {
    if (assertion.empty()) return AssertionCheck::Missing;
    std::size_t dot = assertion.find('.');
    // The largest int64 has 19 digits, so a longer time cannot be valid. A dot in first place
    // would mean an empty time.
    if (dot == std::string_view::npos || dot == 0 || dot > 19) return AssertionCheck::Malformed;
    std::string_view digits = assertion.substr(0, dot);
    std::int64_t seconds = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    // from_chars stops quietly at the first non-digit, so 12x is caught by the ptr test. It also
    // accepts a minus sign, hence the separate test for negative values.
    if (ec != std::errc{} || ptr != digits.data() + digits.size() || seconds < 0)
        return AssertionCheck::Malformed;
    std::optional<std::string> sig = FromBase64Url(assertion.substr(dot + 1));
    // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
    // signature must be stopped here.
    if (!sig || sig->size() != crypto_sign_BYTES) return AssertionCheck::Malformed;
    std::string message = AssertionMessage(service_, id, seconds);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                    key_.data()) != 0)
        return AssertionCheck::BadSignature;
    // Checked after the signature so that a forger learns nothing from the answer.
    if (seconds > now) return AssertionCheck::Future;
    // The future check above guarantees that seconds is at most now, so the difference cannot be
    // negative. With now at 1000, a time of 700 is exactly 300 old and still valid, while 699 is
    // stale.
    if (now - seconds > kAssertionMaxAgeSeconds) return AssertionCheck::Stale;
    return AssertionCheck::Valid;
}

namespace {

template <std::size_t N>
std::optional<std::array<unsigned char, N>> ReadHexKey(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read key file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string line;
    // Just the first line counts; a carriage return or spaces at its end are dropped before the
    // length is checked.
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::array<unsigned char, N> key{};
    std::size_t len = 0;
    const char* end = nullptr;
    // The exact length is required first. A non-hex character makes the decoder stop early, which
    // shows as len being less than N.
    if (line.size() != N * 2 ||
        sodium_hex2bin(key.data(), N, line.data(), line.size(), nullptr, &len, &end) != 0 || len != N) {
        error = "key file " + path + ": expected one line of " + std::to_string(N * 2) + " hex digits";
        return std::nullopt;
    }
    return key;
}

bool WriteHex(const std::string& path, const unsigned char* data, std::size_t size, mode_t mode,
              std::string& error) {
    // The extra byte is for the zero that sodium_bin2hex writes, which is then replaced by the
    // newline that ends the file.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.back() = '\n';
    // The text goes to a neighbouring file that is renamed over the target, so a failed write
    // leaves an existing key file as it was. The inner block closes the stream before the rename.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) {
            error = "cannot write " + tmp + ": " + std::strerror(errno);
            return false;
        }
        ::chmod(tmp.c_str(), mode);
        out << hex;
        // Writes are buffered, so an error such as a full disk may first show at the flush; the
        // stream's destructor would not report it.
        if (!out.flush()) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "cannot rename " + tmp + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

std::optional<std::array<unsigned char, 32>> ReadPublicKeyFile(const std::string& path, std::string& error) {
    return ReadHexKey<32>(path, error);
}

std::optional<std::array<unsigned char, 64>> ReadSecretKeyFile(const std::string& path, std::string& error) {
    return ReadHexKey<64>(path, error);
}

bool GenerateKeys(const std::string& dir, std::string& report, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    for (Service s : kServices) {
        std::string base = dir + "/" + std::string(ServiceName(s));
        // Both halves must exist for a pair to be kept. If either is missing, both are made anew,
        // since a fresh half would not match the old one.
        if (std::filesystem::exists(base + ".secret") && std::filesystem::exists(base + ".public")) {
            report += "kept " + base + ".public\n";
            continue;
        }
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        bool ok = WriteHex(base + ".secret", sk, sizeof sk, 0600, error) &&
                  WriteHex(base + ".public", pk, sizeof pk, 0644, error);
        // Wiped before the result is tested, so the secret key is cleared from the stack on
        // failure too.
        sodium_memzero(sk, sizeof sk);
        if (!ok) return false;
        report += "wrote " + base + ".public and " + base + ".secret\n";
    }
    return true;
}

std::string SignAssertion(Service s, std::string_view id, std::int64_t seconds,
                          const std::array<unsigned char, 64>& secretKey) {
    std::string message = AssertionMessage(s, id, seconds);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey.data());
    // The time is sent in clear because Verify needs it to rebuild the message. The 64-byte
    // signature encodes to 86 characters, so a time of 1000 gives 91 in all.
    return std::to_string(seconds) + "." + Base64Url(sig, sizeof sig);
}

} // namespace aqs

/*
 * Works out which address counts as the client's when a request may have passed through proxies.
 * Parse turns the configured blocks into 128-bit networks, with IPv4 mapped into IPv6 so one
 * comparison serves both families. ClientAddress asks Trusts about the peer first, and only then
 * walks the forwarded hops from right to left. With no blocks configured nothing matches, so the
 * peer's own address is the answer.
 */
#include "server/proxy.h"

#include <charconv>

namespace aqs {

namespace ip = boost::asio::ip;

namespace {

ip::address_v6 AsV6(const ip::address& a) {
    return a.is_v4() ? ip::make_address_v6(ip::v4_mapped, a.to_v4()) : a.to_v6();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<ip::address> ParseAddress(std::string_view s) {
    boost::system::error_code ec;
    auto a = ip::make_address(std::string(s), ec);
    if (ec) return std::nullopt;
    return a;
}

} // namespace

std::optional<TrustedProxies> TrustedProxies::Parse(const std::vector<std::string>& blocks) {
    TrustedProxies out;
    for (const std::string& text : blocks) {
        std::string_view s = Trim(text);
        auto slash = s.find('/');
        auto address = ParseAddress(s.substr(0, slash));
        if (!address) return std::nullopt;
        int bits = address->is_v4() ? 32 : 128;
        int prefix = bits;
        if (slash != std::string_view::npos) {
            std::string_view p = s.substr(slash + 1);
            auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), prefix);
            if (ec != std::errc() || end != p.data() + p.size() || p.empty() || prefix < 0 || prefix > bits)
                return std::nullopt;
        }
        out.blocks_.push_back({AsV6(*address).to_bytes(), prefix + (128 - bits)});
    }
    return out;
}

bool TrustedProxies::Trusts(const ip::address& a) const {
    auto bytes = AsV6(a).to_bytes();
    for (const Block& b : blocks_) {
        bool match = true;
        for (int bit = 0; match && bit < b.prefix; bit += 8) {
            int take = std::min(8, b.prefix - bit);
            // Whole bytes get the mask 0xff; the last may be partial. A stored prefix of 108
            // leaves take = 4 at byte 13, so the mask is 0xf0 and the low four bits are ignored.
            auto mask = static_cast<unsigned char>(0xff << (8 - take));
            match = ((bytes[bit / 8] ^ b.net[bit / 8]) & mask) == 0;
        }
        if (match) return true;
    }
    return false;
}

std::string TrustedProxies::ClientAddress(const ip::address& peer, std::string_view forwarded) const {
    if (forwarded.empty() || !Trusts(peer)) return peer.to_string();
    std::optional<ip::address> client;
    while (!forwarded.empty()) {
        auto comma = forwarded.rfind(',');
        std::string_view hop =
            Trim(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1));
        forwarded = comma == std::string_view::npos ? std::string_view() : forwarded.substr(0, comma);
        auto a = ParseAddress(hop);
        // A hop a trusted proxy wrote must be an address; anything else leaves the peer's.
        if (!a) return client ? client->to_string() : peer.to_string();
        client = a;
        if (!Trusts(*a)) break;
    }
    // When all the hops are trusted, the loop runs out and the leftmost one is returned.
    return client ? client->to_string() : peer.to_string();
}

} // namespace aqs

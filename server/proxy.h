// Which peers are proxies whose X-Forwarded-For header names the client, and the client's
// address from it: the rightmost hop that is not itself a trusted proxy. Hops further left
// were written by the client and prove nothing.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aqs {

class TrustedProxies {
public:
    // CIDR blocks ("10.0.0.0/8", "::1/128", or a bare address); nullopt when one is malformed.
    static std::optional<TrustedProxies> Parse(const std::vector<std::string>& blocks);

    bool Empty() const { return blocks_.empty(); }
    bool Trusts(const boost::asio::ip::address& a) const;
    // `forwarded` is the X-Forwarded-For value (several headers joined by commas).
    std::string ClientAddress(const boost::asio::ip::address& peer, std::string_view forwarded) const;

private:
    struct Block {
        boost::asio::ip::address_v6::bytes_type net{};
        int prefix = 0; // of the 128 bits; IPv4 blocks are mapped into IPv6
    };
    std::vector<Block> blocks_;
};

} // namespace aqs

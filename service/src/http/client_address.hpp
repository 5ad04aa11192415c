#pragma once

// Who is asking, as far as throttles and logs are concerned. Behind a load balancer every TCP
// peer is the balancer, so for peers named with `--trusted-proxy` the client is the last entry
// of X-Forwarded-For (the one the balancer itself appended; earlier entries are whatever the
// client chose to send). Every other peer is taken as it is: a client cannot name itself by
// sending the header directly.

#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murmika::http {

class TrustedProxies {
  public:
    // Adds one balancer address; false when `text` is not an IP address.
    bool add(std::string_view text);
    bool contains(const boost::asio::ip::address& address) const;
    bool empty() const { return addresses_.empty(); }

  private:
    std::vector<boost::asio::ip::address> addresses_;
};

// The client's address for a request from `peer` carrying `forwarded_for` (the last
// X-Forwarded-For header's value, empty when absent). A trusted peer whose header is missing or
// whose last entry is not an address stays the client itself.
std::string client_address(std::string_view peer, std::string_view forwarded_for,
                           const TrustedProxies& trusted);

}  // namespace murmika::http

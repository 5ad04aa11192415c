#pragma once

// Previews one user waits for at once, counted across every node: each node's resolver keeps
// its own per-user limit, and this gate in front keeps the same limit for the cluster, so a user
// spreading requests over N nodes does not hold N times as many fetches. One counter per user
// in Redis, kept a minute past its last use, so the places of a node that died come back.
// While Redis cannot be reached, each node's own limit is all there is.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}
namespace murmika::backplane {
class RedisConnection;
}

namespace murmika::link_previews {

class SharedPreviewGate : public std::enable_shared_from_this<SharedPreviewGate> {
  public:
    static constexpr auto kForgetAfter = std::chrono::minutes(1);

    // `redis` and `io` (the loop that drives it) must outlive every handler of `io`.
    SharedPreviewGate(backplane::RedisConnection& redis, boost::asio::io_context& io,
                      std::size_t per_user);

    // On the service thread: `admitted(true)` with a place taken for the user, `false` when
    // they already wait for `per_user` previews across the nodes.
    void take(const std::string& user, std::function<void(bool)> admitted);
    // Gives a taken place back; from any thread.
    void give_back(const std::string& user);

  private:
    backplane::RedisConnection& redis_;
    boost::asio::io_context& io_;
    const std::size_t per_user_;
};

}  // namespace murmika::link_previews

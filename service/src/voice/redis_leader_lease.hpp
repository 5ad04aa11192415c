#pragma once

// Leadership among the nodes of a cluster: a lease in Redis (`SET key NODE NX PX ttl`). The
// holder renews it whenever it is about to act, and acts only when Redis confirms that it still
// holds it; a node that stops renewing (it died, or lost Redis) loses it when it lapses, and the
// next node to ask takes it over. Nodes ask on every upkeep round, so a lapse is noticed within
// one round after the lease's lifetime.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "voice/leadership.hpp"

namespace murmika::backplane {
class RedisConnection;
}

namespace murmika::voice {

class RedisLeaderLease final : public Leadership {
  public:
    static constexpr std::chrono::milliseconds kDefaultLifetime{5000};

    RedisLeaderLease(backplane::RedisConnection& redis, std::string key, std::string node_id,
                     std::chrono::milliseconds lifetime = kDefaultLifetime);

    // Takes or renews the lease, then runs `act` if this node holds it.
    void if_leading(std::function<void(bool)> act) override;
    // What Redis last answered: this node held the lease.
    bool held() const { return held_; }
    // Lets the lease go at once (a clean stop), so another node need not wait for it to lapse.
    void release();

  private:
    backplane::RedisConnection& redis_;
    std::string key_;
    std::string node_id_;
    std::chrono::milliseconds lifetime_;
    bool held_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace murmika::voice

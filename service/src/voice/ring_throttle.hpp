#pragma once

// How often one person may ring one conversation (ring_limiter.hpp), counted in this process on
// a single node or in Redis when several nodes serve one community, so a caller whose rings are
// spread over the nodes is held back all the same.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "voice/ring_limiter.hpp"

namespace murmika::backplane {
class RedisConnection;
}

namespace murmika::voice {

class RingThrottle {
  public:
    // The wait before the caller may ring again; nullopt when they may now.
    using Answer = std::function<void(std::optional<std::chrono::seconds>)>;

    virtual ~RingThrottle() = default;
    // Answers on the calling thread's event loop, possibly before returning.
    virtual void wait_before_ring(const std::string& caller, const std::string& conversation,
                                  Answer answer) = 0;
    // A ring went out.
    virtual void rang(const std::string& caller, const std::string& conversation) = 0;
};

std::unique_ptr<RingThrottle> make_local_ring_throttle(RingLimits limits = {});
// While Redis cannot be reached, rings are counted on this node alone. `redis` must outlive
// the throttle's use on the event loop.
std::unique_ptr<RingThrottle> make_shared_ring_throttle(backplane::RedisConnection& redis,
                                                        RingLimits limits = {});

}  // namespace murmika::voice

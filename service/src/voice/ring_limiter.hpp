#pragma once

// How often one person may ring one conversation. A few rings close together are a caller
// trying again; more would flood every other member with notifications. Counted per caller and
// conversation over a sliding window; only rings that went out count.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace murmika::voice {

struct RingLimits {
    std::size_t rings = 3;
    std::chrono::seconds window{60};
};

class RingLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RingLimiter(RingLimits limits = {});

    // How long until this caller may ring this conversation again; nullopt when they may now.
    std::optional<std::chrono::seconds> wait_before_ring(const std::string& caller,
                                                         const std::string& conversation,
                                                         Clock::time_point now = Clock::now());
    void rang(const std::string& caller, const std::string& conversation,
              Clock::time_point now = Clock::now());

  private:
    using Key = std::pair<std::string, std::string>;
    void forget_before(Clock::time_point cutoff);

    const RingLimits limits_;
    std::mutex mutex_;
    std::map<Key, std::deque<Clock::time_point>> rings_;  // oldest first, within the window
};

}  // namespace murmika::voice

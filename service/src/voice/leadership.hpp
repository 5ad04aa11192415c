#pragma once

// Which node does the upkeep that must happen once in the whole service: expiring unused
// admissions, re-checking who may stay in a room, rebuilding rosters from the media server's
// listing. A single node always leads; nodes of a cluster hold a lease in Redis by turns.

#include <functional>

namespace murmika::voice {

class Leadership {
  public:
    virtual ~Leadership() = default;
    // Runs `act` only while this node leads, checked (and the lease renewed) just before.
    virtual void if_leading(std::function<void()> act) = 0;
};

class SoleNode final : public Leadership {
  public:
    void if_leading(std::function<void()> act) override { act(); }
};

}  // namespace murmika::voice

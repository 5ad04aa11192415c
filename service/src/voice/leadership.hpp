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
    // `act` learns whether this node has just taken over: what the former leader missed while it
    // went (webhooks sent to a node that died) is then read from the media server at once.
    virtual void if_leading(std::function<void(bool taken_over)> act) = 0;
};

// A node alone reads the media server's listing when it starts; it never takes over.
class SoleNode final : public Leadership {
  public:
    void if_leading(std::function<void(bool)> act) override { act(false); }
};

}  // namespace murmika::voice

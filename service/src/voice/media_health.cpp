/*
 * Turns reported answers and failures into outage state: the first failure starts a clock that
 * later failures leave alone, and an answer clears it.
 */
#include "voice/media_health.hpp"

namespace murmika::voice {

MediaHealth::Change MediaHealth::answered() {
    const bool was_out = failing_since_.has_value();
    failing_since_.reset();
    forgotten_ = false;
    return was_out ? Change::answering_again : Change::none;
}

MediaHealth::Change MediaHealth::failed(time_point now) {
    if (!failing_since_) failing_since_ = now;
    // With 30 s to forget and a first failure at 0 s, a failure at 29 s changes nothing, one at 31
    // s forgets, and later ones change nothing.
    if (forgotten_ || now - *failing_since_ < timings_.forget_after) return Change::none;
    forgotten_ = true;
    return Change::forget_rosters;
}

bool MediaHealth::available(time_point now) const {
    return !failing_since_ || now - *failing_since_ < timings_.unavailable_after;
}

}  // namespace murmika::voice

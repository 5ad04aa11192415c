#pragma once

// Whether the media server answers. Rosters can only be true while it does: after it has failed
// to answer for `unavailable_after`, joins are refused at once (no grant for a server nobody can
// reach), and after `forget_after` the people it can no longer confirm leave the rosters. Its
// first answer after that asks for a full room listing, which rebuilds them.
//
// Plain data, no I/O: the voice rooms service asks the media server and reports the answers here.

#include <chrono>
#include <optional>

namespace murmika::voice {

struct MediaHealthTimings {
    std::chrono::milliseconds check_period{2000};     // how often the media server is asked
    std::chrono::milliseconds listing_period{14000};  // how often its full room listing is read
    std::chrono::milliseconds unavailable_after{10000};
    std::chrono::milliseconds forget_after{30000};
};

class MediaHealth {
  public:
    using time_point = std::chrono::steady_clock::time_point;

    // What an answer or a failure changed.
    enum class Change {
        none,
        forget_rosters,  // failing for `forget_after`: unconfirmed people leave (once per outage)
        answering_again  // answering after an outage: rebuild rosters from a listing
    };

    explicit MediaHealth(MediaHealthTimings timings = {}) : timings_(timings) {}

    Change answered();
    Change failed(time_point now);
    // Joins are refused while false.
    bool available(time_point now) const;
    const MediaHealthTimings& timings() const { return timings_; }

  private:
    MediaHealthTimings timings_;
    std::optional<time_point> failing_since_;
    bool forgotten_ = false;
};

}  // namespace murmika::voice

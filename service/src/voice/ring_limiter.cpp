/*
 * Keeps the times of recent rings per caller and conversation and works out how long the next one
 * must wait. Asking through wait_before_ring records nothing; a ring counts only once rang is
 * called for it. Both take the same mutex.
 */
#include "voice/ring_limiter.hpp"

namespace murmika::voice {
namespace {

// Past this many callers and conversations tracked, stale ones are swept on the next ring.
constexpr std::size_t kSweepAbove = 1024;

}  // namespace

RingLimiter::RingLimiter(RingLimits limits) : limits_(limits) {}

std::optional<std::chrono::seconds> RingLimiter::wait_before_ring(const std::string& caller,
                                                                  const std::string& conversation,
                                                                  Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = rings_.find({caller, conversation});
    if (it == rings_.end()) return std::nullopt;
    auto& times = it->second;
    while (!times.empty() && times.front() <= now - limits_.window) times.pop_front();
    if (times.size() < limits_.rings) return std::nullopt;
    const auto left = times.front() + limits_.window - now;
    // Rounded up, so that waiting the answer out is enough. With rings at 0, 10 and 20 s, a limit
    // of 3 and a 60 s window, asking at 25.5 s leaves 34.5 s and answers 35.
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(left));
}

void RingLimiter::rang(const std::string& caller, const std::string& conversation,
                       Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (rings_.size() > kSweepAbove) forget_before(now - limits_.window);
    rings_[{caller, conversation}].push_back(now);
}

// Call with mutex_ held. The newest time decides, so a key goes only when all its rings have left
// the window.
void RingLimiter::forget_before(Clock::time_point cutoff) {
    for (auto it = rings_.begin(); it != rings_.end();) {
        if (it->second.empty() || it->second.back() <= cutoff) {
            it = rings_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace murmika::voice

#include "accounts/login_throttle.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace murmika::accounts {
namespace {

using std::chrono::seconds;
using Clock = LoginThrottle::Clock;

// The wait that `attempts` counted attempts earn: none within the allowance, then 1, 2, 4, ...
// up to the cap. The shift is bounded so it cannot overflow.
seconds delay_after(int attempts, const LoginThrottle::Policy& p) {
    const int over = attempts - p.free_attempts;
    if (over <= 0) return seconds(0);
    const auto factor = std::int64_t{1} << std::min(over - 1, 20);
    return std::min(p.max_delay, p.first_delay * factor);
}

struct Record {
    int failures = 0;
    int under_way = 0;  // admitted, outcome not yet known
    Clock::time_point next_allowed{};
    Clock::time_point last_seen{};
};
using Records = std::unordered_map<std::string, Record>;

bool quiet(const Record& record, const LoginThrottle::Policy& p, Clock::time_point now) {
    return record.under_way == 0 && now - record.last_seen >= p.forget_after;
}

// How long the next attempt must wait; zero when it may go ahead.
seconds wait_for(const Records& records, const std::string& key, const LoginThrottle::Policy& p,
                 Clock::time_point now) {
    const auto found = records.find(key);
    if (found == records.end() || quiet(found->second, p, now)) return seconds(0);
    const auto& record = found->second;
    // Attempts under way count as failures until they are known not to be.
    const auto earned = delay_after(record.failures + record.under_way, p);
    if (earned == seconds(0)) return seconds(0);
    // Round up so "try again in N seconds" is never too early.
    const auto left = std::chrono::ceil<seconds>(record.next_allowed - now);
    if (record.under_way > 0) {
        // The wait starts when the attempt under way fails; it cannot end sooner than that.
        return std::max({earned, left, seconds(1)});
    }
    return std::max(left, seconds(0));
}

void begin(Records& records, const std::string& key, const LoginThrottle::Policy& p,
           Clock::time_point now) {
    auto& record = records[key];
    if (quiet(record, p, now)) record = Record{};
    ++record.under_way;
    record.last_seen = now;
}

// Ends an attempt under way without counting it.
void release(Records& records, const std::string& key) {
    const auto found = records.find(key);
    if (found != records.end()) found->second.under_way = std::max(0, found->second.under_way - 1);
}

void count_failure(Records& records, const std::string& key, const LoginThrottle::Policy& p,
                   Clock::time_point now) {
    release(records, key);
    auto& record = records[key];
    ++record.failures;
    record.last_seen = now;
    record.next_allowed = now + delay_after(record.failures, p);
}

}  // namespace

struct LoginThrottle::State {
    // Past this many remembered pairs or addresses, quiet ones are dropped.
    static constexpr std::size_t kMaxRecords = 100000;

    std::mutex mutex;
    Records pairs;
    Records addresses;
    std::unordered_map<std::string, Clock::time_point> known_pairs;  // last success

    bool known(const std::string& pair, Clock::time_point now) const {
        const auto found = known_pairs.find(pair);
        return found != known_pairs.end() && now - found->second < kKnownFor;
    }

    void make_room(Clock::time_point now) {
        const auto drop_quiet = [now](Records& records, const Policy& p) {
            std::erase_if(records, [&](const auto& entry) { return quiet(entry.second, p, now); });
            // Still full (a flood of fresh names): keep only those that are being held back.
            if (records.size() >= kMaxRecords) {
                std::erase_if(records, [now](const auto& entry) {
                    return entry.second.under_way == 0 && now >= entry.second.next_allowed;
                });
            }
        };
        if (pairs.size() >= kMaxRecords) drop_quiet(pairs, kPairPolicy);
        if (addresses.size() >= kMaxRecords) drop_quiet(addresses, kAddressPolicy);
    }

    void remember_known(const std::string& pair, Clock::time_point now) {
        if (known_pairs.size() >= kMaxRecords) {
            std::erase_if(known_pairs,
                          [now](const auto& entry) { return now - entry.second >= kKnownFor; });
        }
        // Only successful sign-ins add here, so a full table means real users; the oldest
        // simply stay unknown until room is made.
        if (known_pairs.size() < kMaxRecords || known_pairs.contains(pair)) {
            known_pairs[pair] = now;
        }
    }
};

namespace {

// A pair's key: the address cannot contain a newline.
std::string pair_key(const std::string& account, const std::string& address) {
    return address + '\n' + account;
}

}  // namespace

LoginThrottle::LoginThrottle() : state_(std::make_shared<State>()) {}

LoginThrottle::Admission LoginThrottle::admit(const std::string& account,
                                              const std::string& address, Clock::time_point now) {
    const auto pair = pair_key(account, address);
    std::lock_guard lock(state_->mutex);
    auto wait = wait_for(state_->pairs, pair, kPairPolicy, now);
    if (!state_->known(pair, now)) {
        wait = std::max(wait, wait_for(state_->addresses, address, kAddressPolicy, now));
    }
    if (wait > seconds(0)) return {std::nullopt, wait};
    state_->make_room(now);
    begin(state_->pairs, pair, kPairPolicy, now);
    begin(state_->addresses, address, kAddressPolicy, now);
    return {Attempt(state_, pair, address), seconds(0)};
}

void LoginThrottle::Attempt::failed(Clock::time_point now) {
    if (!state_) return;
    // Taken out before locking: when the throttle is gone this attempt holds the state last, and
    // its lock must be let go before the state goes.
    const auto state = std::move(state_);
    std::lock_guard lock(state->mutex);
    count_failure(state->pairs, pair_, kPairPolicy, now);
    count_failure(state->addresses, address_, kAddressPolicy, now);
}

void LoginThrottle::Attempt::succeeded(Clock::time_point now) {
    if (!state_) return;
    const auto state = std::move(state_);  // as in failed()
    std::lock_guard lock(state->mutex);
    release(state->addresses, address_);
    if (const auto found = state->pairs.find(pair_); found != state->pairs.end()) {
        auto& record = found->second;
        record.under_way = std::max(0, record.under_way - 1);
        record.failures = 0;
        record.next_allowed = now;
        if (record.under_way == 0) state->pairs.erase(found);
    }
    state->remember_known(pair_, now);
}

LoginThrottle::Attempt& LoginThrottle::Attempt::operator=(Attempt&& other) noexcept {
    if (this != &other) {
        const Attempt dropped(std::move(*this));  // ends this one's place in the count
        state_ = std::move(other.state_);
        pair_ = std::move(other.pair_);
        address_ = std::move(other.address_);
    }
    return *this;
}

LoginThrottle::Attempt::~Attempt() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    release(state_->pairs, pair_);
    release(state_->addresses, address_);
}

}  // namespace murmika::accounts

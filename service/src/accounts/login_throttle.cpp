/*
 * Keeps failed sign-ins in memory, counted by account and by address, and turns the counts into
 * waiting times. A caller asks admit before checking a password and reports the outcome afterwards
 * with failed or succeeded; admit itself changes nothing. The maps have no lock, so calls must not
 * overlap.
 */
#include "accounts/login_throttle.hpp"

#include <algorithm>

namespace murmika::accounts {
namespace {

// With 5 free attempts, a first delay of 1 second and a cap of 900, the 5th failure costs nothing,
// the 6th 1 second, the 7th 2, the 15th 512, and the 16th would be 1024 but is cut to 900.
std::chrono::seconds delay_after(int attempts, const LoginThrottle::Policy& p) {
    const int over = attempts - p.free_attempts;
    if (over <= 0) return std::chrono::seconds(0);
    // 1, 2, 4, ... capped; the shift is bounded so it cannot overflow.
    const auto factor = std::int64_t{1} << std::min(over - 1, 20);
    return std::min(p.max_delay, p.first_delay * factor);
}

}  // namespace

std::optional<std::chrono::seconds> LoginThrottle::wait_for(const Records& records,
                                                            const std::string& key, const Policy& p,
                                                            Clock::time_point now) {
    const auto found = records.find(key);
    if (found == records.end()) return std::nullopt;
    const auto& record = found->second;
    // An expired record counts as absent even though it is still in the map; count resets it or
    // forget_quiet removes it.
    if (now - record.last_attempt >= p.forget_after) return std::nullopt;
    if (now >= record.next_allowed) return std::nullopt;
    // Round up so "try again in N seconds" is never too early.
    return std::chrono::ceil<std::chrono::seconds>(record.next_allowed - now);
}

void LoginThrottle::count(Records& records, const std::string& key, const Policy& p,
                          Clock::time_point now) {
    auto& record = records[key];
    // A record just created by the lookup has zero attempts and a meaningless last_attempt, so it
    // is left out of the expiry test.
    if (record.attempts > 0 && now - record.last_attempt >= p.forget_after) record = Record{};
    ++record.attempts;
    record.last_attempt = now;
    // Uses the count after the increment, so the delay includes this failure.
    record.next_allowed = now + delay_after(record.attempts, p);
}

std::optional<std::chrono::seconds> LoginThrottle::admit(const std::string& account,
                                                         const std::string& address,
                                                         Clock::time_point now) const {
    const auto byAccount = wait_for(accounts_, account, account_policy, now);
    const auto byAddress = wait_for(addresses_, address, address_policy, now);
    if (!byAccount && !byAddress) return std::nullopt;
    // The longer wait wins: 4 seconds for the account and 1 for the address gives 4.
    return std::max(byAccount.value_or(std::chrono::seconds(0)),
                    byAddress.value_or(std::chrono::seconds(0)));
}

void LoginThrottle::failed(const std::string& account, const std::string& address,
                           Clock::time_point now) {
    // Runs before the new records are added, and one full map is enough to sweep both.
    if (accounts_.size() >= max_records || addresses_.size() >= max_records) forget_quiet(now);
    count(accounts_, account, account_policy, now);
    count(addresses_, address, address_policy, now);
}

void LoginThrottle::succeeded(const std::string& account) {
    accounts_.erase(account);
}

void LoginThrottle::forget_quiet(Clock::time_point now) {
    const auto quiet = [now](const Policy& p) {
        // Holding p by reference works because the policies are static members and outlive the
        // sweep.
        return [now, &p](const auto& entry) {
            return now - entry.second.last_attempt >= p.forget_after;
        };
    };
    std::erase_if(accounts_, quiet(account_policy));
    std::erase_if(addresses_, quiet(address_policy));
    // Still full (a flood of fresh names): keep only those that are being held back now.
    const auto released = [now](const auto& entry) { return now >= entry.second.next_allowed; };
    // The size is tested again because the first sweep may have freed enough. Records still being
    // held back survive, so a map can stay above the limit.
    if (accounts_.size() >= max_records) std::erase_if(accounts_, released);
    if (addresses_.size() >= max_records) std::erase_if(addresses_, released);
}

}  // namespace murmika::accounts

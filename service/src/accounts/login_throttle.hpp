#pragma once

// Slows down password guessing. Every failed sign-in counts against the account it named and
// the address it came from. Past a free allowance each further attempt must wait longer: the
// delay doubles up to a cap. A success clears the account's count but not the address's (one's
// own account must not reset the guessing budget for others); both are forgotten after a quiet
// period. Parallel guesses are bounded by the hashing pool's queue until their failures count.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace murmika::accounts {

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    struct Policy {
        int free_attempts;                  // attempts before any delay
        std::chrono::seconds first_delay;   // after the first attempt past the allowance
        std::chrono::seconds max_delay;     // the doubling stops here
        std::chrono::seconds forget_after;  // quiet time that clears the count
    };
    static constexpr Policy account_policy{5, std::chrono::seconds(1), std::chrono::minutes(15),
                                           std::chrono::minutes(15)};
    // Several people may share an address: a larger allowance.
    static constexpr Policy address_policy{20, std::chrono::seconds(1), std::chrono::minutes(15),
                                           std::chrono::minutes(15)};

    // How long the caller must wait before trying again, or nullopt when the attempt may go
    // ahead.
    std::optional<std::chrono::seconds> admit(const std::string& account,
                                              const std::string& address,
                                              Clock::time_point now = Clock::now()) const;
    void failed(const std::string& account, const std::string& address,
                Clock::time_point now = Clock::now());
    void succeeded(const std::string& account);

  private:
    struct Record {
        int attempts = 0;
        Clock::time_point next_allowed{};
        Clock::time_point last_attempt{};
    };
    using Records = std::unordered_map<std::string, Record>;

    static std::optional<std::chrono::seconds> wait_for(const Records& records,
                                                        const std::string& key, const Policy& p,
                                                        Clock::time_point now);
    static void count(Records& records, const std::string& key, const Policy& p,
                      Clock::time_point now);
    void forget_quiet(Clock::time_point now);

    // Past this many remembered names or addresses, quiet ones are dropped.
    static constexpr std::size_t max_records = 100000;
    Records accounts_;
    Records addresses_;
};

}  // namespace murmika::accounts

#pragma once

// Slows down password guessing without handing anyone a way to lock an owner out. Failures count
// against the pair (account named, address asking) and against the address alone: the first
// slows one address guessing one account, the second one address trying many accounts. Nothing
// counts against an account as such, so guesses from elsewhere never hold its owner back. Past a
// free allowance each further attempt waits longer than the last (1 s, doubling, up to a cap),
// so a burst of failures costs a short wait, not the cap at once.
//
// An attempt counts from the moment it is admitted, not when its password check ends: guesses
// sent all at once are held back exactly like guesses sent one after another.
//
// A success clears its pair (not the address: one's own account must not reset the guessing
// budget for others) and marks the pair as known; a known pair is spared the address's wait, so
// someone guessing from a shared address does not keep the people who sign in from there
// regularly out. Records are forgotten after a quiet period.
//
// The throttle may be used from any thread. Copies share their counts.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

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
    // Forgetting takes longer than the longest wait: a guesser who waits out the cap finds the
    // count still there.
    static constexpr Policy kPairPolicy{5, std::chrono::seconds(1), std::chrono::minutes(15),
                                        std::chrono::hours(1)};
    // Several people may share an address: a larger allowance.
    static constexpr Policy kAddressPolicy{20, std::chrono::seconds(1), std::chrono::minutes(15),
                                           std::chrono::hours(1)};
    // How long a successful sign-in keeps its pair known.
    static constexpr std::chrono::hours kKnownFor{30 * 24};

    struct State;

    // An admitted attempt, counted as under way until its outcome is reported. Dropped without
    // an outcome (the check never ran), it counts as nothing.
    class Attempt {
      public:
        Attempt(Attempt&&) noexcept = default;
        Attempt& operator=(Attempt&& other) noexcept;
        Attempt(const Attempt&) = delete;
        ~Attempt();

        void failed(Clock::time_point now = Clock::now());
        void succeeded(Clock::time_point now = Clock::now());

      private:
        friend class LoginThrottle;
        Attempt(std::shared_ptr<State> state, std::string pair, std::string address)
            : state_(std::move(state)), pair_(std::move(pair)), address_(std::move(address)) {}
        std::shared_ptr<State> state_;  // null once the outcome is in
        std::string pair_;
        std::string address_;
    };

    // Either an attempt that may go ahead, or how long the caller must wait.
    struct Admission {
        std::optional<Attempt> attempt;
        std::chrono::seconds retry_after{0};
        explicit operator bool() const { return attempt.has_value(); }
    };

    LoginThrottle();

    // `account` names the account asked for (its id when it exists, else the name given).
    Admission admit(const std::string& account, const std::string& address,
                    Clock::time_point now = Clock::now());

  private:
    std::shared_ptr<State> state_;
};

}  // namespace murmika::accounts

#include <gtest/gtest.h>

#include "accounts/login_throttle.hpp"

namespace {

using murmika::accounts::LoginThrottle;
using std::chrono::seconds;

TEST(LoginThrottle, FailuresPastTheAllowanceWaitLongerEachTime) {
    LoginThrottle throttle;
    const auto t0 = LoginThrottle::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < LoginThrottle::account_policy.free_attempts; ++i) {
        ASSERT_FALSE(throttle.admit("alice", "10.0.0.1", t0));
        throttle.failed("alice", "10.0.0.1", t0);
    }
    EXPECT_FALSE(throttle.admit("alice", "10.0.0.1", t0));
    // Each further failure doubles the wait: 1 s, 2 s, 4 s ...
    auto now = t0;
    for (const int expected : {1, 2, 4, 8}) {
        throttle.failed("alice", "10.0.0.1", now);
        EXPECT_EQ(throttle.admit("alice", "10.0.0.9", now), seconds(expected));
        // Other accounts from another address are not held back.
        EXPECT_FALSE(throttle.admit("bob", "10.0.0.9", now));
        now += seconds(expected);
        EXPECT_FALSE(throttle.admit("alice", "10.0.0.9", now));
    }
    // A success clears the account; a quiet period forgets everything.
    throttle.failed("alice", "10.0.0.1", now);
    EXPECT_TRUE(throttle.admit("alice", "10.0.0.9", now));
    throttle.succeeded("alice");
    EXPECT_FALSE(throttle.admit("alice", "10.0.0.9", now));
}

TEST(LoginThrottle, OneAddressGuessingManyAccountsIsHeldBack) {
    LoginThrottle throttle;
    const auto now = LoginThrottle::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < LoginThrottle::address_policy.free_attempts + 1; ++i) {
        const auto name = "user" + std::to_string(i);
        ASSERT_FALSE(throttle.admit(name, "10.0.0.2", now)) << i;
        throttle.failed(name, "10.0.0.2", now);
        // A success on one's own account does not reset the address.
        throttle.succeeded("mallory");
    }
    EXPECT_EQ(throttle.admit("fresh", "10.0.0.2", now), seconds(1));
    EXPECT_FALSE(throttle.admit("fresh", "10.0.0.3", now));
    EXPECT_FALSE(
        throttle.admit("fresh", "10.0.0.2", now + LoginThrottle::address_policy.forget_after));
}

}  // namespace

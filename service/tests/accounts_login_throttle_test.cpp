/*
 * Replays sign-in stories against a LoginThrottle and checks the wait that the next attempt gets.
 * admit() hands out an Attempt or refuses with retry_after; the Attempt then reports failed() or
 * succeeded(), or is destroyed without an outcome. The first two tests pass the time in with their
 * calls, so an hour goes by without sleeping. The last test lets attempts outlive the throttle
 * that issued them.
 */
#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <vector>

#include "accounts/login_throttle.hpp"

namespace {

using murmika::accounts::LoginThrottle;
using std::chrono::seconds;

// One step of a sign-in story: who asks, from where, when (seconds from the start), and what
// happens to the attempt.
enum class Outcome {
    fails,      // admitted, then the password is wrong
    succeeds,   // admitted, then the password is right
    under_way,  // admitted, the check still running at the end of the story
    abandoned,  // admitted, dropped before any check ran (the service was busy)
};
struct Step {
    int count;  // the same step this many times, each with a fresh name when account is "*"
    const char* account;
    const char* address;
    int at;
    Outcome outcome;
};
struct Case {
    const char* name;
    std::vector<Step> story;
    // Then: the wait the next attempt gets (0 = admitted).
    const char* account;
    const char* address;
    int at;
    int expected_wait;
};

const auto t0 = LoginThrottle::Clock::time_point{} + std::chrono::hours(1);
LoginThrottle::Clock::time_point at(int s) {
    return t0 + seconds(s);
}

// The waits follow from two allowances: 5 free attempts for an account at one address, and 20 for
// an address over all its accounts. The failure past either earns 1 s, and each later one doubles
// it. In the doubling case the sixth failure at 0 s blocks until 1 s, the one at 1 s until 3 s,
// and the one at 3 s leaves 4 s. "fresh" appears in no story, so only its address can hold it
// back.
const Case cases[] = {
    // clang-format off
    {"within the pair's allowance", {{5, "alice", "A", 0, Outcome::fails}}, "alice", "A", 0, 0},
    {"past it the first wait is short", {{6, "alice", "A", 0, Outcome::fails}}, "alice", "A", 0, 1},
    {"each further failure doubles it",
     {{6, "alice", "A", 0, Outcome::fails}, {1, "alice", "A", 1, Outcome::fails},
      {1, "alice", "A", 3, Outcome::fails}}, "alice", "A", 3, 4},
    {"the wait runs out", {{6, "alice", "A", 0, Outcome::fails}}, "alice", "A", 1, 0},
    {"guesses from elsewhere do not hold the owner back",
     {{6, "alice", "A", 0, Outcome::fails}}, "alice", "B", 0, 0},
    {"nor other accounts at the guessing address",
     {{6, "alice", "A", 0, Outcome::fails}}, "bob", "A", 0, 0},
    {"attempts under way count at once", {{6, "alice", "A", 0, Outcome::under_way}}, "alice", "A", 0, 1},
    {"an attempt dropped unchecked counts as nothing",
     {{10, "alice", "A", 0, Outcome::abandoned}}, "alice", "A", 0, 0},
    {"a success clears its pair",
     {{6, "alice", "A", 0, Outcome::fails}, {1, "alice", "A", 1, Outcome::succeeds},
      {5, "alice", "A", 1, Outcome::fails}}, "alice", "A", 1, 0},
    {"an address may try many accounts within its allowance",
     {{20, "*", "A", 0, Outcome::fails}}, "fresh", "A", 0, 0},
    {"past it the address waits", {{21, "*", "A", 0, Outcome::fails}}, "fresh", "A", 0, 1},
    {"other addresses do not", {{21, "*", "A", 0, Outcome::fails}}, "fresh", "B", 0, 0},
    {"under way counts for the address too", {{21, "*", "A", 0, Outcome::under_way}}, "fresh", "A", 0, 1},
    {"a success on one's own account does not clear the address",
     {{1, "mallory", "A", 0, Outcome::succeeds}, {21, "*", "A", 0, Outcome::fails},
      {1, "mallory", "A", 0, Outcome::succeeds}}, "fresh", "A", 0, 1},
    {"someone who signed in from the address before is spared its wait",
     {{1, "alice", "A", 0, Outcome::succeeds}, {21, "*", "A", 0, Outcome::fails}},
     "alice", "A", 0, 0},
    {"but not the wait of their own pair",
     {{1, "alice", "A", 0, Outcome::succeeds}, {6, "alice", "A", 0, Outcome::fails}},
     "alice", "A", 0, 1},
    {"waiting out the cap keeps the count",
     {{6, "alice", "A", 0, Outcome::fails}, {1, "alice", "A", 900, Outcome::fails}},
     "alice", "A", 900, 2},
    {"an hour of quiet forgets the pair",
     {{6, "alice", "A", 0, Outcome::fails}, {5, "alice", "A", 3600, Outcome::fails}},
     "alice", "A", 3600, 0},
    {"an hour of quiet forgets the address",
     {{21, "*", "A", 0, Outcome::fails}, {20, "*", "A", 3600, Outcome::fails}},
     "fresh", "A", 3600, 0},
    // clang-format on
};

TEST(LoginThrottle, Rules) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginThrottle throttle;
        // Keeps unfinished attempts alive until the final question, since destroying one would
        // take its count back. Declared after the throttle, so it is destroyed first.
        std::list<LoginThrottle::Attempt> under_way;
        int fresh = 0;
        for (const auto& step : c.story) {
            for (int i = 0; i < step.count; ++i) {
                // The counter runs on across a case's steps: in the last case user0 to user20 fail
                // at 0 s and user21 to user40 at 3600 s. No generated name repeats, so only the
                // address goes past its allowance.
                const std::string account = std::string(step.account) == "*"
                                                ? "user" + std::to_string(fresh++)
                                                : step.account;
                auto admission = throttle.admit(account, step.address, at(step.at));
                // Each step must be admitted, so a story has to wait out the delays it earns. A
                // refusal here ends the whole test, and the remaining cases do not run.
                ASSERT_TRUE(admission) << "step for " << account << " refused for "
                                       << admission.retry_after.count() << " s";
                auto& attempt = *admission.attempt;
                switch (step.outcome) {
                    case Outcome::fails:
                        attempt.failed(at(step.at));
                        break;
                    case Outcome::succeeds:
                        attempt.succeeded(at(step.at));
                        break;
                    case Outcome::under_way:
                        under_way.push_back(std::move(attempt));
                        break;
                    case Outcome::abandoned:
                        // Reports nothing: the attempt is destroyed along with admission when this
                        // pass ends, and that must leave no count behind.
                        break;
                }
            }
        }
        const auto next = throttle.admit(c.account, c.address, at(c.at));
        EXPECT_EQ(next.retry_after, seconds(c.expected_wait));
        EXPECT_EQ(static_cast<bool>(next), c.expected_wait == 0);
    }
}

// Each pass ends in one failure, after waiting out a refusal if there was one. The first 6 of the
// 20 passes are admitted at once; the other 14 each record a wait: ten values from 1 to 512 s,
// then 900 four times, because 1024 would exceed the cap. The clock moves by exactly retry_after,
// so a wait must be over at the very second it names.
TEST(LoginThrottle, WaitsGrowToTheCapAndNoFurther) {
    LoginThrottle throttle;
    auto now = t0;
    std::vector<int> waits;
    for (int i = 0; i < 20; ++i) {
        auto admission = throttle.admit("alice", "A", now);
        if (!admission) {
            waits.push_back(static_cast<int>(admission.retry_after.count()));
            now += admission.retry_after;
            admission = throttle.admit("alice", "A", now);
        }
        ASSERT_TRUE(admission);
        admission.attempt->failed(now);
    }
    EXPECT_EQ(waits, (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 900, 900, 900, 900}));
}

}  // namespace

namespace {

// An attempt may outlast its throttle (a password check still running when the routes go at
// shutdown); its outcome then ends the counts it held last.
TEST(LoginThrottle, AnAttemptMayOutliveItsThrottle) {
    std::optional<LoginThrottle::Attempt> failing;
    std::optional<LoginThrottle::Attempt> succeeding;
    std::optional<LoginThrottle::Attempt> dropped;
    {
        LoginThrottle throttle;
        failing = std::move(throttle.admit("user a", "10.0.0.1").attempt);
        succeeding = std::move(throttle.admit("user b", "10.0.0.2").attempt);
        dropped = std::move(throttle.admit("user c", "10.0.0.3").attempt);
        ASSERT_TRUE(failing && succeeding && dropped);
    }
    // No result is compared: the test passes if all three endings work once the throttle is
    // destroyed. Here failed() comes last; the second round ends with succeeded() instead.
    dropped.reset();
    succeeding->succeeded();
    failing->failed();

    // The same with the success last.
    {
        LoginThrottle throttle;
        succeeding = std::move(throttle.admit("user d", "10.0.0.4").attempt);
        ASSERT_TRUE(succeeding);
    }
    succeeding->succeeded();
}

}  // namespace

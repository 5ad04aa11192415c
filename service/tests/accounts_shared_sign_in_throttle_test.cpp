// The sign-in throttle two nodes share through Redis: what one node counted holds the guesser
// back on the other, and while Redis is away each node still counts on its own.

#include <gtest/gtest.h>
#include <sodium.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "accounts/login_throttle.hpp"
#include "accounts/shared_sign_in_throttle.hpp"
#include "backplane/redis_connection.hpp"
#include "support/private_redis.hpp"
#include "support/redis_connections.hpp"
#include "support/run_until.hpp"

using namespace murmika;
using accounts::SignInThrottle;

namespace {

class SharedSignIn : public test_support::TwoRedisNodes {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        TwoRedisNodes::SetUp();
        if (IsSkipped()) return;
        node_a = accounts::make_shared_sign_in_throttle(*redis_a, io);
        node_b = accounts::make_shared_sign_in_throttle(*redis_b, io);
    }

    SignInThrottle::Admission admit(SignInThrottle& node, const std::string& account,
                                    const std::string& address) {
        std::optional<SignInThrottle::Admission> answer;
        node.admit(account, address,
                   [&](SignInThrottle::Admission admission) { answer = std::move(admission); });
        EXPECT_TRUE(run_until([&] { return answer.has_value(); }));
        return answer ? std::move(*answer) : SignInThrottle::Admission{};
    }

    // Lets what the attempts reported (some of it posted to the loop first) reach Redis before
    // the next question: each connection answers in order.
    void settle() {
        io.restart();
        io.poll();
        int answered = 0;
        for (auto* redis : {redis_a.get(), redis_b.get()}) {
            redis->command({"PING"}, [&](const backplane::RedisResult&) { ++answered; });
        }
        run_until([&] { return answered == 2; });
    }

    void fail(SignInThrottle& node, const std::string& account, const std::string& address) {
        auto admission = admit(node, account, address);
        ASSERT_TRUE(admission.attempt) << "refused after " << admission.retry_after.count() << " s";
        admission.attempt->failed();
        settle();
    }

    std::unique_ptr<SignInThrottle> node_a;
    std::unique_ptr<SignInThrottle> node_b;
};

TEST_F(SharedSignIn, FailuresOnOneNodeHoldTheGuesserBackOnTheOther) {
    const auto allowance = accounts::LoginThrottle::kPairPolicy.free_attempts;
    // Guesses alternate between the nodes, as a balancer spreads them.
    for (int i = 0; i <= allowance; ++i) fail(i % 2 ? *node_a : *node_b, "user 1", "203.0.113.7");
    for (auto* node : {node_a.get(), node_b.get()}) {
        const auto refused = admit(*node, "user 1", "203.0.113.7");
        EXPECT_FALSE(refused.attempt);
        EXPECT_EQ(refused.retry_after, std::chrono::seconds(1)) << "the first wait, not the cap";
    }
    // Another client, and another account from the same client, are not held back.
    EXPECT_TRUE(admit(*node_b, "user 1", "198.51.100.4").attempt);
    EXPECT_TRUE(admit(*node_b, "user 2", "203.0.113.7").attempt);
}

TEST_F(SharedSignIn, AttemptsUnderWayCountOnEveryNode) {
    std::vector<std::unique_ptr<SignInThrottle::Attempt>> under_way;
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        auto admission = admit(i % 2 ? *node_a : *node_b, "user 3", "203.0.113.9");
        if (admission.attempt) {
            under_way.push_back(std::move(admission.attempt));
        } else {
            ++refused;
        }
    }
    // The allowance and the one attempt that earns the first wait, across both nodes together.
    EXPECT_EQ(under_way.size(), accounts::LoginThrottle::kPairPolicy.free_attempts + 1u);
    EXPECT_EQ(refused, 20 - static_cast<int>(under_way.size()));
    // Dropped without an outcome (the check never ran): they count as nothing.
    under_way.clear();
    settle();
    EXPECT_TRUE(admit(*node_a, "user 3", "203.0.113.9").attempt);
}

TEST_F(SharedSignIn, ASuccessClearsThePairAndSparesItTheAddressWait) {
    const auto address_allowance = accounts::LoginThrottle::kAddressPolicy.free_attempts;
    auto owner = admit(*node_a, "user owner", "203.0.113.5");
    ASSERT_TRUE(owner.attempt);
    owner.attempt->succeeded();
    settle();
    // Someone at the same address guesses many accounts until the address is held back.
    for (int i = 0; i <= address_allowance; ++i) {
        fail(*node_b, "name guess" + std::to_string(i), "203.0.113.5");
    }
    EXPECT_FALSE(admit(*node_a, "name someone else", "203.0.113.5").attempt);
    EXPECT_TRUE(admit(*node_b, "user owner", "203.0.113.5").attempt) << "a known pair gets in";
}

TEST_F(SharedSignIn, WithoutRedisEachNodeStillCountsOnItsOwn) {
    server->kill();
    ASSERT_TRUE(run_until([&] { return !redis_a->ready(); }));
    const auto allowance = accounts::LoginThrottle::kPairPolicy.free_attempts;
    for (int i = 0; i <= allowance; ++i) {
        auto admission = admit(*node_a, "user 4", "203.0.113.4");
        ASSERT_TRUE(admission.attempt);
        admission.attempt->failed();
    }
    EXPECT_FALSE(admit(*node_a, "user 4", "203.0.113.4").attempt);
}

}  // namespace

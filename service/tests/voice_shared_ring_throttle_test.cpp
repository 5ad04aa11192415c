// Rings counted in Redis by every node: a caller whose rings the balancer spreads over two nodes
// gets one allowance, and while Redis is away each node still counts what it saw.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "backplane/redis_connection.hpp"
#include "support/private_redis.hpp"
#include "support/redis_connections.hpp"
#include "support/run_until.hpp"
#include "voice/ring_throttle.hpp"

using namespace murmika;

namespace {

// Two ring throttles, one on each of the base class's Redis connections, stand for two service
// nodes that share a single count.
class SharedRings : public test_support::TwoRedisNodes {
  protected:
    void SetUp() override {
        TwoRedisNodes::SetUp();
        // A skip in the base's SetUp returns from that function alone, so this one has to check
        // for it before using the connections.
        if (IsSkipped()) return;
        node_a = voice::make_shared_ring_throttle(*redis_a, limits);
        node_b = voice::make_shared_ring_throttle(*redis_b, limits);
    }

    std::optional<std::chrono::seconds> wait(voice::RingThrottle& node, const char* caller) {
        // An empty wait is a valid answer meaning "ring now", so a separate flag tells it apart
        // from no answer yet.
        bool answered = false;
        std::optional<std::chrono::seconds> wait;
        node.wait_before_ring(caller, "conversation-1", [&](auto w) {
            wait = w;
            answered = true;
        });
        EXPECT_TRUE(run_until([&] { return answered; }));
        return wait;
    }

    // Asks first, then records the ring with rang(). The assertion holds while the caller still
    // has allowance left.
    void ring(voice::RingThrottle& node, const char* caller) {
        ASSERT_FALSE(wait(node, caller));
        node.rang(caller, "conversation-1");
    }

    // Three rings in 60 seconds: the tests make three and expect the fourth to be refused.
    const voice::RingLimits limits{3, std::chrono::seconds(60)};
    std::unique_ptr<voice::RingThrottle> node_a;
    std::unique_ptr<voice::RingThrottle> node_b;
};

TEST_F(SharedRings, RingsThroughEitherNodeCountTogether) {
    ring(*node_a, "caller-1");
    ring(*node_b, "caller-1");
    ring(*node_a, "caller-1");
    // Node a recorded two rings and node b one, so neither reached the limit of three alone. A
    // refusal from both needs the shared count. The rings were just made, so nearly the full 60
    // seconds remain; 59 leaves a second for the test itself.
    for (auto* node : {node_a.get(), node_b.get()}) {
        const auto refused = wait(*node, "caller-1");
        ASSERT_TRUE(refused);
        EXPECT_GE(*refused, std::chrono::seconds(59));
        EXPECT_LE(*refused, std::chrono::seconds(60));
    }
    EXPECT_FALSE(wait(*node_b, "caller-2")) << "another caller rings freely";
}

TEST_F(SharedRings, WithoutRedisANodeCountsWhatItSaw) {
    ring(*node_a, "caller-3");
    ring(*node_a, "caller-3");
    ring(*node_a, "caller-3");
    server->kill();
    // Waits until the connection has noticed the loss, so the refusal below has to come from what
    // node a counted itself.
    ASSERT_TRUE(run_until([&] { return !redis_a->ready(); }));
    EXPECT_TRUE(wait(*node_a, "caller-3"));
}

}  // namespace

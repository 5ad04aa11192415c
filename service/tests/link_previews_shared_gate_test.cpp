// A user's link previews in flight counted across nodes: places taken on one node count on the
// other, and a place given back (from a fetch thread) is free again everywhere.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <thread>

#include "backplane/redis_connection.hpp"
#include "link_previews/shared_preview_gate.hpp"
#include "support/private_redis.hpp"
#include "support/redis_connections.hpp"
#include "support/run_until.hpp"

using namespace murmika;
using link_previews::SharedPreviewGate;

namespace {

class SharedPreviewGateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why_not;
        server = test_support::PrivateRedis::start(why_not);
        if (!server) GTEST_SKIP() << "no private Redis server: " << why_not;
        redis = test_support::connect_nodes(io, *server, 2);
        node_a = std::make_shared<SharedPreviewGate>(*redis[0], io, 3);
        node_b = std::make_shared<SharedPreviewGate>(*redis[1], io, 3);
    }

    bool take(SharedPreviewGate& gate, const std::string& user) {
        std::optional<bool> admitted;
        gate.take(user, [&](bool ok) { admitted = ok; });
        EXPECT_TRUE(test_support::run_until(io, [&] { return admitted.has_value(); }));
        return admitted.value_or(false);
    }

    boost::asio::io_context io{1};
    std::unique_ptr<test_support::PrivateRedis> server;
    std::vector<std::unique_ptr<backplane::RedisConnection>> redis;
    std::shared_ptr<SharedPreviewGate> node_a;
    std::shared_ptr<SharedPreviewGate> node_b;
};

TEST_F(SharedPreviewGateTest, PlacesTakenOnOneNodeCountOnTheOther) {
    EXPECT_TRUE(take(*node_a, "user-1"));
    EXPECT_TRUE(take(*node_a, "user-1"));
    EXPECT_TRUE(take(*node_b, "user-1"));
    EXPECT_FALSE(take(*node_b, "user-1"));
    EXPECT_FALSE(take(*node_a, "user-1"));
    EXPECT_TRUE(take(*node_b, "user-2")) << "another user has places of their own";

    // Given back where the page was fetched, on a thread of its own.
    std::thread([gate = node_a] { gate->give_back("user-1"); }).join();
    io.restart();
    io.poll();
    bool through = false;  // node A's commands are answered in order
    redis[0]->command({"PING"}, [&](const backplane::RedisResult&) { through = true; });
    ASSERT_TRUE(test_support::run_until(io, [&] { return through; }));
    EXPECT_TRUE(take(*node_b, "user-1"));
    EXPECT_FALSE(take(*node_b, "user-1"));
}

TEST_F(SharedPreviewGateTest, WithoutRedisEachNodesOwnLimitIsAllThereIs) {
    server->kill();
    ASSERT_TRUE(test_support::run_until(io, [&] { return !redis[0]->ready(); }));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(take(*node_a, "user-3"));
}

}  // namespace

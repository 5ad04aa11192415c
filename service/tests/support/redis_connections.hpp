#pragma once

// Command connections to a test's private Redis, one per pretend node, connected before use;
// and a fixture of two such nodes (skipped where no Redis server can run).

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backplane/redis_connection.hpp"
#include "backplane/redis_url.hpp"
#include "private_redis.hpp"
#include "run_until.hpp"

namespace murmika::test_support {

inline std::vector<std::unique_ptr<backplane::RedisConnection>> connect_nodes(
    boost::asio::io_context& io, const PrivateRedis& server, std::size_t count) {
    std::vector<std::unique_ptr<backplane::RedisConnection>> nodes;
    for (std::size_t i = 0; i < count; ++i) {
        nodes.push_back(std::make_unique<backplane::RedisConnection>(
            io, *backplane::parse_redis_url(server.url()).endpoint));
        nodes.back()->start();
    }
    EXPECT_TRUE(run_until(io, [&] {
        for (const auto& node : nodes)
            if (!node->ready()) return false;
        return true;
    }));
    return nodes;
}

class TwoRedisNodes : public ::testing::Test {
  protected:
    // Subclasses call this first and return when the test was skipped.
    void SetUp() override {
        std::string why_not;
        server = PrivateRedis::start(why_not);
        if (!server) GTEST_SKIP() << "no private Redis server: " << why_not;
        auto nodes = connect_nodes(io, *server, 2);
        redis_a = std::move(nodes[0]);
        redis_b = std::move(nodes[1]);
    }

    bool run_until(const std::function<bool()>& done) { return test_support::run_until(io, done); }

    boost::asio::io_context io{1};
    std::unique_ptr<PrivateRedis> server;
    std::unique_ptr<backplane::RedisConnection> redis_a;
    std::unique_ptr<backplane::RedisConnection> redis_b;
};

}  // namespace murmika::test_support

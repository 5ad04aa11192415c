#pragma once

// Command connections to a test's private Redis, one per pretend node, connected before use.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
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

}  // namespace murmika::test_support

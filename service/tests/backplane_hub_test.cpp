#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backplane/redis_backplane.hpp"
#include "backplane/redis_url.hpp"
#include "hub/groups.hpp"
#include "hub/hub.hpp"
#include "hub/protocol.hpp"
#include "support/hub_clients.hpp"
#include "support/private_redis.hpp"
#include "support/run_until.hpp"

using namespace murmika;
using backplane::RedisBackplane;
using test_support::Client;
using test_support::connect;
using test_support::run_until;

namespace {

// Two service nodes in one process: each its own hub with its own relay, one Redis between.
class BackplaneHub : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why_not;
        server = test_support::PrivateRedis::start(why_not);
        if (!server) GTEST_SKIP() << "no private Redis server: " << why_not;
        const auto endpoint = *backplane::parse_redis_url(server->url()).endpoint;
        relay_a = std::make_unique<RedisBackplane>(io, endpoint, a);
        relay_b = std::make_unique<RedisBackplane>(io, endpoint, b);
        relay_a->start();
        relay_b->start();
        ASSERT_TRUE(run_until(io, [&] { return relay_a->ready() && relay_b->ready(); }));
    }

    // Until both nodes' subscriptions to `group` are confirmed, a publish may pass them by.
    void settle(const std::string& group, int nodes = 2) {
        ASSERT_TRUE(run_until(io, [&] { return subscribers(group) == nodes; }));
    }
    long long subscribers(const std::string& group) {
        long long count = -1;
        bool done = false;
        relay_a->redis().command({"PUBSUB", "NUMSUB", RedisBackplane::group_channel(group)},
                                 [&](const backplane::RedisResult& r) {
                                     if (r.ok()) count = r.reply().elements.at(1).integer;
                                     done = true;
                                 });
        run_until(io, [&] { return done; });
        return count;
    }

    static std::vector<std::string> events(const Client& client, const std::string& target) {
        std::vector<std::string> out;
        for (const auto& message : client.link->messages()) {
            if (message.value("target", "") == target)
                out.push_back(message["arguments"][0]["n"].dump());
        }
        return out;
    }

    boost::asio::io_context io{1};
    std::unique_ptr<test_support::PrivateRedis> server;
    hub::Hub a;
    hub::Hub b;
    std::unique_ptr<RedisBackplane> relay_a;
    std::unique_ptr<RedisBackplane> relay_b;
};

TEST_F(BackplaneHub, EveryNodeWritesAGroupsFramesInTheOrderRedisHandsThemOut) {
    const auto group = hub::groups::channel("c1");
    auto on_a = connect(a, "conn-a", "alice");
    auto on_b = connect(b, "conn-b", "bob");
    a.join(on_a.id, group);
    b.join(on_b.id, group);
    settle(group);

    // Both nodes publish at once; the sender writes nothing before Redis hands the frame back.
    constexpr int kEach = 200;
    for (int i = 0; i < kEach; ++i) {
        a.publish(group, "Posted", {{"n", "a" + std::to_string(i)}});
        b.publish(group, "Posted", {{"n", "b" + std::to_string(i)}});
    }
    EXPECT_TRUE(events(on_a, "Posted").empty());
    ASSERT_TRUE(run_until(io, [&] {
        return events(on_a, "Posted").size() == 2 * kEach &&
               events(on_b, "Posted").size() == 2 * kEach;
    }));
    const auto seen_on_a = events(on_a, "Posted");
    EXPECT_EQ(seen_on_a, events(on_b, "Posted"));
    // Each node's own publishes keep their order, once each.
    std::vector<std::string> from_a;
    for (const auto& n : seen_on_a) {
        if (n[1] == 'a') from_a.push_back(n);
    }
    ASSERT_EQ(from_a.size(), std::size_t(kEach));
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(from_a[i], "\"a" + std::to_string(i) + "\"");

    // The last member leaving unsubscribes the node.
    b.leave(on_b.id, group);
    settle(group, 1);
}

TEST_F(BackplaneHub, KicksAndClosesReachTheUsersConnectionsOnOtherNodes) {
    const auto server_group = hub::groups::server("s1");
    auto moderator = connect(a, "conn-mod", "mod");
    auto kicked = connect(b, "conn-kicked", "kicked");
    auto stays = connect(b, "conn-stays", "stays");
    a.join(moderator.id, server_group);
    b.join(kicked.id, server_group);
    b.join(stays.id, server_group);
    settle(server_group);
    settle(hub::groups::user("kicked"), 1);

    // As a kick does: tell the user, take them out everywhere, then tell the server.
    a.publish(hub::groups::user("kicked"), "ServerRemoved", {{"n", 1}});
    a.remove_user_from_group("kicked", server_group);
    a.publish(server_group, "ServerMembersChanged", {{"n", 2}});
    ASSERT_TRUE(run_until(io, [&] {
        return !events(stays, "ServerMembersChanged").empty() &&
               !events(moderator, "ServerMembersChanged").empty();
    }));
    EXPECT_EQ(events(kicked, "ServerRemoved").size(), 1u);
    EXPECT_TRUE(events(kicked, "ServerMembersChanged").empty());
    EXPECT_FALSE(b.in_group(kicked.id, server_group));
    EXPECT_TRUE(b.in_group(stays.id, server_group));

    a.close_user("kicked", "Signed out everywhere.");
    ASSERT_TRUE(run_until(io, [&] { return kicked.link->closed; }));
    EXPECT_FALSE(stays.link->closed);
}

TEST_F(BackplaneHub, LosingRedisClosesConnectionsForReconnectAndComesBack) {
    auto on_b = connect(b, "conn-b", "bob");
    settle(hub::groups::user("bob"), 1);
    server->kill();
    ASSERT_TRUE(run_until(io, [&] { return on_b.link->closed; }));
    EXPECT_FALSE(relay_b->ready());
    const auto messages = on_b.link->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().value("type", 0), 7);  // close
    EXPECT_EQ(messages.back().value("allowReconnect", false), true);
    b.detach(on_b.id);

    std::string why_not;
    ASSERT_TRUE(server->restart(why_not)) << why_not;
    ASSERT_TRUE(run_until(io, [&] { return relay_a->ready() && relay_b->ready(); }));
    auto again = connect(b, "conn-b2", "bob");
    settle(hub::groups::user("bob"), 1);
    a.publish(hub::groups::user("bob"), "Hello", {{"n", 1}});
    ASSERT_TRUE(run_until(io, [&] { return !events(again, "Hello").empty(); }));
}

TEST_F(BackplaneHub, ANegotiationOnOneNodeConnectsOnAnotherOnce) {
    a.set_negotiate_key(std::string(32, 'k'));
    b.set_negotiate_key(std::string(32, 'k'));
    const auto claim = [&](hub::Hub& on, const std::string& token) {
        std::optional<hub::Hub::ClaimAnswer> answer;
        on.claim(token, "alice", [&](hub::Hub::ClaimAnswer given) { answer = given; });
        run_until(io, [&] { return answer.has_value(); });
        return answer.value_or(hub::Hub::ClaimAnswer{});
    };
    const auto negotiation = a.negotiate("alice");
    EXPECT_EQ(claim(b, negotiation.connection_token).connection_id, negotiation.connection_id);
    EXPECT_FALSE(claim(a, negotiation.connection_token).connection_id);
    EXPECT_FALSE(claim(b, negotiation.connection_token).connection_id);

    // Without Redis nobody can tell whether it was used: refused for now, not for good.
    server->kill();
    ASSERT_TRUE(run_until(io, [&] { return !relay_a->ready(); }));
    const auto later = claim(a, a.negotiate("alice").connection_token);
    EXPECT_FALSE(later.connection_id);
    EXPECT_TRUE(later.unavailable);
}

}  // namespace

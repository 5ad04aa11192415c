// Presence kept by several nodes in Redis: a connection on one node shows the user online to the
// others, a node that dies has its users worked out again, and a starting node marks nobody
// offline unless it is alone.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backplane/redis_connection.hpp"
#include "support/private_redis.hpp"
#include "support/redis_connections.hpp"
#include "support/run_until.hpp"
#include "users/shared_presence.hpp"

using namespace murmika;
using users::SharedPresence;

namespace {

// Short spans keep these tests quick. beats() works out its pause from beat_every here, so
// changing that value also changes how long the tests wait.
constexpr SharedPresence::Timing kQuick{std::chrono::milliseconds(100),
                                        std::chrono::milliseconds(600)};

// One simulated service node. presence is built on *redis, so it is declared after it: members are
// destroyed in reverse order, and the connection outlives the object that uses it.
struct Node {
    std::unique_ptr<backplane::RedisConnection> redis;
    std::unique_ptr<SharedPresence> presence;
    // Users handed to the recheck handler. Being a set, it shows who was handed over but not how
    // many times.
    std::set<std::string> rechecked;
    // Counts calls of the second handler, so a test can tell one call from several.
    int alone = 0;
};

class SharedPresenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why_not;
        // start() gives null and a reason when no server can be had. The test is then skipped, not
        // failed, and its body does not run.
        server = test_support::PrivateRedis::start(why_not);
        if (!server) GTEST_SKIP() << "no private Redis server: " << why_not;
    }

    bool run_until(const std::function<bool()>& done) { return test_support::run_until(io, done); }

    std::unique_ptr<Node> start(const std::string& id) {
        auto node = std::make_unique<Node>();
        node->redis = std::move(test_support::connect_nodes(io, *server, 1).front());
        // The handlers capture the plain pointer because the local unique_ptr is gone once it is
        // returned. The Node itself stays at the same heap address, so the pointer holds for as
        // long as the node lives.
        auto* raw = node.get();
        node->presence = std::make_unique<SharedPresence>(
            io, *node->redis, id,
            SharedPresence::Handlers{[raw](const std::vector<std::string>& users) {
                                         raw->rechecked.insert(users.begin(), users.end());
                                     },
                                     [raw] { ++raw->alone; }},
            kQuick);
        node->presence->start();
        return node;
    }

    // Waits for the callback, so the next step of a test starts with the change already
    // acknowledged. ASSERT_TRUE returns from this helper, not from the test that called it.
    void open(Node& node, const std::string& user) {
        bool done = false;
        node.presence->opened_here(user, [&] { done = true; });
        ASSERT_TRUE(run_until([&] { return done; }));
    }
    void close(Node& node, const std::string& user) {
        bool done = false;
        node.presence->closed_here(user, [&] { done = true; });
        ASSERT_TRUE(run_until([&] { return done; }));
    }
    bool online(Node& node, const std::string& user) {
        // Empty until the answer comes, which keeps "not answered yet" apart from "offline". After
        // a timeout the helper returns false, but the failed expectation is already recorded.
        std::optional<bool> answer;
        node.presence->online_anywhere(user, [&](bool online) { answer = online; });
        EXPECT_TRUE(run_until([&] { return answer.has_value(); }));
        return answer.value_or(false);
    }
    // Lets a few beats go by.
    void beats(int count = 3) {
        // The loop keeps running while time passes, so the nodes' timers can fire; a plain sleep
        // would stall them. The condition is the clock itself, so the result of run_until is not
        // needed.
        const auto until = std::chrono::steady_clock::now() + kQuick.beat_every * count;
        run_until([&] { return std::chrono::steady_clock::now() >= until; });
    }

    // The nodes are locals of the test bodies, so they are destroyed before the loop and the
    // server they work with.
    boost::asio::io_context io{1};
    std::unique_ptr<test_support::PrivateRedis> server;
};

TEST_F(SharedPresenceTest, AConnectionOnOneNodeShowsOnEveryNode) {
    auto a = start("a");
    auto b = start("b");
    beats();
    EXPECT_FALSE(online(*b, "ada"));
    open(*a, "ada");
    EXPECT_TRUE(online(*b, "ada"));
    // ada is now connected on both nodes. Closing the connection on a must not hide the one on b;
    // she goes offline with the last close.
    open(*b, "ada");
    close(*a, "ada");
    EXPECT_TRUE(online(*a, "ada")) << "still connected on b";
    close(*b, "ada");
    EXPECT_FALSE(online(*a, "ada"));
}

TEST_F(SharedPresenceTest, ADeadNodesUsersAreWorkedOutAgainByOneSurvivor) {
    auto a = start("a");
    auto b = start("b");
    auto c = start("c");
    beats();
    open(*a, "ada");
    open(*a, "bo");
    EXPECT_TRUE(online(*b, "ada"));
    a.reset();  // stops beating, as a killed node does
    ASSERT_TRUE(run_until([&] { return !b->rechecked.empty() || !c->rechecked.empty(); }));
    // The wait above ends at the first handover. These further beats give the other survivor time
    // to take the users too, so finding its set empty means something.
    beats();
    // Exactly one survivor took the dead node's users.
    const auto& taker = b->rechecked.empty() ? c : b;
    const auto& other = b->rechecked.empty() ? b : c;
    EXPECT_EQ(taker->rechecked, (std::set<std::string>{"ada", "bo"}));
    EXPECT_TRUE(other->rechecked.empty());
    EXPECT_FALSE(online(*b, "ada"));
}

TEST_F(SharedPresenceTest, StartingMarksNobodyOfflineUnlessAlone) {
    auto a = start("a");
    // Waits until a has found itself alone before ada connects and b starts, so b meets a node
    // that is already beating.
    ASSERT_TRUE(run_until([&] { return a->alone == 1; }));
    open(*a, "ada");
    auto b = start("b");
    beats();
    EXPECT_EQ(b->alone, 0);
    EXPECT_TRUE(b->rechecked.empty());
    EXPECT_TRUE(online(*b, "ada"));
    EXPECT_EQ(a->alone, 1) << "only on the first beat";
}

TEST_F(SharedPresenceTest, ANodeBackUnderTheSameNameRechecksWhoItHadBefore) {
    auto a = start("a");
    auto b = start("b");
    open(*a, "ada");
    beats();
    // start("a") finishes before the assignment destroys the old node. The new object has no
    // connection of ada's, so her old entry has to be rechecked.
    a = start("a");  // a quick restart: the old run never counted as dead
    ASSERT_TRUE(run_until([&] { return a->rechecked.contains("ada"); }));
    EXPECT_FALSE(online(*b, "ada"));
}

TEST_F(SharedPresenceTest, AfterRedisLosesEverythingTheNextBeatRestoresIt) {
    auto a = start("a");
    auto b = start("b");
    open(*a, "ada");
    bool flushed = false;
    a->redis->command({"FLUSHALL"}, [&](const backplane::RedisResult&) { flushed = true; });
    ASSERT_TRUE(run_until([&] { return flushed; }));
    EXPECT_FALSE(online(*b, "ada"));
    beats();
    // No connection was opened again after the flush. a still holds ada's, and its beat alone has
    // to put her back.
    EXPECT_TRUE(online(*b, "ada"));
}

}  // namespace

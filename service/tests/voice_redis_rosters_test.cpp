// The shared rosters and the upkeep lease against a Redis of the test's own: two stores on two
// connections stand for two service nodes, and their answers to racing changes are checked to
// decide each change once, with both nodes' copies ending alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backplane/redis_connection.hpp"
#include "backplane/redis_subscriber.hpp"
#include "backplane/redis_url.hpp"
#include "support/private_redis.hpp"
#include "support/run_until.hpp"
#include "voice/redis_leader_lease.hpp"
#include "voice/redis_roster_store.hpp"
#include "voice/roster_sharing.hpp"

namespace {

using namespace murmika;
using namespace std::chrono_literals;
using voice::RedisRosterStore;
using voice::RosterEntry;

using test_support::run_until;

RosterEntry admission(const std::string& user, const std::string& room,
                      std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now()) {
    RosterEntry entry;
    entry.user_id = user;
    entry.display_name = "Name of " + user;
    entry.room_id = room;
    entry.server_id = "server";
    entry.can_publish = true;
    entry.admitted_at = at;
    return entry;
}

// One service node: its command connection and its roster store.
struct Node {
    Node(boost::asio::io_context& io, const backplane::RedisEndpoint& endpoint)
        : redis(io, endpoint), store(redis, "test:voice:") {
        redis.start();
    }
    backplane::RedisConnection redis;
    RedisRosterStore store;
};

std::vector<std::string> users_of(const voice::VoiceRosters& rosters) {
    std::vector<std::string> out;
    for (const auto& e : rosters.all())
        out.push_back(e.user_id + "@" + e.room_id +
                      (e.session_id.empty() ? "" : ":" + e.session_id));
    return out;
}

class VoiceRedisRosters : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why_not;
        redis = test_support::PrivateRedis::start(why_not);
        if (!redis) GTEST_SKIP() << why_not;
        endpoint = *backplane::parse_redis_url(redis->url()).endpoint;
        a = std::make_unique<Node>(io, endpoint);
        b = std::make_unique<Node>(io, endpoint);
        backplane::RedisSubscriber::Handlers handlers;
        handlers.on_message = [this](const std::string&, const std::string& payload) {
            a->store.on_change(payload);
            b->store.on_change(payload);
        };
        handlers.on_subscribed = [this](const std::string&) {
            a->store.resync();
            b->store.resync();
            subscribed = true;
        };
        subscriber = std::make_unique<backplane::RedisSubscriber>(io, endpoint, handlers);
        subscriber->start();
        subscriber->subscribe(a->store.changes_channel());
        ASSERT_TRUE(
            run_until(io, [&] { return subscribed && a->redis.ready() && b->redis.ready(); }));
    }

    // Waits until both copies hold every change made so far, and returns what they show (alike).
    std::vector<std::string> settled() {
        std::optional<std::uint64_t> made;
        a->redis.command({"GET", "test:voice:version"}, [&](const backplane::RedisResult& r) {
            made = r.ok() && !r.reply().is_nil() ? std::stoull(r.reply().text) : 0;
        });
        EXPECT_TRUE(run_until(io, [&] {
            return made && a->store.version() == *made && b->store.version() == *made;
        }));
        EXPECT_EQ(users_of(a->store.view()), users_of(b->store.view()));
        return users_of(a->store.view());
    }

    boost::asio::io_context io;
    std::unique_ptr<test_support::PrivateRedis> redis;
    backplane::RedisEndpoint endpoint;
    std::unique_ptr<Node> a, b;
    std::unique_ptr<backplane::RedisSubscriber> subscriber;
    bool subscribed = false;
};

TEST_F(VoiceRedisRosters, RacingChangesOnTwoNodesAreDecidedOnce) {
    int answers = 0;
    std::vector<std::string> visible, replaced, removed;
    const auto count = [&](std::vector<std::string>& into) {
        return [&](std::optional<RosterEntry> entry) {
            ++answers;
            if (entry) into.push_back(entry->user_id + "@" + entry->room_id);
        };
    };

    // Admitted through A; the media server's webhook for the session reaches both nodes at
    // once (a retry): one of them makes it visible, the other changes nothing.
    a->store.admit(admission("u1", "room1"), count(replaced));
    ASSERT_TRUE(run_until(io, [&] { return answers == 1; }));
    a->store.confirm("room1", "u1", "PA_1", count(visible));
    b->store.confirm("room1", "u1", "PA_1", count(visible));
    ASSERT_TRUE(run_until(io, [&] { return answers == 3; }));
    EXPECT_EQ(visible, std::vector<std::string>{"u1@room1"});
    EXPECT_EQ(settled(), std::vector<std::string>{"u1@room1:PA_1"});

    // The same user joins two rooms through two nodes at once: they end in one room, and the
    // other admission reports the one it replaced.
    a->store.admit(admission("u1", "room2"), count(replaced));
    b->store.admit(admission("u1", "room3"), count(replaced));
    ASSERT_TRUE(run_until(io, [&] { return answers == 5; }));
    const auto rooms = settled();
    ASSERT_EQ(rooms.size(), 1u);
    const auto room = a->store.view().find("u1")->room_id;
    ASSERT_TRUE(room == "room2" || room == "room3") << room;
    // Whichever came first replaced the first room and was replaced by the other.
    std::sort(replaced.begin(), replaced.end());
    EXPECT_EQ(replaced,
              (std::vector<std::string>{"u1@room1", room == "room2" ? "u1@room3" : "u1@room2"}));

    // A reload: the newer session is confirmed before the older one's departure arrives on the
    // other node; the departure of the older session removes nothing.
    a->store.confirm(room, "u1", "PA_old", count(visible));
    ASSERT_TRUE(run_until(io, [&] { return answers == 6; }));
    a->store.admit(admission("u1", room), count(replaced));  // the second client's grant
    ASSERT_TRUE(run_until(io, [&] { return answers == 7; }));
    EXPECT_EQ(settled(), std::vector<std::string>{"u1@" + room + ":PA_old"});
    a->store.confirm(room, "u1", "PA_new", count(visible));
    b->store.depart(room, "u1", "PA_old", count(removed));
    ASSERT_TRUE(run_until(io, [&] { return answers == 9; }));
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(settled(), std::vector<std::string>{"u1@" + room + ":PA_new"});

    // Both nodes hear of the departure of the session that is there: removed once.
    a->store.depart(room, "u1", "PA_new", count(removed));
    b->store.depart(room, "u1", "PA_new", count(removed));
    ASSERT_TRUE(run_until(io, [&] { return answers == 11; }));
    EXPECT_EQ(removed, std::vector<std::string>{"u1@" + room});
    EXPECT_TRUE(settled().empty());
}

TEST_F(VoiceRedisRosters, StaleAdmissionsExpireOnceAndCopiesKeepJoinOrder) {
    const auto now = std::chrono::steady_clock::now();
    int answers = 0;
    const auto counted = [&](std::optional<RosterEntry>) { ++answers; };
    // One after the other, through either node: the join order is the order Redis took them in.
    a->store.admit(admission("old", "room1", now - 30s), counted);
    ASSERT_TRUE(run_until(io, [&] { return answers == 1; }));
    b->store.admit(admission("fresh", "room1", now), counted);
    ASSERT_TRUE(run_until(io, [&] { return answers == 2; }));
    a->store.admit(admission("connected", "room1", now - 30s), counted);
    ASSERT_TRUE(run_until(io, [&] { return answers == 3; }));
    b->store.confirm("room1", "connected", "PA_1", counted);
    ASSERT_TRUE(run_until(io, [&] { return answers == 4; }));
    EXPECT_EQ(settled(),
              (std::vector<std::string>{"old@room1", "fresh@room1", "connected@room1:PA_1"}));

    // Two nodes sweep at once (a lease handover): the stale admission goes, reported once.
    std::vector<std::string> expired;
    int sweeps = 0;
    for (auto* node : {a.get(), b.get()}) {
        node->store.expire_unconfirmed(now, 20s, [&](std::vector<RosterEntry> gone) {
            ++sweeps;
            for (const auto& e : gone) expired.push_back(e.user_id);
        });
    }
    ASSERT_TRUE(run_until(io, [&] { return sweeps == 2; }));
    EXPECT_EQ(expired, std::vector<std::string>{"old"});
    EXPECT_EQ(settled(), (std::vector<std::string>{"fresh@room1", "connected@room1:PA_1"}));

    // A node that starts later reads the same rosters, in the same order.
    Node late(io, endpoint);
    ASSERT_TRUE(run_until(io, [&] { return late.redis.ready(); }));
    late.store.resync();
    ASSERT_TRUE(run_until(io, [&] { return !late.store.view().empty(); }));
    EXPECT_EQ(users_of(late.store.view()), users_of(a->store.view()));
}

TEST_F(VoiceRedisRosters, ACopyThatMissedAChangeReadsEverythingAgain) {
    int answers = 0;
    a->store.admit(admission("u1", "room1"), [&](auto) { ++answers; });
    ASSERT_TRUE(run_until(io, [&] { return answers == 1; }));
    settled();
    // A change this copy never heard of (its subscriber was away) ...
    Node quiet(io, endpoint);
    ASSERT_TRUE(run_until(io, [&] { return quiet.redis.ready(); }));
    subscriber->unsubscribe(a->store.changes_channel());
    ASSERT_TRUE(run_until(io, [&] { return !subscriber->subscribed(a->store.changes_channel()); }));
    quiet.store.admit(admission("u2", "room1"), [&](auto) { ++answers; });
    ASSERT_TRUE(run_until(io, [&] { return answers == 2; }));
    subscribed = false;
    subscriber->subscribe(a->store.changes_channel());
    ASSERT_TRUE(run_until(io, [&] { return subscribed; }));
    // ... and then the next one: the gap in the numbers makes it read the whole state.
    quiet.store.confirm("room1", "u1", "PA_1", [&](auto) { ++answers; });
    ASSERT_TRUE(run_until(io, [&] { return answers == 3; }));
    EXPECT_EQ(settled(), (std::vector<std::string>{"u1@room1:PA_1", "u2@room1"}));
}

TEST(VoiceRedisLease, OneNodeLeadsAndAnotherTakesOverWhenItLapses) {
    std::string why_not;
    auto redis = test_support::PrivateRedis::start(why_not);
    if (!redis) GTEST_SKIP() << why_not;
    boost::asio::io_context io;
    const auto endpoint = *backplane::parse_redis_url(redis->url()).endpoint;
    backplane::RedisConnection first_redis(io, endpoint), second_redis(io, endpoint);
    first_redis.start();
    second_redis.start();
    ASSERT_TRUE(run_until(io, [&] { return first_redis.ready() && second_redis.ready(); }));
    // Long enough that a busy machine renews in time; a lapse is waited for in full.
    constexpr auto kLifetime = 1000ms;
    voice::RedisLeaderLease first(first_redis, "test:lease", "node-1", kLifetime);
    voice::RedisLeaderLease second(second_redis, "test:lease", "node-2", kLifetime);

    std::vector<std::string> acted;
    int takeovers = 0;
    // Asks for the lease and waits for the answer: a PING behind the question on the same
    // connection answers after it.
    const auto ask = [&](voice::RedisLeaderLease& lease, backplane::RedisConnection& redis,
                         const char* name) {
        lease.if_leading([&acted, &takeovers, name](bool taken_over) {
            acted.push_back(name);
            takeovers += taken_over ? 1 : 0;
        });
        bool answered = false;
        redis.command({"PING"}, [&](const backplane::RedisResult&) { answered = true; });
        ASSERT_TRUE(run_until(io, [&] { return answered; }));
    };
    const auto pause = [&](std::chrono::milliseconds how_long) {
        run_until(
            io, [] { return false; }, how_long);
    };

    // Renewed on every round, the first node keeps it; the second never acts meanwhile.
    for (int i = 0; i < 4; ++i) {
        ask(first, first_redis, "node-1");
        ask(second, second_redis, "node-2");
        pause(kLifetime / 5);
    }
    EXPECT_EQ(acted, std::vector<std::string>(4, "node-1"));
    EXPECT_EQ(takeovers, 1);  // the first round only
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.held());

    // The first stops (a crash: no renewal); once the lease lapses the second takes it, and the
    // first, asking again late, is refused and does not act.
    acted.clear();
    pause(kLifetime + 200ms);
    ask(second, second_redis, "node-2");
    ask(first, first_redis, "node-1");
    EXPECT_EQ(acted, std::vector<std::string>{"node-2"});
    EXPECT_EQ(takeovers, 2);
    EXPECT_FALSE(first.held());

    // A clean stop hands it over at once.
    acted.clear();
    second.release();
    bool released = false;
    second_redis.command({"PING"}, [&](const backplane::RedisResult&) { released = true; });
    ASSERT_TRUE(run_until(io, [&] { return released; }));
    ask(first, first_redis, "node-1");
    EXPECT_EQ(acted, std::vector<std::string>{"node-1"});
}

}  // namespace

namespace {

using murmika::test_support::run_until;

TEST(VoiceRosterSharing, AUserBackOnOneNodeReachesTheOthersOnly) {
    std::string why_not;
    auto redis = murmika::test_support::PrivateRedis::start(why_not);
    if (!redis) GTEST_SKIP() << why_not;
    boost::asio::io_context io;
    const auto endpoint = *murmika::backplane::parse_redis_url(redis->url()).endpoint;
    murmika::voice::RosterSharing first(io, endpoint, "node-1"), second(io, endpoint, "node-2");
    std::vector<std::string> heard_by_first, heard_by_second;
    first.on_user_back = [&](const std::string& user) { heard_by_first.push_back(user); };
    second.on_user_back = [&](const std::string& user) { heard_by_second.push_back(user); };
    auto first_store = first.make_store();
    auto second_store = second.make_store();
    first.start();
    second.start();
    ASSERT_TRUE(run_until(io, [&] { return first.ready() && second.ready(); }));
    // A change through one reaches the other's copy.
    first_store->admit(admission("u0", "room1"), [](auto) {});
    ASSERT_TRUE(run_until(io, [&] { return second_store->view().find("u0") != nullptr; }));

    first.user_back("u1");
    ASSERT_TRUE(run_until(io, [&] { return !heard_by_second.empty(); }));
    run_until(
        io, [] { return false; }, 100ms);
    EXPECT_EQ(heard_by_second, std::vector<std::string>{"u1"});
    EXPECT_TRUE(heard_by_first.empty());
}

}  // namespace

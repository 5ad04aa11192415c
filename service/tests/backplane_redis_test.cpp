#include <gtest/gtest.h>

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

using namespace murmika;
using backplane::parse_redis_url;
using backplane::RedisConnection;
using backplane::RedisEndpoint;
using backplane::RedisError;
using backplane::RedisReply;
using backplane::RedisResult;
using backplane::RedisSubscriber;
using test_support::run_until;

namespace {

TEST(BackplaneRedisUrl, ReadsHostPortDatabaseAndCredentials) {
    struct Case {
        const char* url;
        const char* environment_password;
        const char* host;
        int port;
        int database;
        const char* username;
        const char* password;
    };
    const Case cases[] = {
        {"redis://127.0.0.1:6380", "", "127.0.0.1", 6380, 0, "", ""},
        {"redis://cache", "", "cache", 6379, 0, "", ""},
        {"redis://cache:7000/3", "", "cache", 7000, 3, "", ""},
        {"redis://[::1]:7000/2", "", "::1", 7000, 2, "", ""},
        {"redis://:s3cret@host:1/0", "", "host", 1, 0, "", "s3cret"},
        {"redis://app:pa%40ss%3Aw@host:2", "", "host", 2, 0, "app", "pa@ss:w"},
        {"redis://onlypass@host", "", "host", 6379, 0, "", "onlypass"},
        // The environment fills in a password the URL leaves out, and never overrides one.
        {"redis://host:3", "fromenv", "host", 3, 0, "", "fromenv"},
        {"redis://:inurl@host:3", "fromenv", "host", 3, 0, "", "inurl"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_redis_url(c.url, c.environment_password);
        ASSERT_TRUE(parsed.endpoint) << c.url << ": " << parsed.problem;
        EXPECT_EQ(parsed.endpoint->host, c.host) << c.url;
        EXPECT_EQ(parsed.endpoint->port, c.port) << c.url;
        EXPECT_EQ(parsed.endpoint->database, c.database) << c.url;
        EXPECT_EQ(parsed.endpoint->username, c.username) << c.url;
        EXPECT_EQ(parsed.endpoint->password, c.password) << c.url;
        EXPECT_EQ(
            parsed.endpoint->loggable().find(c.password == std::string() ? "\x01" : c.password),
            std::string::npos)
            << c.url;
    }
}

TEST(BackplaneRedisUrl, RefusesWhatIsNotARedisUrlWithoutRepeatingThePassword) {
    for (const char* url :
         {"http://host:6379", "redis://", "redis://:6379", "redis://host:0", "redis://host:99999",
          "redis://host:x", "redis://host:", "redis://host/db", "redis://[::1", "redis://[::1]x",
          "redis://:hunter2%zz@host"}) {
        const auto parsed = parse_redis_url(url);
        EXPECT_FALSE(parsed.endpoint) << url;
        EXPECT_FALSE(parsed.problem.empty()) << url;
        EXPECT_EQ(parsed.problem.find("hunter2"), std::string::npos) << url;
    }
}

class BackplaneRedis : public ::testing::Test {
  protected:
    void SetUp() override { start_server(); }

    void start_server(const std::string& password = {}) {
        std::string why_not;
        server = test_support::PrivateRedis::start(why_not, password);
        if (!server) GTEST_SKIP() << "no private Redis server: " << why_not;
    }

    RedisEndpoint endpoint(const std::string& suffix = {}) const {
        return *parse_redis_url(server->url() + suffix).endpoint;
    }

    // A command run to its answer.
    std::optional<RedisResult> run(RedisConnection& redis, std::vector<std::string> argv) {
        std::optional<RedisResult> result;
        redis.command(argv, [&](const RedisResult& r) { result = r; });
        run_until(io, [&] { return result.has_value(); });
        return result;
    }

    std::unique_ptr<RedisConnection> connected(RedisEndpoint at) {
        auto redis = std::make_unique<RedisConnection>(io, std::move(at));
        redis->start();
        EXPECT_TRUE(run_until(io, [&] { return redis->ready(); }));
        return redis;
    }

    boost::asio::io_context io{1};
    std::unique_ptr<test_support::PrivateRedis> server;
};

TEST_F(BackplaneRedis, CommandsAnswerWithTypedRepliesAndErrors) {
    auto redis = connected(endpoint());
    EXPECT_TRUE(run(*redis, {"SET", "k", std::string("a\0b", 3)})->reply().is_ok());
    const auto text = run(*redis, {"GET", "k"});
    ASSERT_TRUE(text->ok());
    EXPECT_EQ(text->reply().kind, RedisReply::Kind::text);
    EXPECT_EQ(text->reply().text, std::string("a\0b", 3));  // binary-safe
    EXPECT_TRUE(run(*redis, {"GET", "missing"})->reply().is_nil());
    EXPECT_EQ(run(*redis, {"INCRBY", "n", "41"})->reply().integer, 41);
    run(*redis, {"RPUSH", "list", "x", "y"});
    const auto list = run(*redis, {"LRANGE", "list", "0", "-1"});
    ASSERT_EQ(list->reply().kind, RedisReply::Kind::array);
    ASSERT_EQ(list->reply().elements.size(), 2u);
    EXPECT_EQ(list->reply().elements[1].text, "y");
    // The once-only claim negotiate tokens rely on.
    EXPECT_TRUE(run(*redis, {"SET", "once", "1", "NX", "PX", "10000"})->reply().is_ok());
    EXPECT_TRUE(run(*redis, {"SET", "once", "1", "NX", "PX", "10000"})->reply().is_nil());

    const auto refused = run(*redis, {"INCR", "k"});
    ASSERT_FALSE(refused->ok());
    EXPECT_EQ(refused->error().kind, RedisError::Kind::server);
    EXPECT_NE(refused->error().message.find("ERR"), std::string::npos);
    // An error leaves the connection usable, and answers keep the order of the commands.
    std::vector<long long> order;
    for (int i = 0; i < 100; ++i) {
        redis->command({"INCR", "seq"}, [&](const RedisResult& r) {
            order.push_back(r.ok() ? r.reply().integer : -1);
        });
    }
    ASSERT_TRUE(run_until(io, [&] { return order.size() == 100; }));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i + 1);
}

TEST_F(BackplaneRedis, SelectsTheDatabaseOfTheUrl) {
    auto in_three = connected(endpoint("/3"));
    auto in_zero = connected(endpoint());
    run(*in_three, {"SET", "where", "three"});
    EXPECT_TRUE(run(*in_zero, {"GET", "where"})->reply().is_nil());
    EXPECT_EQ(run(*in_three, {"GET", "where"})->reply().text, "three");
}

TEST_F(BackplaneRedis, CommandsFailAtOnceWhileNotConnected) {
    RedisConnection redis(io, endpoint());  // not started
    std::optional<RedisResult> result;
    redis.command({"PING"}, [&](const RedisResult& r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error().kind, RedisError::Kind::disconnected);
}

TEST_F(BackplaneRedis, DroppingTheConnectionInsideItsCallbackIsSafe) {
    auto redis = connected(endpoint());
    bool called = false;
    bool later_called = false;
    redis->command({"PING"}, [&](const RedisResult&) {
        called = true;
        redis.reset();  // the owner lets go while hiredis is still in its read
    });
    redis->command({"PING"}, [&](const RedisResult&) { later_called = true; });
    ASSERT_TRUE(run_until(io, [&] { return called; }));
    run_until(
        io, [] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(later_called);  // nothing calls back once the connection is gone
}

TEST_F(BackplaneRedis, SubscriberReceivesMessagesInPublishOrderOnlyWhileSubscribed) {
    auto publisher = connected(endpoint());
    std::vector<std::pair<std::string, std::string>> received;
    std::vector<std::string> confirmed;
    RedisSubscriber subscriber(
        io, endpoint(),
        {{},
         {},
         [&](const std::string& c, const std::string& p) { received.emplace_back(c, p); },
         [&](const std::string& c) { confirmed.push_back(c); }});
    subscriber.start();
    ASSERT_TRUE(run_until(io, [&] { return subscriber.ready(); }));
    subscriber.subscribe("group:a");
    subscriber.subscribe("group:b");
    ASSERT_TRUE(run_until(io, [&] { return confirmed.size() == 2; }));
    EXPECT_TRUE(subscriber.subscribed("group:a"));

    constexpr int kCount = 500;
    for (int i = 0; i < kCount; ++i) {
        publisher->command({"PUBLISH", i % 2 ? "group:a" : "group:b", std::to_string(i)}, {});
    }
    ASSERT_TRUE(run_until(io, [&] { return received.size() == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(received[i].first, i % 2 ? "group:a" : "group:b");
        EXPECT_EQ(received[i].second, std::to_string(i));
    }

    // Leave b, then leave and at once rejoin a: a must stay subscribed, b must go quiet.
    subscriber.unsubscribe("group:b");
    subscriber.unsubscribe("group:a");
    subscriber.subscribe("group:a");
    confirmed.clear();
    ASSERT_TRUE(run_until(io, [&] { return !confirmed.empty(); }));
    EXPECT_FALSE(subscriber.subscribed("group:b"));
    received.clear();
    std::optional<RedisResult> last;
    publisher->command({"PUBLISH", "group:b", "unheard"}, {});
    publisher->command({"PUBLISH", "group:a", "heard"}, [&](const RedisResult& r) { last = r; });
    ASSERT_TRUE(run_until(io, [&] { return !received.empty() && last; }));
    EXPECT_EQ(last->reply().integer, 1);  // one subscriber heard it: us, on a
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, "heard");
    const auto numsub = run(*publisher, {"PUBSUB", "NUMSUB", "group:b"});
    EXPECT_EQ(numsub->reply().elements.at(1).integer, 0);
}

TEST_F(BackplaneRedis, ABurstLargerThanOneReadArrivesWholeWithNothingAfterIt) {
    auto publisher = connected(endpoint());
    // The subscriber on a loop of its own, so that it reads nothing while the burst goes out.
    boost::asio::io_context subscriber_io{1};
    std::size_t received = 0;
    RedisSubscriber subscriber(
        subscriber_io, endpoint(),
        {{}, {}, [&](const std::string&, const std::string&) { ++received; }, {}});
    subscriber.start();
    subscriber.subscribe("burst");
    ASSERT_TRUE(run_until(subscriber_io, [&] { return subscriber.subscribed("burst"); }));
    // Far more than hiredis reads at once (16 KiB), all waiting in the socket, and then
    // silence: no later message comes to wake the reader for the rest.
    constexpr std::size_t kCount = 300;
    std::size_t answered = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        publisher->command({"PUBLISH", "burst", std::string(2000, 'x')},
                           [&](const RedisResult&) { ++answered; });
    }
    ASSERT_TRUE(run_until(io, [&] { return answered == kCount; }));
    EXPECT_TRUE(run_until(
        subscriber_io, [&] { return received == kCount; }, std::chrono::seconds(3)))
        << received << " of " << kCount;
}

TEST_F(BackplaneRedis, BothConnectionsComeBackAfterRedisRestartsAndResubscribe) {
    int lost = 0;
    int ready = 0;
    RedisConnection redis(io, endpoint(), {[&] { ++ready; }, [&](const std::string&) { ++lost; }});
    std::vector<std::string> received;
    int subscriber_lost = 0;
    RedisSubscriber subscriber(
        io, endpoint(),
        {{},
         [&](const std::string&) { ++subscriber_lost; },
         [&](const std::string&, const std::string& p) { received.push_back(p); },
         {}});
    redis.start();
    subscriber.start();
    subscriber.subscribe("group:x");
    ASSERT_TRUE(run_until(io, [&] { return redis.ready() && subscriber.subscribed("group:x"); }));

    server->kill();
    ASSERT_TRUE(run_until(io, [&] { return lost == 1 && subscriber_lost == 1; }));
    EXPECT_FALSE(redis.ready());
    const auto refused = run(redis, {"PING"});
    EXPECT_EQ(refused->error().kind, RedisError::Kind::disconnected);

    std::string why_not;
    ASSERT_TRUE(server->restart(why_not)) << why_not;
    ASSERT_TRUE(run_until(io, [&] { return redis.ready() && subscriber.subscribed("group:x"); }));
    EXPECT_EQ(ready, 2);
    run(redis, {"PUBLISH", "group:x", "after"});
    ASSERT_TRUE(run_until(io, [&] { return !received.empty(); }));
    EXPECT_EQ(received[0], "after");
}

TEST_F(BackplaneRedis, SignsInWithThePasswordAndNeverLogsIt) {
    server.reset();
    start_server("correct-horse");
    auto good = endpoint();
    good.password = "correct-horse";
    auto redis = connected(good);
    EXPECT_EQ(run(*redis, {"PING"})->reply().text, "PONG");

    auto bad = endpoint();
    bad.password = "wrong-battery";
    testing::internal::CaptureStderr();
    RedisConnection refused(io, bad);
    refused.start();
    run_until(
        io, [] { return false; }, std::chrono::milliseconds(400));
    const auto log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(refused.ready());
    EXPECT_NE(log.find("refused the password"), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong-battery"), std::string::npos) << log;
}

}  // namespace

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "bots/bot_routes.hpp"
#include "bots/demo_bot.hpp"
#include "conversations/conversation_routes.hpp"
#include "http/router.hpp"
#include "messages/message_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/database_location.hpp"
#include "store/ids.hpp"
#include "support/recording_events.hpp"
#include "support/route_calls.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using test_support::Answer;
using test_support::RecordingEvents;

// A server with two members and the bot, and a direct conversation between the members, on a
// database file that a test may close and open again as a restarted service would.
class SendNonces : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        dir = std::filesystem::temp_directory_path() / ("murmika-nonces-" + store::new_id());
        std::filesystem::create_directories(dir);
        location = test_support::fresh_database_location(dir);
        start();
        users::UserRepository repo(*db);
        alice = repo.create({"alice", "alice@example.test", "Alice", {}}).id;
        bob = repo.create({"bob", "bob@example.test", "Bob", {}}).id;
        const auto server = servers::create_server(*db, alice, "Home");
        channel = server.general_channel_id;
        servers::add_member(*db, server.server_id, bob);
        servers::add_member(*db, server.server_id, bots::ensure_bot_user(*db));
        const auto direct = conversations::open_direct_conversation(*context, alice, bob);
        conversation = std::get<conversations::DirectConversation>(direct).id;
        events.sent.clear();
    }

    void TearDown() override {
        stop();
        std::filesystem::remove_all(dir);
    }

    void start() {
        db = store::open_database(location, dir);
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        router = std::make_unique<http::Router>();
        router->set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        messages::register_message_routes(*router, *context);
        conversations::register_conversation_routes(*router, *context);
        conversations::register_conversation_message_routes(*router, *context);
        bots::register_bot_routes(*router, *context);
    }

    void stop() {
        router.reset();
        context.reset();
        db.reset();
    }

    Answer send(const std::string& user, const json& body) {
        return test_support::call_route(*router, user, "POST",
                                        "/api/channels/" + channel + "/messages", body);
    }

    Answer send_direct(const std::string& user, const json& body) {
        return test_support::call_route(*router, user, "POST",
                                        "/api/conversations/" + conversation + "/messages", body);
    }

    std::int64_t count(const char* sql) {
        auto s = db->prepare(sql);
        s.step();
        return s.integer(0);
    }

    std::size_t published(std::string_view event) const {
        std::size_t n = 0;
        for (const auto& e : events.sent) n += e.event == event ? 1 : 0;
        return n;
    }

    std::filesystem::path dir;
    std::string location;
    std::unique_ptr<store::Database> db;
    RecordingEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    std::unique_ptr<http::Router> router;
    std::string alice, bob, channel, conversation;
};

TEST_F(SendNonces, RepeatedChannelSendAnswersTheFirstMessageAndPublishesOnce) {
    const auto first = send(alice, {{"content", "hello"}, {"nonce", "n-1"}});
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.body["nonce"], "n-1");
    ASSERT_EQ(published("NewMessage"), 1u);
    EXPECT_EQ(events.sent.front().payload["nonce"], "n-1");

    // The retry may even carry other text: the nonce names the send, not its content.
    const auto again = send(alice, {{"content", "hello (retried)"}, {"nonce", "n-1"}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body["id"], first.body["id"]);
    EXPECT_EQ(again.body["content"], "hello");
    EXPECT_EQ(published("NewMessage"), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM channel_messages"), 1);

    // A reply is a send like any other.
    const json reply = {
        {"content", "answer"}, {"replyToMessageId", first.body["id"]}, {"nonce", "n-2"}};
    const auto replied = send(alice, reply);
    ASSERT_EQ(replied.status, 201) << replied.body;
    EXPECT_EQ(send(alice, reply).body["id"], replied.body["id"]);
    EXPECT_EQ(published("NewMessage"), 2u);

    // Without a nonce every send is new.
    EXPECT_EQ(send(alice, {{"content", "plain"}}).status, 201);
    EXPECT_EQ(send(alice, {{"content", "plain"}}).status, 201);
    EXPECT_EQ(count("SELECT COUNT(*) FROM channel_messages"), 4);
}

TEST_F(SendNonces, ANonceBelongsToItsAuthorAndTarget) {
    const auto mine = send(alice, {{"content", "from alice"}, {"nonce", "shared"}});
    const auto theirs = send(bob, {{"content", "from bob"}, {"nonce", "shared"}});
    ASSERT_EQ(mine.status, 201) << mine.body;
    ASSERT_EQ(theirs.status, 201) << theirs.body;
    EXPECT_NE(mine.body["id"], theirs.body["id"]);
    EXPECT_EQ(theirs.body["authorId"], bob);

    // The same nonce in a conversation is another send.
    const auto direct = send_direct(alice, {{"content", "direct"}, {"nonce", "shared"}});
    ASSERT_EQ(direct.status, 201) << direct.body;
    EXPECT_EQ(direct.body["nonce"], "shared");
}

TEST_F(SendNonces, ConversationSendsAndCommandsAreDeduplicatedToo) {
    const auto first = send_direct(alice, {{"content", "hi bob"}, {"nonce", "d-1"}});
    ASSERT_EQ(first.status, 201) << first.body;
    const auto again = send_direct(alice, {{"content", "hi bob"}, {"nonce", "d-1"}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body["id"], first.body["id"]);
    EXPECT_EQ(published("ConversationMessageCreated"), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM conversation_messages"), 1);

    const json command = {
        {"commandId", "murmika-bot.ping"}, {"rawInput", "/ping"}, {"nonce", "c-1"}};
    const auto path = "/api/channels/" + channel + "/interactions/commands";
    EXPECT_EQ(test_support::call_route(*router, alice, "POST", path, command).status, 204);
    EXPECT_EQ(test_support::call_route(*router, alice, "POST", path, command).status, 204);
    EXPECT_EQ(published("NewMessage"), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM channel_messages"), 1);
}

TEST_F(SendNonces, AnEditCarryingANonceStillEditsItsOwnMessage) {
    const auto first = send_direct(alice, {{"content", "first"}, {"nonce", "e-1"}});
    const auto second = send_direct(alice, {{"content", "second"}, {"nonce", "e-2"}});
    ASSERT_EQ(first.status, 201) << first.body;
    ASSERT_EQ(second.status, 201) << second.body;
    // A nonce names a send; an edit that happens to carry one edits the message it names.
    const auto edited = test_support::call_route(
        *router, alice, "PATCH",
        "/api/conversations/" + conversation + "/messages/" + second.body["id"].get<std::string>(),
        {{"content", "second, edited"}, {"nonce", "e-1"}});
    ASSERT_EQ(edited.status, 200) << edited.body;
    EXPECT_EQ(edited.body["id"], second.body["id"]);
    EXPECT_EQ(edited.body["content"], "second, edited");
    EXPECT_EQ(published("ConversationMessageUpdated"), 2u);  // one per member
}

TEST_F(SendNonces, ReplayAfterARestartStillAnswersTheFirstMessage) {
    const auto first = send(alice, {{"content", "before"}, {"nonce", "r-1"}});
    ASSERT_EQ(first.status, 201) << first.body;
    stop();
    events.sent.clear();
    start();
    const auto again = send(alice, {{"content", "before"}, {"nonce", "r-1"}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body["id"], first.body["id"]);
    EXPECT_EQ(published("NewMessage"), 0u);
}

TEST_F(SendNonces, ANonceOlderThanADayNamesANewSend) {
    const auto first = send(alice, {{"content", "yesterday"}, {"nonce", "old"}});
    ASSERT_EQ(first.status, 201) << first.body;
    const auto day_ago = store::iso_timestamp(std::chrono::system_clock::now() -
                                              std::chrono::hours(24) - std::chrono::minutes(1));
    db->prepare("UPDATE channel_message_nonces SET created_at = ?").bind_all(day_ago).run();
    const auto again = send(alice, {{"content", "today"}, {"nonce", "old"}});
    ASSERT_EQ(again.status, 201) << again.body;
    EXPECT_NE(again.body["id"], first.body["id"]);
    EXPECT_EQ(count("SELECT COUNT(*) FROM channel_message_nonces"), 1);
}

TEST_F(SendNonces, InvalidNoncesAreRefusedAndStoreNothing) {
    const json invalid[] = {"", std::string(65, 'x'), 42, json::object(), json::array({"a"})};
    for (const auto& nonce : invalid) {
        for (const bool direct : {false, true}) {
            const json body = {{"content", "x"}, {"nonce", nonce}};
            const auto answer = direct ? send_direct(alice, body) : send(alice, body);
            EXPECT_EQ(answer.status, 400) << nonce;
            EXPECT_EQ(answer.body["code"], "messages.nonce_invalid") << nonce;
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM channel_messages"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM conversation_messages"), 0);
    // 64 characters (not bytes) is the most.
    std::string longest;
    for (int i = 0; i < 64; ++i) longest += "ü";
    EXPECT_EQ(send(alice, {{"content", "x"}, {"nonce", longest}}).status, 201);
    EXPECT_EQ(send(alice, {{"content", "x"}, {"nonce", nullptr}}).status, 201);
}

}  // namespace

/*
 * Drives the direct-invite route through a router over a test database, checking one delivered
 * invite and a table of refusals. Invite, friend and conversation routes share that router, so a
 * test can block someone, open a conversation or read messages through the same API. The fixture
 * first populates the database, then registers the routes, and each later populate call swaps in
 * new users and a new server. A refusal is judged by its status, its code and the absence of any
 * row in server_invites for the current server.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "conversations/conversation_routes.hpp"
#include "friends/friend_routes.hpp"
#include "http/request.hpp"
#include "http/router.hpp"
#include "invites/invite_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/ids.hpp"
#include "store/migrations.hpp"
#include "support/route_calls.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;

using test_support::Answer;

class DirectInviteTest : public ::testing::Test {
  public:  // the refusal table's set-ups reach in
    // The order matters: populate dereferences db, and the context is built from it before any
    // route is registered with that context.
    void SetUp() override {
        db = test_support::test_database();
        populate("");
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        // The x-user header alone decides who the caller is, so a test can act as any user without
        // signing in.
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        invites::register_invite_routes(router, *context);
        friends::register_friend_routes(router, *context);
        conversations::register_conversation_routes(router, *context);
        conversations::register_conversation_message_routes(router, *context);
    }

    // A fresh owner, guest, member, bot and server, so each case of a table starts clean.
    void populate(const std::string& suffix) {
        // The suffix keeps names and e-mail addresses distinct, because rows from earlier calls
        // stay in the database. SetUp creates "owner", then the table's first case creates
        // "owner0".
        owner = add_user("owner" + suffix);
        guest = add_user("guest" + suffix);
        member = add_user("member" + suffix);
        bot = add_user("helper" + suffix, true);
        server = servers::create_server(*db, owner, "Deep Circuit").server_id;
        // Only member is added; guest and bot stay outside the server, which lets guest serve both
        // as an invitable target and as an outside caller.
        servers::add_member(*db, server, member);
    }

    // Returns the id the repository gave the new user. That id, not the name, is what later calls
    // pass as caller or targetUserId.
    std::string add_user(const std::string& name, bool is_bot = false) {
        users::NewUser user{name, name + "@example.test", name, {}};
        user.is_bot = is_bot;
        return users::UserRepository(*db).create(user).id;
    }

    Answer call(const std::string& user, const std::string& method, const std::string& path,
                const json& body = nullptr) {
        return test_support::call_route(router, user, method, path, body);
    }

    // Reads server at call time, so after another populate the invite goes to the newest server.
    Answer invite(const std::string& caller, const json& body) {
        return call(caller, "POST", "/api/servers/" + server + "/invites/direct-messages", body);
    }

    // Counts for the current server only, so invites belonging to a server from an earlier
    // populate don't show up.
    std::int64_t invite_count() {
        auto s = db->prepare("SELECT COUNT(*) FROM server_invites WHERE server_id = ?");
        s.bind_all(server);
        s.step();
        return s.integer(0);
    }

    // Members are destroyed in reverse order: the router goes first, then the context its routes
    // were registered with, then events and the database the context was built from.
    std::unique_ptr<store::Database> db;
    std::string owner, guest, member, bot, server;
    servers::NoCommunityEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    http::Router router;
};

TEST_F(DirectInviteTest, DeliversA24HourInviteIntoTheDirectConversation) {
    const auto sent = invite(owner, {{"targetUserId", guest}});
    ASSERT_EQ(sent.status, 201) << sent.body;
    const auto code = sent.body["invite"]["code"].get<std::string>();
    const auto conversation_id = sent.body["conversationId"].get<std::string>();
    EXPECT_TRUE(sent.body["invite"]["maxUses"].is_null());
    const auto expires_at = sent.body["invite"]["expiresAt"].get<std::string>();
    const auto now = std::chrono::system_clock::now();
    // ISO timestamps in one format sort as text in time order, so plain string comparison works.
    // The window of 23 to 25 hours leaves an hour either side of the expected 24 for the time the
    // call takes.
    EXPECT_GT(expires_at, store::iso_timestamp(now + std::chrono::hours(23)));
    EXPECT_LE(expires_at, store::iso_timestamp(now + std::chrono::hours(25)));

    // The guest reads the invite as a message from the owner and joins with its code.
    const auto page = call(guest, "GET", "/api/conversations/" + conversation_id + "/messages");
    ASSERT_EQ(page.status, 200) << page.body;
    ASSERT_EQ(page.body["messages"].size(), 1u);
    // The message carries the code behind a fixed prefix, and the bare code is what the join route
    // below takes.
    EXPECT_EQ(page.body["messages"][0]["content"], "murmika-invite:" + code);
    EXPECT_EQ(page.body["messages"][0]["authorId"], owner);
    EXPECT_EQ(call(guest, "POST", "/api/invites/" + code + "/join").status, 200);

    // A second invite to someone else reuses nothing; one to the same person uses the same line.
    const auto again = invite(member, {{"targetUserId", add_user("newcomer")}});
    ASSERT_EQ(again.status, 201) << again.body;
    EXPECT_NE(again.body["conversationId"], conversation_id);
    const auto third = add_user("third");
    const auto first = invite(owner, {{"targetUserId", third}});
    const auto second = invite(owner, {{"targetUserId", third}});
    ASSERT_EQ(second.status, 201) << second.body;
    EXPECT_EQ(first.body["conversationId"], second.body["conversationId"]);
}

TEST_F(DirectInviteTest, RefusesWithTheInviteCodes) {
    // The callbacks receive the fixture instead of ready-made ids, because the table is built once
    // while populate replaces the ids before every case.
    struct Case {
        std::string name;
        std::function<void(DirectInviteTest&)> set_up;
        std::function<json(DirectInviteTest&)> body;
        std::function<std::string(DirectInviteTest&)> caller;
        int status;
        std::string code;
    };
    const auto owner_calls = [](DirectInviteTest& t) { return t.owner; };
    // Holds a pointer to a fixture field and reads it only when the body is built. For the ban
    // case, index 5, target(&DirectInviteTest::guest) therefore yields the id of "guest5", not the
    // one SetUp made.
    const auto target = [](std::string DirectInviteTest::*who) {
        return [who](DirectInviteTest& t) { return json{{"targetUserId", t.*who}}; };
    };
    const std::vector<Case> cases = {
        {"no target",
         {},
         [](DirectInviteTest&) { return json::object(); },
         owner_calls,
         400,
         "invites.target_user_invalid"},
        {"oneself",
         {},
         target(&DirectInviteTest::owner),
         owner_calls,
         400,
         "invites.target_user_invalid"},
        {"a bot",
         {},
         target(&DirectInviteTest::bot),
         owner_calls,
         400,
         "invites.target_user_invalid"},
        {"an unknown user",
         {},
         [](DirectInviteTest&) {
             return json{{"targetUserId", "nobody"}};
         },
         owner_calls,
         404,
         "invites.target_user_not_found"},
        {"a member already",
         {},
         target(&DirectInviteTest::member),
         owner_calls,
         409,
         "invites.target_already_member"},
        {"a user banned from the server",
         [](DirectInviteTest& t) {
             // The ban is written straight into the table as an active row. Its id is fixed, which
             // works because this is the one case that inserts a ban. The answer is the same code
             // as for a bot or oneself, so it doesn't mention the ban.
             t.db->prepare(
                     "INSERT INTO server_bans(id, server_id, user_id, reason, actor_id, "
                     "created_at, is_active) VALUES ('ban-1', ?, ?, 'spam', ?, "
                     "'2026-01-01T00:00:00Z', 1)")
                 .bind_all(t.server, t.guest, t.owner)
                 .run();
         },
         target(&DirectInviteTest::guest), owner_calls, 400, "invites.target_user_invalid"},
        {"a target who blocked the sender",
         [](DirectInviteTest& t) {
             // A failed ASSERT inside this lambda leaves only the lambda; the loop still goes on
             // to send the invite for the case.
             ASSERT_EQ(
                 t.call(t.guest, "POST", "/api/friends/blocks", {{"targetUserId", t.owner}}).status,
                 200);
         },
         target(&DirectInviteTest::guest), owner_calls, 403, "invites.direct_message_blocked"},
        {"a blocked existing conversation",
         [](DirectInviteTest& t) {
             // The conversation is opened before the block, and here the sender is the one who
             // blocks, the reverse of the case above. Both directions must end in the same code.
             ASSERT_EQ(t.call(t.owner, "POST", "/api/conversations/direct/" + t.guest).status, 201);
             ASSERT_EQ(
                 t.call(t.owner, "POST", "/api/friends/blocks", {{"targetUserId", t.guest}}).status,
                 200);
         },
         target(&DirectInviteTest::guest), owner_calls, 403, "invites.direct_message_blocked"},
        {"a stranger who takes messages from friends only",
         [](DirectInviteTest& t) { users::UserRepository(*t.db).set_allow_dms(t.guest, false); },
         target(&DirectInviteTest::guest), owner_calls, 403, "invites.direct_message_disabled"},
        {"a caller outside the server",
         {},
         target(&DirectInviteTest::member),
         [](DirectInviteTest& t) { return t.guest; },
         404,
         "moderation.server_not_found"},
        {"a member without the invite permission",
         [](DirectInviteTest& t) {
             // Clears the permissions of every role in the server, so the caller is still a member
             // but holds none. That separates this 403 from the 404 an outsider gets.
             t.db->prepare("UPDATE roles SET permissions = 0 WHERE server_id = ?")
                 .bind_all(t.server)
                 .run();
         },
         target(&DirectInviteTest::guest), [](DirectInviteTest& t) { return t.member; }, 403,
         "messages.operation_forbidden"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        populate(std::to_string(i));
        // Cases without a set-up hold an empty std::function, and calling one would throw
        // std::bad_function_call.
        if (c.set_up) c.set_up(*this);
        const auto answer = invite(c.caller(*this), c.body(*this));
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // A missing code reads as an empty string and fails the comparison, where a checked lookup
        // would throw.
        EXPECT_EQ(answer.body.value("code", ""), c.code);
        // The server is new in each case, so zero is the right count without any clean-up between
        // cases.
        EXPECT_EQ(invite_count(), 0) << "a refused invite leaves nothing behind";
    }
}

}  // namespace

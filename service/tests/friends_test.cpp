/*
 * Checks friend requests, blocks, profiles, and direct and group conversations through their
 * routes, with every user acting by id on one shared router. Most tests bring two people into a
 * relationship with real requests, then compare the status, the JSON and the audiences of the
 * recorded events. One table runs every starting relationship against every action and reads the
 * resulting state from the database. Events pile up during setup, so tests clear them before
 * checking who a later step reaches. The conversation tests build on the same relationships, since
 * friendship, privacy and blocks decide who may write.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/conversation_routes.hpp"
#include "friends/friend_routes.hpp"
#include "friends/relationships.hpp"
#include "http/request.hpp"
#include "http/router.hpp"
#include "store/migrations.hpp"
#include "support/recording_events.hpp"
#include "support/route_calls.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using test_support::RecordingEvents;

using test_support::Answer;

// The fixture holds three users with no relationship between them at the start. The tests see the
// pair from the side of "me", and "outsider" plays the third person.
class FriendsTest : public ::testing::Test {
  public:  // the transition table's steps reach in
    void SetUp() override {
        db = test_support::test_database();
        me = add_user("me");
        other = add_user("other");
        outsider = add_user("outsider");
        // No upload service is given, so nothing in these tests may depend on stored files.
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        // The header is returned as it is, and a missing user is not turned into an error here.
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        friends::register_friend_routes(router, *context);
        friends::register_profile_routes(router, *context);
        conversations::register_conversation_routes(router, *context);
        conversations::register_conversation_message_routes(router, *context);
    }

    std::string add_user(const std::string& name) {
        return users::UserRepository(*db).create({name, name + "@example.test", name, {}}).id;
    }

    Answer call(const std::string& user, const std::string& method, const std::string& path,
                const json& body = nullptr) {
        return test_support::call_route(router, user, method, path, body);
    }

    // The fallback "missing" keeps the request path well formed when the pair has no friendship
    // row, so accept, reject and cancel can be tried in every state and answer 404. The lookup
    // finds the row whichever of the two sent the request.
    std::string friendship_id() {
        const auto f = friends::friendship_between(*db, me, other);
        return f ? f->id : "missing";
    }

    // Goes through both real steps, a request from a and an acceptance by b, so it also records
    // their events and notifications. It needs a pair without an open request or friendship, or
    // the first call does not answer 201. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void befriend(const std::string& a, const std::string& b) {
        ASSERT_EQ(call(a, "POST", "/api/friends/requests", {{"targetUserId", b}}).status, 201);
        // Reading the id directly relies on the 201 above, which means the row exists.
        const auto id = friends::friendship_between(*db, a, b)->id;
        ASSERT_EQ(call(b, "POST", "/api/friends/requests/" + id + "/accept").status, 200);
    }

    // Opening is repeatable: 201 for a new conversation, 200 for one the pair already has. Both
    // count as success here.
    std::string direct_conversation(const std::string& a, const std::string& b) {
        const auto answer = call(a, "POST", "/api/conversations/direct/" + b);
        EXPECT_TRUE(answer.status == 200 || answer.status == 201) << answer.body;
        return answer.body.value("id", "");
    }

    // The database is declared first and therefore destroyed last, after the context and router
    // that were set up with it.
    std::unique_ptr<store::Database> db;
    std::string me, other, outsider;
    RecordingEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    http::Router router;
};

// Every starting state between two people against every action, seen from "me".
TEST_F(FriendsTest, RelationshipTransitions) {
    // Each step expects empty friendship and block tables and builds its state through the routes.
    // The names describe what "me" did or had done to them: "outgoing" means me asked, "incoming"
    // means other asked.
    const std::map<std::string, std::function<void(FriendsTest&)>> states = {
        {"none", [](FriendsTest&) {}},
        {"outgoing",
         [](FriendsTest& t) {
             t.call(t.me, "POST", "/api/friends/requests", {{"targetUserId", t.other}});
         }},
        {"incoming",
         [](FriendsTest& t) {
             t.call(t.other, "POST", "/api/friends/requests", {{"targetUserId", t.me}});
         }},
        {"friends", [](FriendsTest& t) { t.befriend(t.other, t.me); }},
        {"rejected",
         [](FriendsTest& t) {
             t.call(t.me, "POST", "/api/friends/requests", {{"targetUserId", t.other}});
             // The id can only be looked up once the request before it has been stored. The
             // receiver has to reject, as the sender would get 404.
             t.call(t.other, "POST", "/api/friends/requests/" + t.friendship_id() + "/reject");
         }},
        {"rejected by me",
         [](FriendsTest& t) {
             t.call(t.other, "POST", "/api/friends/requests", {{"targetUserId", t.me}});
             t.call(t.me, "POST", "/api/friends/requests/" + t.friendship_id() + "/reject");
         }},
        {"blocked",
         [](FriendsTest& t) {
             t.call(t.me, "POST", "/api/friends/blocks", {{"targetUserId", t.other}});
         }},
        {"blocked by them",
         [](FriendsTest& t) {
             t.call(t.other, "POST", "/api/friends/blocks", {{"targetUserId", t.me}});
         }},
    };
    // All actions are taken by me. Accept, reject and cancel address the friendship by its id,
    // while remove and unblock address the other person by user id.
    const std::map<std::string, std::function<Answer(FriendsTest&)>> actions = {
        {"request",
         [](FriendsTest& t) {
             return t.call(t.me, "POST", "/api/friends/requests", {{"targetUserId", t.other}});
         }},
        {"accept",
         [](FriendsTest& t) {
             return t.call(t.me, "POST", "/api/friends/requests/" + t.friendship_id() + "/accept");
         }},
        {"reject",
         [](FriendsTest& t) {
             return t.call(t.me, "POST", "/api/friends/requests/" + t.friendship_id() + "/reject");
         }},
        {"cancel",
         [](FriendsTest& t) {
             return t.call(t.me, "DELETE", "/api/friends/requests/" + t.friendship_id());
         }},
        {"remove",
         [](FriendsTest& t) { return t.call(t.me, "DELETE", "/api/friends/" + t.other); }},
        {"block",
         [](FriendsTest& t) {
             return t.call(t.me, "POST", "/api/friends/blocks", {{"targetUserId", t.other}});
         }},
        {"unblock",
         [](FriendsTest& t) { return t.call(t.me, "DELETE", "/api/friends/blocks/" + t.other); }},
    };
    struct Case {
        std::string state, action;
        int status;
        std::string after;  // the state "me" sees afterwards
    };
    // Some outcomes depend on the side. After a rejection the sender sees "rejected", but the one
    // who rejected sees "none" and may send a new request, which turns the direction round to
    // "outgoing". Someone blocked by the other also sees "none", and only the request's 403 shows
    // the block. Acting on the wrong end of a request, such as accepting one's own, gives 404 and
    // changes nothing. Unblocking answers 204 even when there was no block.
    const std::vector<Case> cases = {
        {"none", "request", 201, "outgoing"},
        {"none", "accept", 404, "none"},
        {"none", "reject", 404, "none"},
        {"none", "cancel", 404, "none"},
        {"none", "remove", 404, "none"},
        {"none", "block", 200, "blocked"},
        {"none", "unblock", 204, "none"},
        {"outgoing", "request", 409, "outgoing"},
        {"outgoing", "accept", 404, "outgoing"},
        {"outgoing", "reject", 404, "outgoing"},
        {"outgoing", "cancel", 204, "none"},
        {"outgoing", "remove", 404, "outgoing"},
        {"outgoing", "block", 200, "blocked"},
        {"outgoing", "unblock", 204, "outgoing"},
        // Asking someone who already asked you is a yes.
        {"incoming", "request", 200, "friends"},
        {"incoming", "accept", 200, "friends"},
        {"incoming", "reject", 204, "none"},
        {"incoming", "cancel", 404, "incoming"},
        {"incoming", "remove", 404, "incoming"},
        {"incoming", "block", 200, "blocked"},
        {"incoming", "unblock", 204, "incoming"},
        {"friends", "request", 409, "friends"},
        {"friends", "accept", 404, "friends"},
        {"friends", "reject", 404, "friends"},
        {"friends", "cancel", 404, "friends"},
        {"friends", "remove", 204, "none"},
        {"friends", "block", 200, "blocked"},
        {"friends", "unblock", 204, "friends"},
        {"rejected", "request", 201, "outgoing"},
        {"rejected", "accept", 404, "rejected"},
        {"rejected", "reject", 404, "rejected"},
        {"rejected", "cancel", 404, "rejected"},
        {"rejected", "remove", 404, "rejected"},
        {"rejected", "block", 200, "blocked"},
        {"rejected", "unblock", 204, "rejected"},
        {"rejected by me", "request", 201, "outgoing"},
        {"rejected by me", "accept", 404, "none"},
        {"rejected by me", "reject", 404, "none"},
        {"rejected by me", "cancel", 404, "none"},
        {"rejected by me", "remove", 404, "none"},
        {"rejected by me", "block", 200, "blocked"},
        {"rejected by me", "unblock", 204, "none"},
        {"blocked", "request", 409, "blocked"},
        {"blocked", "accept", 404, "blocked"},
        {"blocked", "reject", 404, "blocked"},
        {"blocked", "cancel", 404, "blocked"},
        {"blocked", "remove", 404, "blocked"},
        {"blocked", "block", 200, "blocked"},
        {"blocked", "unblock", 204, "none"},
        {"blocked by them", "request", 403, "none"},
        {"blocked by them", "accept", 404, "none"},
        {"blocked by them", "reject", 404, "none"},
        {"blocked by them", "cancel", 404, "none"},
        {"blocked by them", "remove", 404, "none"},
        {"blocked by them", "block", 200, "blocked"},
        {"blocked by them", "unblock", 204, "none"},
    };
    // Eight states times seven actions make 56 rows. Adding a state or an action without its rows
    // fails here.
    ASSERT_EQ(cases.size(), states.size() * actions.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state + " / " + c.action);
        // All rows share one database, so both tables are emptied first; otherwise the previous
        // row's friendship or block would alter the starting state.
        db->exec_script("DELETE FROM friendships; DELETE FROM user_blocks;");
        // at throws for an unknown name, so a misspelt state or action in the table cannot be
        // skipped silently.
        states.at(c.state)(*this);
        const auto answer = actions.at(c.action)(*this);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // The state is read past the routes, so a right status with a wrong stored result still
        // fails.
        EXPECT_EQ(friends::relationship_state(*db, me, other), c.after);
    }
}

TEST_F(FriendsTest, RequestsToNobodyOrOneselfAreRefused) {
    EXPECT_EQ(call(me, "POST", "/api/friends/requests", {{"targetUserId", me}}).status, 400);
    EXPECT_EQ(call(me, "POST", "/api/friends/requests", {{"targetUserId", "ghost"}}).status, 404);
    EXPECT_EQ(call(me, "POST", "/api/friends/blocks", {{"targetUserId", me}}).status, 400);
    // Someone else's request cannot be answered or withdrawn by a third person.
    ASSERT_EQ(call(me, "POST", "/api/friends/requests", {{"targetUserId", other}}).status, 201);
    // The request was asserted to exist, so the 404s below come from who is asking and not from
    // the "missing" fallback.
    const auto id = friendship_id();
    EXPECT_EQ(call(outsider, "POST", "/api/friends/requests/" + id + "/accept").status, 404);
    EXPECT_EQ(call(outsider, "DELETE", "/api/friends/requests/" + id).status, 404);
}

TEST_F(FriendsTest, OverviewSearchAndProfileFollowTheRelationship) {
    befriend(me, other);
    const auto overview = call(me, "GET", "/api/friends").body;
    ASSERT_EQ(overview["friends"].size(), 1u);
    EXPECT_EQ(overview["friends"][0]["userId"], other);
    EXPECT_FALSE(overview["friends"][0]["friendsSince"].is_null());

    // One character is too short to search for, while the three of "oth" are enough. Further down,
    // %25%25 decodes to two percent signs, which would match every user if they reached an SQL
    // LIKE as wildcards.
    EXPECT_EQ(call(me, "GET", "/api/friends/search?q=o").status, 400);
    const auto found = call(me, "GET", "/api/friends/search?q=oth").body;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["relationshipState"], "friends");
    // Wildcards are plain characters.
    EXPECT_TRUE(call(me, "GET", "/api/friends/search?q=%25%25").body.empty());

    // Now other is friends with both me and outsider, but outsider is not yet my friend, so the
    // count is 0. It becomes 1 once me and outsider are friends too.
    befriend(outsider, other);
    const auto card = call(me, "GET", "/api/users/" + other + "/profile").body;
    EXPECT_TRUE(card["isFriend"]);
    EXPECT_EQ(card["mutualFriends"].size(), 0u);
    befriend(me, outsider);
    const auto again = call(me, "GET", "/api/users/" + other + "/profile").body;
    ASSERT_EQ(again["mutualFriends"].size(), 1u);
    EXPECT_EQ(again["mutualFriends"][0]["userId"], outsider);

    // Someone who blocked me disappears from my search.
    call(other, "POST", "/api/friends/blocks", {{"targetUserId", me}});
    EXPECT_TRUE(call(me, "GET", "/api/friends/search?q=oth").body.empty());
    // The block hides the person from search, yet the overview still lists them under
    // blockedByUsers.
    EXPECT_EQ(call(me, "GET", "/api/friends").body["blockedByUsers"].size(), 1u);
}

TEST_F(FriendsTest, FriendEventsReachOnlyThePair) {
    ASSERT_EQ(call(me, "POST", "/api/friends/requests", {{"targetUserId", other}}).status, 201);
    // Comparing whole sets proves both that the two are reached and that nobody else is.
    const std::set<std::string> pair = {"user:" + me, "user:" + other};
    EXPECT_EQ(events.audiences_of("FriendshipUpdated"), pair);
    // Only the person who did not act is notified: other for the request, and me for the
    // acceptance below.
    EXPECT_EQ(events.audiences_of("NotificationCreated"), std::set<std::string>{"user:" + other});
    // Without this the events of the request would already satisfy the next FriendshipUpdated
    // check, and its notification to other would spoil the one after.
    events.sent.clear();
    call(other, "POST", "/api/friends/requests/" + friendship_id() + "/accept");
    EXPECT_EQ(events.audiences_of("FriendshipUpdated"), pair);
    EXPECT_EQ(events.audiences_of("NotificationCreated"), std::set<std::string>{"user:" + me});
    events.sent.clear();
    call(me, "POST", "/api/friends/blocks", {{"targetUserId", other}});
    // Blocking a friend also ends the friendship, so two kinds of event go out, each to both
    // people.
    EXPECT_EQ(events.audiences_of("FriendshipRemoved"), pair);
    EXPECT_EQ(events.audiences_of("UserBlockUpdated"), pair);
}

TEST_F(FriendsTest, OutsidersGetNotFoundOnEveryConversationRoute) {
    befriend(me, other);
    const auto id = direct_conversation(me, other);
    // A real message is needed so that the 404s come from the outsider's place outside the
    // conversation, not from an unknown message id.
    const auto sent =
        call(me, "POST", "/api/conversations/" + id + "/messages", {{"content", "hello"}});
    ASSERT_EQ(sent.status, 201) << sent.body;
    const auto base = "/api/conversations/" + id;
    const auto message = base + "/messages/" + sent.body["id"].get<std::string>();
    const json emoji = {{"unicodeEmoji", "👍"}};
    // Covers reading, writing, moderating and reacting. The members row has the outsider trying to
    // add themselves. The query %F0%9F%91%8D is the percent-encoded UTF-8 form of the thumbs-up
    // used in the reaction bodies.
    const std::vector<std::tuple<std::string, std::string, json>> routes = {
        {"GET", base, nullptr},
        {"POST", base + "/members", {{"userIds", json::array({outsider})}}},
        {"PATCH", base, {{"name", "x"}}},
        {"GET", base + "/messages", nullptr},
        {"POST", base + "/messages", {{"content", "hi"}}},
        {"GET", message + "/context", nullptr},
        {"PATCH", message, {{"content", "edit"}}},
        {"DELETE", message, nullptr},
        {"POST", message + "/report", json::object()},
        {"PUT", message + "/reactions/me", emoji},
        {"DELETE", message + "/reactions/me", emoji},
        {"DELETE", message + "/reactions", nullptr},
        {"GET", message + "/reactions/details?unicodeEmoji=%F0%9F%91%8D", nullptr},
    };
    for (const auto& [method, path, body] : routes) {
        SCOPED_TRACE(method + " " + path);
        const auto answer = call(outsider, method, path, body);
        EXPECT_EQ(answer.status, 404);
        // The error code is checked as well, to tell this refusal from a 404 with another cause.
        EXPECT_EQ(answer.body.value("code", ""), "voice.conversation_not_found");
    }
    EXPECT_TRUE(call(outsider, "GET", "/api/conversations").body.empty());
    // Still exactly one message: the outsider's post added nothing and their delete removed
    // nothing.
    EXPECT_EQ(call(me, "GET", base + "/messages").body["messages"].size(), 1u);
}

TEST_F(FriendsTest, DirectMessagesFollowPrivacyAndBlocks) {
    // The setting is switched off directly in the table and stays off for the rest of the test. Me
    // is first refused, then let through once the two are friends.
    db->prepare("UPDATE users SET allow_dms_from_non_friends = 0 WHERE id = ?")
        .bind_all(other)
        .run();
    auto refused = call(me, "POST", "/api/conversations/direct/" + other);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["code"], "messages.direct_message_disabled");
    befriend(me, other);
    const auto id = direct_conversation(me, other);
    // Once per pair, whoever asks.
    EXPECT_EQ(direct_conversation(other, me), id);

    // Befriending notified both people, so without clearing, the NotificationCreated set below
    // would contain me as well.
    events.sent.clear();
    ASSERT_EQ(
        call(me, "POST", "/api/conversations/" + id + "/messages", {{"content", "hi"}}).status,
        201);
    // The message itself goes to the conversation's audience, while the conversation update goes
    // to each member's own audience. The writer gets that update but no notification.
    EXPECT_EQ(events.audiences_of("ConversationMessageCreated"),
              std::set<std::string>{"conversation:" + id});
    EXPECT_EQ(events.audiences_of("ConversationUpdated"),
              (std::set<std::string>{"user:" + me, "user:" + other}));
    EXPECT_EQ(events.audiences_of("NotificationCreated"), std::set<std::string>{"user:" + other});

    call(other, "POST", "/api/friends/blocks", {{"targetUserId", me}});
    // One person's block stops both from writing, the one who blocked included.
    for (const auto& writer : {me, other}) {
        const auto blocked =
            call(writer, "POST", "/api/conversations/" + id + "/messages", {{"content", "x"}});
        EXPECT_EQ(blocked.status, 403);
        EXPECT_EQ(blocked.body["code"], "messages.direct_message_blocked");
    }
    // The history stays readable.
    EXPECT_EQ(call(me, "GET", "/api/conversations/" + id + "/messages").status, 200);
    // This pair were never friends; outsider's unchanged setting lets the conversation open. The
    // 403 that follows goes to the person who set the block.
    const auto fresh = call(me, "POST", "/api/conversations/direct/" + outsider);
    EXPECT_EQ(fresh.status, 201);
    call(outsider, "POST", "/api/friends/blocks", {{"targetUserId", me}});
    EXPECT_EQ(call(outsider, "POST",
                   "/api/conversations/" + fresh.body["id"].get<std::string>() + "/messages",
                   {{"content", "x"}})
                  .status,
              403);
}

TEST_F(FriendsTest, ABlockStopsReactionsInTheDirectConversation) {
    const auto id = direct_conversation(me, other);
    const auto said =
        call(me, "POST", "/api/conversations/" + id + "/messages", {{"content", "hi"}});
    ASSERT_EQ(said.status, 201);
    const auto reactions = "/api/conversations/" + id + "/messages/" +
                           said.body["id"].get<std::string>() + "/reactions/me";
    const json thumbs = {{"unicodeEmoji", "👍"}};
    // The reaction is added before the block so that there is one to take back at the end.
    ASSERT_EQ(call(me, "PUT", reactions, thumbs).status, 200);
    call(other, "POST", "/api/friends/blocks", {{"targetUserId", me}});
    // Both sides are refused a new reaction, with the same code as for a blocked message.
    for (const auto& reactor : {me, other}) {
        const auto blocked = call(reactor, "PUT", reactions, {{"unicodeEmoji", "🎉"}});
        EXPECT_EQ(blocked.status, 403);
        EXPECT_EQ(blocked.body["code"], "messages.direct_message_blocked");
    }
    // Taking one's own reaction back is still possible.
    EXPECT_EQ(call(me, "DELETE", reactions, thumbs).status, 200);
}

TEST_F(FriendsTest, GroupsOpenWithFriendsAndOnlyTheOwnerRenames) {
    struct Case {
        std::string name;
        json body;
        int status;
    };
    befriend(me, other);
    // Other is the only friend at this point, so just the last row can succeed. Listing only
    // oneself leaves nobody to open a group with. An unknown user gives 404 but a known non-friend
    // 403. The name " Team " is stored without its outer spaces, and 65 characters are too many.
    const std::vector<Case> cases = {
        {"nobody else", {{"memberUserIds", json::array({me})}}, 400},
        {"unknown user", {{"memberUserIds", json::array({"ghost"})}}, 404},
        {"not a friend", {{"memberUserIds", json::array({outsider})}}, 403},
        {"name too long",
         {{"memberUserIds", json::array({other})}, {"name", std::string(65, 'n')}},
         400},
        {"friend", {{"memberUserIds", json::array({other})}, {"name", " Team "}}, 201},
    };
    std::string group_id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = call(me, "POST", "/api/conversations/group", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // Only the successful row sets group_id, which the renaming checks below need. The two
        // members are other, who was listed, and me, who was added as the creator.
        if (answer.status == 201) {
            EXPECT_EQ(answer.body["name"], "Team");
            EXPECT_EQ(answer.body["members"].size(), 2u);
            group_id = answer.body["id"];
        }
    }
    const auto path = "/api/conversations/" + group_id;
    EXPECT_EQ(call(other, "PATCH", path, {{"name", "Mine"}}).status, 403);
    // Three spaces are refused, so a group cannot be renamed to a blank name.
    EXPECT_EQ(call(me, "PATCH", path, {{"name", "   "}}).status, 400);
    EXPECT_EQ(call(me, "PATCH", path, {{"name", "Renamed"}}).body["name"], "Renamed");

    // Adding a third person to a direct conversation opens a new group and keeps the direct one.
    befriend(me, outsider);
    const auto direct = direct_conversation(me, other);
    // The friendship with outsider was made just above, as people who are not friends are refused
    // when a group is opened.
    const auto grown = call(me, "POST", "/api/conversations/" + direct + "/members",
                            {{"userIds", json::array({outsider})}});
    ASSERT_EQ(grown.status, 201) << grown.body;
    EXPECT_EQ(grown.body["type"], "group");
    // The new group takes over both people from the direct conversation and adds outsider: 2 + 1 =
    // 3.
    EXPECT_EQ(grown.body["members"].size(), 3u);
    EXPECT_EQ(call(me, "GET", "/api/conversations/" + direct).body["type"], "direct");
}

}  // namespace

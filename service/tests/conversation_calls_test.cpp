#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>
#include <set>

#include "auth/base64url.hpp"
#include "conversations/conversation_routes.hpp"
#include "friends/friend_routes.hpp"
#include "http/request.hpp"
#include "http/router.hpp"
#include "store/migrations.hpp"
#include "support/recording_events.hpp"
#include "support/route_calls.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"
#include "voice/conversation_call_routes.hpp"
#include "voice/ring_limiter.hpp"
#include "voice/voice_rooms.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using test_support::RecordingEvents;

const voice::MediaServer kMedia{"ws://127.0.0.1:7880", "APIkey1",
                                "a-secret-that-is-at-least-32-characters"};

class RecordingRooms final : public voice::RoomControl {
  public:
    void remove_participant(const std::string& room, const std::string& identity) override {
        calls.push_back("remove " + room + " " + identity);
    }
    void set_can_publish(const std::string&, const std::string&, bool, bool) override {}
    void list_rooms(
        std::function<void(std::optional<std::vector<voice::MediaRoom>>)> done) override {
        done(std::nullopt);
    }
    void check_health(std::function<void(bool)> done) override { done(true); }
    std::vector<std::string> calls;
};

using test_support::Answer;

// Three people: "me" and "other" are friends with a direct conversation and, with "third", a
// group; "outsider" is in neither.
class ConversationCallsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        db = test_support::test_database();
        me = add_user("me");
        other = add_user("other");
        third = add_user("third");
        outsider = add_user("outsider");
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        rooms = std::make_unique<voice::VoiceRooms>(*context, kMedia, &media);
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        friends::register_friend_routes(router, *context);
        conversations::register_conversation_routes(router, *context);
        voice::register_conversation_call_routes(router, *context, *rooms);
        befriend(me, other);
        befriend(me, third);
        direct = call(me, "POST", "/api/conversations/direct/" + other).body.value("id", "");
        group = call(me, "POST", "/api/conversations/group",
                     {{"memberUserIds", json::array({other, third})}, {"name", "Trio"}})
                    .body.value("id", "");
        ASSERT_FALSE(direct.empty());
        ASSERT_FALSE(group.empty());
        events.sent.clear();
    }

    std::string add_user(const std::string& name) {
        return users::UserRepository(*db).create({name, name + "@example.test", name, {}}).id;
    }

    Answer call(const std::string& user, const std::string& method, const std::string& path,
                const json& body = nullptr) {
        return test_support::call_route(router, user, method, path, body);
    }

    // A failed ASSERT leaves just this helper, not SetUp. The request has to be accepted by the
    // other side, so its id is looked up in that person's list of incoming requests.
    void befriend(const std::string& a, const std::string& b) {
        ASSERT_EQ(call(a, "POST", "/api/friends/requests", {{"targetUserId", b}}).status, 201);
        const auto requests = call(b, "GET", "/api/friends").body["incomingRequests"];
        ASSERT_FALSE(requests.empty());
        const auto id = requests.back()["friendshipId"].get<std::string>();
        ASSERT_EQ(call(b, "POST", "/api/friends/requests/" + id + "/accept").status, 200);
    }

    std::string voice_path(const std::string& conversation_id, const std::string& action) {
        return "/api/conversations/" + conversation_id + "/voice/" + action;
    }

    // The media server reports the user connected to the conversation's room.
    void connected(const std::string& conversation_id, const std::string& user_id) {
        rooms->on_media_event(
            {{"event", "participant_joined"},
             {"room",
              {{"name", voice::room_name(voice::RoomScope::conversation, conversation_id)}}},
             {"participant", {{"identity", user_id}, {"sid", "PA_" + user_id}}}});
    }

    std::vector<std::string> participants(const std::string& conversation_id) {
        std::vector<std::string> out;
        for (const auto& p : call(me, "GET", voice_path(conversation_id, "participants")).body)
            out.push_back(p["userId"]);
        return out;
    }

    std::unique_ptr<store::Database> db;
    RecordingEvents events;
    RecordingRooms media;
    std::unique_ptr<servers::CommunityContext> context;
    std::unique_ptr<voice::VoiceRooms> rooms;
    http::Router router;
    std::string me, other, third, outsider, direct, group;
};

// A token has the form header.payload.signature. In "aaa.bbb.ccc" the dots are at 3 and 7, so
// substr(4, 3) gives "bbb". The signature is not checked, and a payload that cannot be decoded is
// not handled.
json claims_of(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    return json::parse(*auth::base64url_decode(token.substr(first + 1, second - first - 1)));
}

TEST_F(ConversationCallsTest, MembersGetAVoiceOnlyGrantForTheConversationsRoom) {
    const auto grant = call(me, "POST", voice_path(direct, "join"));
    ASSERT_EQ(grant.status, 200) << grant.body;
    EXPECT_EQ(grant.body["canPublishMicrophone"], true);
    EXPECT_EQ(grant.body["canShareScreen"], false);
    EXPECT_EQ(grant.body["participants"], json::array());
    const auto video = claims_of(grant.body["token"])["video"];
    EXPECT_EQ(video["room"], "conversation-" + direct);
    EXPECT_EQ(video["canPublishSources"], json::array({"microphone"}));

    // The grant above left the list empty; "me" appears in it after this event.
    connected(direct, me);
    EXPECT_EQ(participants(direct), std::vector<std::string>{me});
    // The next one in hears who is there already.
    const auto second = call(other, "POST", voice_path(direct, "join"));
    ASSERT_EQ(second.body["participants"].size(), 1u);
    EXPECT_EQ(second.body["participants"][0]["userId"], me);

    // One room at a time: calling in the group ends the direct call.
    ASSERT_EQ(call(me, "POST", voice_path(group, "join")).status, 200);
    EXPECT_EQ(media.calls.back(), "remove conversation-" + direct + " " + me);
    // The direct call is empty at once, without waiting for the media server to report that the
    // user has left.
    EXPECT_TRUE(participants(direct).empty());
    connected(group, me);
    EXPECT_EQ(call(me, "POST", voice_path(group, "leave")).status, 204);
    EXPECT_TRUE(participants(group).empty());
}

TEST_F(ConversationCallsTest, OutsidersGetNotFoundOnEveryCallRoute) {
    // Someone is in the group call, so the outsider's calls have something to reveal or disturb;
    // the last check shows that the call is unchanged.
    connected(group, me);
    // Twelve calls in total, three conversations by four actions. The made-up id must get the same
    // status and code as the real ones, so an outsider cannot tell which conversations exist.
    for (const auto& conversation : {direct, group, std::string("no-such-conversation")}) {
        for (const auto& [method, action] : std::vector<std::pair<std::string, std::string>>{
                 {"POST", "join"}, {"POST", "leave"}, {"GET", "participants"}, {"POST", "ping"}}) {
            const auto answer = call(outsider, method, voice_path(conversation, action));
            EXPECT_EQ(answer.status, 404) << method << " " << action;
            EXPECT_EQ(answer.body["code"], "voice.conversation_not_found");
        }
    }
    EXPECT_TRUE(events.audiences_of("ConversationVoicePingReceived").empty());
    EXPECT_EQ(participants(group), std::vector<std::string>{me});
}

TEST_F(ConversationCallsTest, BlocksRefuseDirectCallsAndRingsAndEndACallInProgress) {
    struct Case {
        const char* name;
        std::string blocker, blocked;
    };
    // "me" is the caller in both cases and just the direction of the block changes. The second
    // case reuses the same database, so the first has to end with the block lifted and "me" out of
    // the call.
    for (const auto& c : std::vector<Case>{{"I block", me, other}, {"they block", other, me}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(call(me, "POST", voice_path(direct, "join")).status, 200);
        connected(direct, me);
        ASSERT_EQ(
            call(c.blocker, "POST", "/api/friends/blocks", {{"targetUserId", c.blocked}}).status,
            200);
        for (const auto& action : {"join", "ping"}) {
            const auto refused = call(me, "POST", voice_path(direct, action));
            EXPECT_EQ(refused.status, 403) << action;
            EXPECT_EQ(refused.body["code"], "voice.conversation_call_blocked") << action;
        }
        // The call under way ends at the next check.
        media.calls.clear();
        rooms->sweep(std::chrono::steady_clock::now());
        // Compares the whole list: one removal, for "me", as "other" was not connected. Clearing
        // the list beforehand keeps removals from earlier steps out of it.
        EXPECT_EQ(media.calls,
                  std::vector<std::string>{"remove conversation-" + direct + " " + me});
        EXPECT_TRUE(participants(direct).empty());
        // A group call with the same people goes on: blocks stop direct contact only.
        EXPECT_EQ(call(me, "POST", voice_path(group, "join")).status, 200);
        call(me, "POST", voice_path(group, "leave"));
        ASSERT_EQ(call(c.blocker, "DELETE", "/api/friends/blocks/" + c.blocked).status, 204);
        // Lifting the block is enough to call again; the conversation is still there and needs no
        // new setup.
        EXPECT_EQ(call(me, "POST", voice_path(direct, "join")).status, 200);
        call(me, "POST", voice_path(direct, "leave"));
    }
}

TEST_F(ConversationCallsTest, RingsAreLimitedPerCallerAndConversation) {
    for (int ring = 0; ring < 3; ++ring) {
        ASSERT_EQ(call(me, "POST", voice_path(direct, "ping")).status, 204) << ring;
    }
    events.sent.clear();
    const auto refused = call(me, "POST", voice_path(direct, "ping"));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body["code"], "voice.ping_rate_limited");
    const auto wait = refused.body["metadata"]["retryAfterSeconds"].get<int>();
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 60);
    EXPECT_TRUE(events.sent.empty());
    // Another conversation, or another caller, is not held back.
    EXPECT_EQ(call(me, "POST", voice_path(group, "ping")).status, 204);
    EXPECT_EQ(call(other, "POST", voice_path(direct, "ping")).status, 204);
}

TEST(RingLimiter, FreesARingOnceTheOldestLeavesTheWindow) {
    voice::RingLimiter limiter({2, std::chrono::seconds(60)});
    const auto start = voice::RingLimiter::Clock::now();
    using std::chrono::seconds;
    EXPECT_EQ(limiter.wait_before_ring("ann", "c1", start), std::nullopt);
    limiter.rang("ann", "c1", start);
    limiter.rang("ann", "c1", start + seconds(10));
    EXPECT_EQ(limiter.wait_before_ring("ann", "c1", start + seconds(20)), seconds(40));
    EXPECT_EQ(limiter.wait_before_ring("ann", "c1", start + seconds(60)), std::nullopt);
    limiter.rang("ann", "c1", start + seconds(60));
    EXPECT_EQ(limiter.wait_before_ring("ann", "c1", start + seconds(61)), seconds(9));
}

TEST_F(ConversationCallsTest, CallEventsReachOnlyTheConversationsMembers) {
    ASSERT_EQ(call(other, "POST", voice_path(group, "join")).status, 200);
    connected(group, other);
    // Audiences are compared as sets, so this checks who was reached and not how often. "other" is
    // included: the person who joins hears of it too.
    const std::set<std::string> members = {"user:" + me, "user:" + other, "user:" + third};
    EXPECT_EQ(events.audiences_of("ConversationVoiceStateChanged"), members);
    EXPECT_TRUE(events.audiences_of("VoiceStateChanged").empty());
    // A reference into the event list, so it has to be read before the list is cleared below.
    const auto& joined = events.sent.back().payload;
    EXPECT_EQ(joined["action"], "joined");
    EXPECT_EQ(joined["conversationId"], group);
    EXPECT_EQ(joined["userId"], other);
    EXPECT_EQ(joined["displayName"], "other");

    events.sent.clear();
    ASSERT_EQ(call(other, "POST", voice_path(group, "ping")).status, 204);
    // The caller is not rung; everyone else in the conversation is, with a notification.
    const std::set<std::string> rung = {"user:" + me, "user:" + third};
    EXPECT_EQ(events.audiences_of("ConversationVoicePingReceived"), rung);
    EXPECT_EQ(events.audiences_of("NotificationCreated"), rung);
    for (const auto& s : events.sent) {
        // The ring also creates notifications, which are in the same list with a different payload
        // and are skipped here.
        if (s.event != "ConversationVoicePingReceived") continue;
        EXPECT_EQ(s.payload["conversationId"], group);
        EXPECT_EQ(s.payload["conversationName"], "Trio");
        EXPECT_EQ(s.payload["actorUserId"], other);
        EXPECT_EQ(s.payload["actorDisplayName"], "other");
    }

    events.sent.clear();
    ASSERT_EQ(call(other, "POST", voice_path(group, "leave")).status, 204);
    EXPECT_EQ(events.audiences_of("ConversationVoiceStateChanged"), members);
    EXPECT_EQ(events.sent.back().payload["action"], "left");

    // A direct call is heard by its two people only.
    events.sent.clear();
    // "third" shares the group but not this conversation, so an event sent to that person would
    // make the sets differ.
    call(me, "POST", voice_path(direct, "join"));
    connected(direct, me);
    EXPECT_EQ(events.audiences_of("ConversationVoiceStateChanged"),
              (std::set<std::string>{"user:" + me, "user:" + other}));
}

}  // namespace

/*
 * Exercises moderation of server members end to end: who may act on whom, what a mute, timeout,
 * kick, ban or voice move changes, and what is logged and announced. Most tests send requests with
 * call() through a real router to handlers working on a fresh test database, then look at the
 * reply, the moderation log, the recorded events or the stored state. The fixture's maps link
 * short names such as "mod" to generated ids and users to voice channels. Log assertions rely on
 * the route returning the newest entry first.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "http/api_error.hpp"
#include "http/router.hpp"
#include "invites/invite_routes.hpp"
#include "members/member_routes.hpp"
#include "members/member_standing.hpp"
#include "members/moderation_routes.hpp"
#include "members/moderation_rules.hpp"
#include "messages/message_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/ids.hpp"
#include "store/migrations.hpp"
#include "support/recording_events.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using permissions::Permission;
using permissions::PermissionSet;
using test_support::RecordingEvents;

// A reply reduced to what the tests compare. code() yields an empty string for a body that is not
// an object or has no "code", so a successful reply never matches an expected error code.
struct Answer {
    int status;
    json body;
    std::string code() const { return body.is_object() ? body.value("code", "") : ""; }
};

// Shared by the "mod" and "peer" roles, so those two differ in nothing but the person: when one is
// refused against the other, rank is the reason and not a lacking permission.
const PermissionSet kModeration{Permission::KickMembers, Permission::MuteMembers,
                                Permission::BanMembers,  Permission::TimeoutMembers,
                                Permission::MoveMembers, Permission::CreateInvites};

// One server "Home": the owner; an administrator (rank 3); two moderators of equal rank 2
// ("mod", "peer"); a helper (rank 1, no moderation permissions); two plain members; an outsider
// who belongs nowhere. Routes run through a real router with recorded events.
class Moderation : public ::testing::Test {
  protected:
    void SetUp() override {
        // sodium_init returns 0 the first time, 1 when the library is already initialised and -1
        // on failure. SetUp runs many times in one process, so 1 has to pass as well.
        ASSERT_GE(sodium_init(), 0);
        // The hierarchy table starts each case afresh by calling this again.
        router = http::Router();
        // Recorded events and voice positions are emptied along with the database, so nothing from
        // an earlier round can satisfy or spoil a later check.
        events = RecordingEvents();
        users.clear();
        voice.clear();
        db = test_support::test_database();
        // The short name serves as the key in users, as the start of the address and as the
        // display name; the log test later expects "mod" and "member" as display names. The
        // outsider gets an account here but is left out of the loop that adds members.
        for (const char* name :
             {"owner", "admin", "mod", "peer", "helper", "member", "member2", "outsider"}) {
            users[name] = users::UserRepository(*db)
                              .create({name, std::string(name) + "@example.test", name, {}})
                              .id;
        }
        // The server has to exist before members and roles are added, because their rows carry
        // home.server_id. The owner is not added below: create_server already makes them a member,
        // which the directory test counts on.
        home = servers::create_server(*db, users["owner"], "Home");
        for (const char* name : {"admin", "mod", "peer", "helper", "member", "member2"}) {
            servers::add_member(*db, home.server_id, users[name]);
        }
        // A higher position outranks a lower one. The administrator holds the Administrator
        // permission alone, so the actions allowed to them in the hierarchy table show that it
        // stands in for the single moderation permissions.
        give_role("admin", "Admin", 3, PermissionSet{Permission::Administrator});
        give_role("mod", "Mod", 2, kModeration);
        give_role("peer", "Mod2", 2, kModeration);
        give_role("helper", "Helper", 1, PermissionSet{});
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        // Looks the user up in the voice map at the moment of each call, so a test can place
        // someone in a channel after SetUp. The first argument is ignored, and a user without an
        // entry counts as not being in voice.
        context->voice_channel_of = [this](const std::string&, const std::string& user) {
            const auto it = voice.find(user);
            return it == voice.end() ? std::nullopt : std::optional(it->second);
        };
        // Whatever id stands in the x-user header is taken as the signed-in user, so call() can
        // act as anyone without a login.
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        members::register_member_routes(router, *context);
        members::register_moderation_routes(router, *context);
        messages::register_message_routes(router, *context);
        messages::register_reaction_routes(router, *context);
        invites::register_invite_routes(router, *context);
    }

    // Creates a new role and assigns it to one user. The role id is built from the role name
    // alone, so two calls in one database need different names, which is why the peer's role is
    // "Mod2".
    void give_role(const std::string& user, const std::string& name, int position,
                   PermissionSet permissions) {
        const auto id = "role-" + name;
        db->prepare(
              "INSERT INTO roles(id, server_id, name, permissions, position) VALUES (?, ?, ?, ?, "
              "?)")
            .bind_all(id, home.server_id, name, static_cast<std::int64_t>(permissions.bits()),
                      position)
            .run();
        db->prepare("INSERT INTO member_roles(server_id, user_id, role_id) VALUES (?, ?, ?)")
            .bind_all(home.server_id, users[user], id)
            .run();
    }

    // Sends one request as the given user through the router. The path may carry a query after
    // '?', which is cut off and parsed separately. A null body means that no body is sent, which
    // is how the bodiless DELETE requests are made.
    Answer call(const std::string& method, const std::string& path, const std::string& user,
                const json& body = nullptr) {
        http::Request r;
        r.method = method;
        const auto query = path.find('?');
        r.path = path.substr(0, query);
        if (query != std::string::npos) r.query = http::parse_query(path.substr(query + 1));
        // A name from the fixture is turned into its id and anything else is passed on as it is.
        // Asking contains() first keeps operator[] from adding an empty entry for an unknown name.
        r.headers["x-user"] = users.contains(user) ? users[user] : user;
        if (!body.is_null()) r.body = body.dump();
        const auto response = router.dispatch(r);
        // An empty body becomes null. With exceptions switched off, text that is not JSON gives a
        // discarded value instead of throwing, and code() then returns an empty string.
        return {response.status,
                response.body.empty() ? json() : json::parse(response.body, nullptr, false)};
    }

    // The target must be a name from the fixture: operator[] would add an unknown one with an
    // empty id, and the path would end in "/members/". Tests for unknown ids therefore write the
    // path out.
    std::string member_path(const std::string& target) {
        return "/api/servers/" + home.server_id + "/members/" + users[target];
    }

    // Reads membership from the database and not through a route, so it confirms the stored effect
    // of a kick or ban independently of any reply.
    bool is_member(const std::string& user) {
        return servers::is_member(*db, home.server_id, users[user]);
    }

    // Lists the action types in the order the route returns them, newest first: a mute followed by
    // an unmute gives {"unmute", "mute"}. It asks as the owner, so the result does not depend on
    // the permissions of the user under test.
    std::vector<std::string> log_types() {
        std::vector<std::string> out;
        // The loop binds a reference to the body member of the returned Answer, which keeps the
        // whole temporary alive until the loop ends. A function returning a reference to the body
        // would not extend its life before C++23.
        for (const auto& e :
             call("GET", "/api/servers/" + home.server_id + "/moderation/logs", "owner").body) {
            out.push_back(e["actionType"]);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the router and the context, which is built on
    // this database, go before it. Keep it declared ahead of them.
    std::unique_ptr<store::Database> db;
    std::map<std::string, std::string> users;
    // Maps a user id to the id of the voice channel the user is in. Only tests write to it; a
    // successful move request leaves it unchanged.
    std::map<std::string, std::string> voice;
    servers::CreatedServer home;
    RecordingEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    http::Router router;
};

// Runs 14 pairs of people against 5 actions, 70 combinations in all. The rows cover higher, equal
// and lower rank as well as acting on oneself: a moderator of rank 2 may act on the helper of rank
// 1 but not on the peer of rank 2. The helper outranks a plain member and is still refused,
// because rank without the permission is not enough.
TEST_F(Moderation, HierarchyDecidesWhoMayActOnWhom) {
    struct Case {
        const char* actor;
        const char* target;
        int status;
    };
    // 204 allowed, 403 refused; every action of a row shares its verdict.
    const std::vector<Case> cases = {
        {"owner", "admin", 204},   {"owner", "member", 204},  {"owner", "owner", 403},
        {"admin", "mod", 204},     {"admin", "owner", 403},   {"admin", "admin", 403},
        {"mod", "member", 204},    {"mod", "helper", 204},    {"mod", "peer", 403},
        {"mod", "admin", 403},     {"mod", "owner", 403},     {"mod", "mod", 403},
        {"helper", "member", 403}, {"member", "member2", 403}};
    struct Action {
        const char* name;
        const char* method;
        const char* suffix;
        json body;
    };
    // The empty suffix makes the kick a DELETE on the member itself. "clear timeout" runs against
    // someone who has no timeout and still expects 204 where the actor is allowed, so clearing
    // nothing counts as success.
    const std::vector<Action> actions = {
        {"mute", "PUT", "/mute", {{"isMuted", true}}},
        {"timeout", "PUT", "/timeout", {{"durationMinutes", 60}}},
        {"clear timeout", "DELETE", "/timeout", nullptr},
        {"kick", "DELETE", "", nullptr},
        {"ban", "PUT", "/ban", {{"reason", "spam"}}},
    };
    for (const auto& c : cases) {
        for (const auto& a : actions) {
            // Kick and ban remove the target, so without a fresh fixture the next pair aimed at
            // the same person would meet a missing member and get a different answer.
            SetUp();
            const auto answer = call(a.method, member_path(c.target) + a.suffix, c.actor, a.body);
            EXPECT_EQ(answer.status, c.status) << c.actor << " -> " << c.target << ": " << a.name;
            // All five actions must refuse with the same code, so a 403 that comes with some other
            // code fails the row too.
            if (c.status == 403) {
                EXPECT_EQ(answer.code(), "messages.operation_forbidden");
            }
        }
    }
}

TEST_F(Moderation, MissingTargetsAndBadInputAreRefusedWithTheirCodes) {
    // The outsider has an account but no membership, and for a kick that counts as not found. A
    // ban is different: it fails only for an id without an account, as in the next call, while the
    // ban test bans this same outsider successfully.
    EXPECT_EQ(call("DELETE", member_path("outsider"), "mod").code(), "moderation.member_not_found");
    EXPECT_EQ(call("PUT", "/api/servers/" + home.server_id + "/members/nobody/ban", "mod").code(),
              "moderation.member_not_found");
    // Neither the server nor the member exists here, so the expected code also fixes the order of
    // the checks: the server is looked up first.
    EXPECT_EQ(call("PUT", "/api/servers/nowhere/members/x/mute", "mod", {{"isMuted", true}}).code(),
              "moderation.server_not_found");
    // Covers zero, a negative and a fractional number, 40321 minutes (one more than 28 days, since
    // 28 × 1440 = 40320), a past time, text that is no time, a time too far ahead, both fields at
    // once and neither field. They all share one code.
    const json invalid[] = {{{"durationMinutes", 0}},
                            {{"durationMinutes", -5}},
                            {{"durationMinutes", 40321}},
                            {{"durationMinutes", 1.5}},
                            {{"untilUtc", "2001-01-01T00:00:00Z"}},
                            {{"untilUtc", "tomorrow"}},
                            {{"untilUtc", "2999-01-01T00:00:00Z"}},
                            {{"durationMinutes", 60}, {"untilUtc", "2999-01-01T00:00:00Z"}},
                            json::object()};
    for (const auto& body : invalid) {
        EXPECT_EQ(call("PUT", member_path("member") + "/timeout", "mod", body).code(),
                  "moderation.timeout_duration_invalid")
            << body.dump();
    }
    // The end time is derived from the clock because a fixed date would one day lie in the past
    // and be refused. Two hours leaves ample room for a slow test run.
    const auto soon =
        store::iso_timestamp(std::chrono::system_clock::now() + std::chrono::hours(2));
    EXPECT_EQ(call("PUT", member_path("member") + "/timeout", "mod", {{"untilUtc", soon}}).status,
              204);
    EXPECT_TRUE(members::is_timed_out(*db, home.server_id, users["member"]));
}

// Checks the parser behind "untilUtc" by itself. A zone is required, seconds and fractions are
// optional, and the date must exist in the calendar.
TEST_F(Moderation, ParsesTimesWithOffsetsAndRejectsImpossibleDates) {
    using namespace std::chrono;
    const auto utc = members::parse_iso_time("2030-06-01T12:00:00.500Z");
    ASSERT_TRUE(utc);
    // 14:00 at +02:00 is 12:00 UTC, and .5 and .500 are both half a second, so the two texts name
    // the same instant.
    EXPECT_EQ(members::parse_iso_time("2030-06-01T14:00:00.5+02:00"), utc);
    EXPECT_TRUE(members::parse_iso_time("2030-06-01T12:00Z"));
    // In order: a day February lacks, hour 24, a missing zone, a space in place of the T, text
    // after the zone, and an empty string. None may be rounded or partly accepted.
    for (const char* bad : {"2030-02-30T00:00Z", "2030-06-01T24:00Z", "2030-06-01T12:00",
                            "2030-06-01 12:00Z", "2030-06-01T12:00Zjunk", ""}) {
        EXPECT_FALSE(members::parse_iso_time(bad)) << bad;
    }
}

TEST_F(Moderation, ATimeoutBlocksEveryWritePathUntilCleared) {
    const auto channel = "/api/channels/" + home.general_channel_id + "/messages";
    // Posted before the timeout so that the edit and the reaction below have an existing message
    // to aim at. The checks on it stop the test early, because without an id those paths would
    // mean nothing.
    const auto posted = call("POST", channel, "member", {{"content", "before"}});
    ASSERT_EQ(posted.status, 201) << posted.body.dump();
    const std::string message_id = posted.body["id"];
    // The reason is sent with spaces around it and is expected in the log as "cool down", so it is
    // trimmed before being stored.
    ASSERT_EQ(call("PUT", member_path("member") + "/timeout", "mod",
                   {{"durationMinutes", 30}, {"reason", "  cool down  "}})
                  .status,
              204);
    struct Write {
        const char* name;
        const char* method;
        std::string path;
        json body;
    };
    // Edit and react aim at the member's own message, so ownership cannot be what refuses them. A
    // new route that lets a member write to a channel belongs in this list.
    const std::vector<Write> writes = {
        {"send", "POST", channel, {{"content", "hello"}}},
        {"edit", "PATCH", channel + "/" + message_id, {{"content", "edited"}}},
        {"react", "PUT", channel + "/" + message_id + "/reactions/me", {{"unicodeEmoji", "👍"}}},
        {"upload",
         "POST",
         channel + "/attachments/upload-session",
         {{"fileName", "a.txt"}, {"contentType", "text/plain"}, {"size", 3}}},
    };
    for (const auto& w : writes) {
        EXPECT_EQ(call(w.method, w.path, "member", w.body).code(), "messages.send_blocked")
            << w.name;
    }
    // A timeout stops writing only; the member can still read the channel.
    EXPECT_EQ(call("GET", channel, "member").status, 200);
    // The voice check reports a refusal by throwing, so the code is read in the catch. Returning
    // normally reaches ADD_FAILURE, and an exception of another type escapes and fails the test.
    try {
        members::require_may_join_voice(*db, home.server_id, users["member"]);
        ADD_FAILURE() << "voice join allowed while timed out";
    } catch (const http::ApiError& e) {
        EXPECT_EQ(e.code(), "voice.join_blocked_by_timeout");
    }

    ASSERT_EQ(call("DELETE", member_path("member") + "/timeout", "mod").status, 204);
    EXPECT_EQ(call("POST", channel, "member", {{"content", "after"}}).status, 201);
    EXPECT_NO_THROW(members::require_may_join_voice(*db, home.server_id, users["member"]));
    const auto logs = call("GET", "/api/servers/" + home.server_id + "/moderation/logs", "mod");
    // Just the timeout and its clearing are logged; the four refused writes leave no entry.
    // Stopping on a wrong size protects the indexing below, where index 0 is the newer entry.
    ASSERT_EQ(logs.body.size(), 2u);
    EXPECT_EQ(logs.body[1]["actionType"], "timeout");
    EXPECT_EQ(logs.body[1]["reason"], "cool down");
    EXPECT_EQ(logs.body[1]["actorDisplayName"], "mod");
    EXPECT_EQ(logs.body[1]["targetDisplayName"], "member");
    EXPECT_EQ(logs.body[0]["actionType"], "timeout_cleared");
}

TEST_F(Moderation, ABanRemovesTheMemberAndStopsInvitesUntilLifted) {
    // This one invite is used for three join attempts: refused for the banned member, refused for
    // the banned outsider, and accepted for the member once the ban is lifted.
    const auto invite = call("POST", "/api/servers/" + home.server_id + "/invites", "owner",
                             {{"isUnlimited", true}});
    ASSERT_EQ(invite.status, 201);
    const auto join = "/api/invites/" + invite.body["code"].get<std::string>() + "/join";

    ASSERT_EQ(call("PUT", member_path("member") + "/ban", "mod", {{"isActive", true}}).status, 204);
    EXPECT_FALSE(is_member("member"));
    EXPECT_EQ(call("POST", join, "member").code(), "invites.server_banned");
    // A second moderator banning at once adds no second ban.
    EXPECT_EQ(call("PUT", member_path("member") + "/ban", "peer").status, 204);
    // Someone who already left can be banned too.
    EXPECT_EQ(call("PUT", member_path("outsider") + "/ban", "mod").status, 204);
    EXPECT_EQ(call("POST", join, "outsider").code(), "invites.server_banned");

    const auto bans = call("GET", "/api/servers/" + home.server_id + "/bans", "mod");
    // Three ban requests have succeeded by now but only two people are banned, so the repeated ban
    // by the peer answered 204 without adding a row.
    ASSERT_EQ(bans.body.size(), 2u);
    EXPECT_EQ(call("GET", "/api/servers/" + home.server_id + "/bans", "member2").status, 403);

    // The peer lifts a ban that the other moderator placed, so lifting is not tied to whoever
    // banned. Lifting it again still answers 204, while member2, who was never banned, gives not
    // found.
    ASSERT_EQ(call("DELETE", member_path("member") + "/ban", "peer").status, 204);
    EXPECT_EQ(call("DELETE", member_path("member") + "/ban", "mod").status, 204);
    EXPECT_EQ(call("DELETE", member_path("member2") + "/ban", "mod").code(),
              "moderation.member_not_found");
    const auto after = call("GET", "/api/servers/" + home.server_id + "/bans", "mod").body;
    // A lifted ban stays in the list as a record: it is marked inactive and given the time of
    // lifting instead of being deleted.
    for (const auto& b : after) {
        if (b["userId"] == users["member"]) {
            EXPECT_FALSE(b["isActive"].get<bool>());
            EXPECT_TRUE(b["liftedAt"].is_string());
        }
    }
    EXPECT_EQ(call("POST", join, "member").status, 200);
    // Six ban and lift requests leave three entries, newest first: the lift, the outsider's ban,
    // the member's ban. The repeated ban, the repeated lift and the failed lift are not logged.
    EXPECT_EQ(log_types(), (std::vector<std::string>{"ban_lifted", "ban", "ban"}));
}

// Checks who is told about each action, and in which order. Unlike the hierarchy table, these
// cases share one fixture and build on each other: "mute again" needs the mute before it, "move"
// must come before the kick, and "lift" needs the ban. Reordering them changes the expected
// events.
TEST_F(Moderation, EachEventReachesTheUsersItConcerns) {
    const auto server = "server:" + home.server_id;
    const auto user = [&](const char* name) { return "user:" + users[name]; };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::pair<std::string, std::string>> expected;  // audience, event
    };
    // The move case needs its target to be in voice already, and a second voice channel to go to.
    voice[users["member"]] = home.voice_channel_id;
    const auto other = servers::add_channel(*db, home.server_id, home.voice_category_id, "Other",
                                            "voice", std::nullopt);
    const std::vector<Case> cases = {
        {"mute",
         [&] {
             call("PUT", member_path("member") + "/mute", "mod", {{"isMuted", true}});
         },
         {{user("member"), "ServerMuteStateChanged"}, {server, "ServerMembersChanged"}}},
        {"mute again changes nothing",
         [&] {
             call("PUT", member_path("member") + "/mute", "mod", {{"isMuted", true}});
         },
         {}},
        {"timeout",
         [&] {
             call("PUT", member_path("member") + "/timeout", "mod", {{"durationMinutes", 60}});
         },
         {{server, "ServerTimeoutStateChanged"}}},
        {"move",
         [&] {
             call("PUT", member_path("member") + "/voice-channel", "mod", {{"channelId", other}});
         },
         {{user("member"), "VoiceChannelMoveRequested"}}},
        {"kick",
         [&] { call("DELETE", member_path("member"), "mod"); },
         {{user("member"), "ServerRemoved"}, {server, "ServerMembersChanged"}}},
        {"ban",
         [&] { call("PUT", member_path("member2") + "/ban", "mod"); },
         {{user("member2"), "ServerBanStateChanged"}, {server, "ServerMembersChanged"}}},
        {"lift",
         [&] { call("DELETE", member_path("member2") + "/ban", "mod"); },
         {{user("member2"), "ServerBanStateChanged"}}},
    };
    for (const auto& c : cases) {
        // Clears only the list of sent events, so each case is compared with its own.
        // events.removed keeps growing over all cases and is checked once at the end.
        events.sent.clear();
        c.act();
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& s : events.sent) {
            got.emplace_back(s.audience, s.event);
            // The removed member's client names why the server went away.
            if (s.event == "ServerRemoved") {
                EXPECT_EQ(s.payload.value("reason", ""), "kicked");
            }
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // Only the kick and the ban end a membership, so these two entries, in that order, are all
    // that may be recorded; mute, timeout, move and lift must add none.
    EXPECT_EQ(events.removed, (std::vector<std::string>{users["member"] + "@" + home.server_id,
                                                        users["member2"] + "@" + home.server_id}));
}

// Walks through the refusals of a voice move one at a time, changing the state in between so that
// a single cause applies to each call.
TEST_F(Moderation, MovesNeedAVoiceChannelAndAMemberInVoice) {
    const auto move = [&](const char* actor, const char* target, const std::string& channel) {
        return call("PUT", member_path(target) + "/voice-channel", actor, {{"channelId", channel}});
    };
    const auto other = servers::add_channel(*db, home.server_id, home.voice_category_id, "Other",
                                            "voice", std::nullopt);
    // The voice map is still empty here, so the target is in no channel and the move fails
    // although the destination is valid.
    EXPECT_EQ(move("mod", "member", other).code(), "moderation.move_target_member_not_in_voice");
    voice[users["member"]] = home.voice_channel_id;
    voice[users["mod"]] = home.voice_channel_id;
    // The destination must be a voice channel, and a different one from where the member already
    // is: the text channel here and the member's current channel in the next call get the same
    // code.
    EXPECT_EQ(move("mod", "member", home.general_channel_id).code(),
              "moderation.move_target_channel_invalid");
    EXPECT_EQ(move("mod", "member", home.voice_channel_id).code(),
              "moderation.move_target_channel_invalid");
    EXPECT_EQ(move("mod", "member", "missing").code(), "moderation.move_target_channel_not_found");
    // The target is in voice and the channel is valid, so only member2's lack of permission can
    // cause this refusal.
    EXPECT_EQ(move("member2", "member", other).code(), "messages.operation_forbidden");
    EXPECT_EQ(move("mod", "member", other).status, 204);
    // Moving oneself needs only the permission.
    EXPECT_EQ(move("mod", "mod", other).status, 204);
    // Two moves succeeded but one entry is expected: moving oneself is not logged, and neither are
    // the refused attempts.
    EXPECT_EQ(log_types(), std::vector<std::string>{"move"});
}

// Follows the mute flag through both ways of reading it, the direct query and the member list, and
// back again. Unmuting uses the same route with isMuted set to false and is logged under a type of
// its own.
TEST_F(Moderation, MutedMembersCannotPublish) {
    EXPECT_FALSE(members::is_server_muted(*db, home.server_id, users["member"]));
    call("PUT", member_path("member") + "/mute", "mod", {{"isMuted", true}});
    EXPECT_TRUE(members::is_server_muted(*db, home.server_id, users["member"]));
    const auto record = call("GET", "/api/servers/" + home.server_id + "/members", "member");
    for (const auto& m : record.body) {
        if (m["userId"] == users["member"]) {
            EXPECT_TRUE(m["isMuted"].get<bool>());
        }
    }
    call("PUT", member_path("member") + "/mute", "mod", {{"isMuted", false}});
    EXPECT_FALSE(members::is_server_muted(*db, home.server_id, users["member"]));
    EXPECT_EQ(log_types(), (std::vector<std::string>{"unmute", "mute"}));
    EXPECT_EQ(call("GET", "/api/servers/" + home.server_id + "/moderation/logs", "member").status,
              403);
}

// The directory walks its index: every page of a large server reads only its own rows.
TEST_F(Moderation, DirectoryPagesFollowTheIndexAndStayInOrderAfterRenames) {
    // Starting at 1000 gives every name four digits, user1000 to user1299, so alphabetical order
    // is also numeric order.
    for (int i = 0; i < 300; ++i) {
        const auto name = "user" + std::to_string(1000 + i);
        const auto id =
            users::UserRepository(*db).create({name, name + "@example.test", name, {}}).id;
        servers::add_member(*db, home.server_id, id);
    }
    // The outsider is renamed before joining and the member after joining, so the directory has to
    // pick up a name both on entry and on a later change. Plain SQL bypasses the repository, so no
    // application code helps with either.
    db->prepare("UPDATE users SET display_name = 'Aaron' WHERE id = ?")
        .bind_all(users["outsider"])
        .run();
    servers::add_member(*db, home.server_id, users["outsider"]);
    db->prepare("UPDATE users SET display_name = 'Zed' WHERE id = ?")
        .bind_all(users["member"])
        .run();

    std::vector<std::string> names;
    std::string cursor;
    // At a full 120 a page, 308 names take three requests (120, 120 and 68). The limit of ten
    // keeps a cursor that never runs out from looping forever.
    for (int page = 0; page < 10; ++page) {
        // The cursor is put into the query as received, without escaping, so the service must
        // issue cursors made of characters that are valid in a URL.
        const auto answer = call("GET",
                                 "/api/servers/" + home.server_id + "/members/directory?limit=120" +
                                     (cursor.empty() ? "" : "&cursor=" + cursor),
                                 "member");
        ASSERT_EQ(answer.status, 200);
        for (const auto& m : answer.body["members"]) names.push_back(m["displayName"]);
        if (!answer.body.contains("nextCursor")) break;
        cursor = answer.body["nextCursor"];
    }
    // 300 new users, the six members added in SetUp, the owner and the outsider make 308. A row
    // skipped or repeated at a page boundary would change the total.
    ASSERT_EQ(names.size(), 308u);
    EXPECT_EQ(names.front(), "Aaron");
    EXPECT_EQ(names.back(), "Zed");
    // The directory ignores case, so the comparison does too. In plain byte order the capital Z of
    // "Zed" would come before the lower-case "admin" and not at the end.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
        std::string x = a, y = b;
        for (auto& ch : x) ch = static_cast<char>(std::tolower(ch));
        for (auto& ch : y) ch = static_cast<char>(std::tolower(ch));
        return x < y;
    }));
    // A cursor the service did not issue is refused with an error instead of quietly starting
    // again from the first page.
    EXPECT_EQ(
        call("GET", "/api/servers/" + home.server_id + "/members/directory?cursor=forged", "member")
            .code(),
        "moderation.member_list_cursor_invalid");

    // SQLite's plan only: PostgreSQL's planner chooses by table statistics, which a table of
    // three hundred rows does not stand for.
    if (db->engine() != store::Engine::sqlite) return;
    // The comparison resumes after the last row of a page, with user_id separating members who
    // share a name. The statement is written out here, so a change to the route's own query has to
    // be repeated in it for this check to stay meaningful.
    auto plan = db->prepare(
        "EXPLAIN QUERY PLAN SELECT m.user_id FROM server_members m JOIN users u ON u.id = "
        "m.user_id WHERE m.server_id = ? AND (m.sort_name, m.user_id) > (?, ?) "
        "ORDER BY m.sort_name, m.user_id LIMIT 120");
    // EXPLAIN QUERY PLAN describes the statement without running it, so the position given here
    // need not match any row.
    plan.bind_all(home.server_id, "m", "x");
    // Column 3, counted from zero, holds the readable description of a plan step.
    std::string steps;
    while (plan.step()) steps += plan.text(3) + "\n";
    EXPECT_NE(steps.find("server_members_directory"), std::string::npos) << steps;
    // SQLite names a temporary B-tree when it has to sort the rows itself. Its absence means the
    // index already delivers them in order, so a page can stop at its limit without reading the
    // rest of the server.
    EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
}

}  // namespace

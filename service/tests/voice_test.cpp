/*
 * Tests voice joins, rosters and upkeep with the media server replaced by a recorder. A join hands
 * out a token and leaves an unconfirmed admission; a participant_joined event with a session id
 * then makes the person visible. Commands meant for the media server end up as strings in
 * RecordingRooms and announcements to clients in RecordingEvents, and the tests read both in
 * order. Upkeep gets its time as an argument, so grace periods pass without waiting. Separate
 * tests sign and check tokens and webhooks, and run the registered routes on a short-lived event
 * loop.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "auth/base64url.hpp"
#include "http/api_error.hpp"
#include "servers/server_creation.hpp"
#include "store/ids.hpp"
#include "store/migrations.hpp"
#include "support/recording_events.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"
#include "voice/media_tokens.hpp"
#include "voice/voice_rooms.hpp"
#include "voice/voice_routes.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using permissions::Permission;
using test_support::RecordingEvents;

// Seconds since the epoch, passed in as the current time so that nbf and exp can be compared with
// fixed numbers. It falls in 2027, between the years 2000 and 2999 used for the timeouts below.
constexpr std::int64_t kNow = 1'800'000'000;

// Signs the tokens the tests accept. Tests copy it and change one field to get a signer that must
// be refused.
const voice::MediaServer kMedia{"ws://127.0.0.1:7880", "APIkey1",
                                "a-secret-that-is-at-least-32-characters"};

// Stands in for the media server's room control. Its callbacks run before the call returns, so
// after reconcile() or check_media() a test can look at the result at once, with no event loop to
// run.
class RecordingRooms final : public voice::RoomControl {
  public:
    void remove_participant(const std::string& room, const std::string& identity) override {
        calls.push_back("remove " + room + " " + identity);
    }
    // Written as one line, such as "publish channel-1 u1 on +screen". Without screen sharing the
    // line ends in " on" or " off", so comparing the whole string also checks that no screen right
    // was given.
    void set_can_publish(const std::string& room, const std::string& identity, bool can_publish,
                         bool can_share_screen) override {
        calls.push_back("publish " + room + " " + identity + (can_publish ? " on" : " off") +
                        (can_share_screen ? " +screen" : ""));
    }
    void list_rooms(
        std::function<void(std::optional<std::vector<voice::MediaRoom>>)> done) override {
        // Reads the listing at the time of the call, so a test can change it between two calls.
        // Left unset it passes on nullopt, meaning no listing was obtained, which is not the same
        // as a listing with no rooms.
        done(listing);
    }
    void check_health(std::function<void(bool)> done) override { done(answering); }
    // Grows over the whole test and is not cleared, unlike the events. Tests look at the last
    // entry, or compare the size before and after a step to show that nothing was sent.
    std::vector<std::string> calls;
    std::optional<std::vector<voice::MediaRoom>> listing;
    bool answering = true;
};

// Reads the middle part of a token of the form header.claims.signature. For "a.b.c" the dots are
// at 1 and 3, so substr(2, 1) gives "b". The signature is not checked here, so a test that cares
// about it calls verify_media_token as well.
json claims_of(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    return json::parse(*auth::base64url_decode(token.substr(first + 1, second - first - 1)));
}

// One server with the owner and a member; "voice" is its voice channel, "text" its text channel.
class VoiceTest : public ::testing::Test {
  protected:
    // Also called by hand from the table test below, so it has to build a complete new state over
    // an old one.
    void SetUp() override {
        // sodium_init returns 0 the first time, 1 when the library is already set up and -1 on
        // failure, so repeated calls pass this check.
        ASSERT_GE(sodium_init(), 0);
        db = test_support::test_database();
        owner = add_user("owner", "Owner Name");
        member = add_user("member", "Member Name");
        outsider = add_user("outsider", "Outsider");
        created = servers::create_server(*db, owner, "Home");
        // The outsider has an account but is not added here, which makes them the case of a known
        // user who is no member.
        servers::add_member(*db, created.server_id, member);
        voice_channel = created.voice_channel_id;
        // The order matters: the context is built on the database just made, and rooms on the
        // context. Rebuilding the database alone would leave both working with the previous one.
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        rooms = std::make_unique<voice::VoiceRooms>(*context, kMedia, &media);
    }

    std::string add_user(const std::string& name, const std::string& display) {
        return users::UserRepository(*db).create({name, name + "@example.test", display, {}}).id;
    }

    // Adds an override on the voice channel for one user, with nothing allowed and a single bit
    // denied. It goes straight into the table and VoiceRooms is not told, so people already in the
    // room are affected when a later sweep reads their permissions again.
    void deny_on_voice(const std::string& user_id, Permission p) {
        db->prepare(
              "INSERT INTO permission_overrides(id, server_id, scope_kind, scope_id, target_type, "
              "target_user_id, allow_bits, deny_bits, position) VALUES (?, ?, 'channel', ?, "
              "'Member', ?, 0, ?, 0)")
            .bind_all(store::new_id(), created.server_id, voice_channel, user_id,
                      static_cast<std::int64_t>(permissions::PermissionSet{p}.bits()))
            .run();
    }

    // Changes the row of the fixture's member. The column name is joined into the text because a
    // placeholder can stand for a value but not for a name; the callers pass fixed column names.
    void set_member(const std::string& column, const std::string& value) {
        db->prepare("UPDATE server_members SET " + column + " = ? WHERE user_id = ?")
            .bind_all(value, member)
            .run();
    }

    // The error code of a refused join, or "" with the grant.
    std::string join(const std::string& user_id, const std::string& channel_id,
                     json* grant = nullptr) {
        // A refusal arrives as an ApiError and becomes its code, and grant is then left untouched.
        // Other exceptions pass through and fail the test.
        try {
            auto answer = rooms->join(channel_id, user_id, kNow);
            if (grant) *grant = std::move(answer);
            return "";
        } catch (const http::ApiError& e) {
            return e.code();
        }
    }

    // Plays in a webhook as already parsed JSON, past the signature check, which has its own test.
    // The sid names the session, so two sessions of the same user can be told apart.
    void media_event(const std::string& kind, const std::string& channel_id,
                     const std::string& user_id, const std::string& sid) {
        rooms->on_media_event({{"event", kind},
                               {"room", {{"name", voice::channel_room_name(channel_id)}}},
                               {"participant", {{"identity", user_id}, {"sid", sid}}}});
    }

    // The user ids shown in a channel as the owner sees it, in the order the service gives them;
    // tests compare that order. A channel missing from the answer gives an empty list too, just
    // like a channel with nobody in it.
    std::vector<std::string> roster(const std::string& channel_id) {
        std::vector<std::string> out;
        for (const auto& entry : rooms->server_state(created.server_id, owner)) {
            if (entry["channelId"] != channel_id) continue;
            for (const auto& p : entry["participants"]) out.push_back(p["userId"]);
        }
        return out;
    }

    // "joined member" / "left owner" for each VoiceStateChanged sent since the last call.
    std::vector<std::string> announced() {
        std::vector<std::string> out;
        for (const auto& s : events.sent) {
            if (s.event != "VoiceStateChanged") continue;
            out.push_back(s.payload["action"].get<std::string>() + " " +
                          s.payload["userId"].get<std::string>());
        }
        // Drops the skipped events as well. A bare call to announced() therefore serves to forget
        // what the setup steps sent, so the next call shows what came after.
        events.sent.clear();
        return out;
    }

    // Destroyed in reverse order: rooms goes first, then the context, the recorders and the
    // database they work with.
    std::unique_ptr<store::Database> db;
    RecordingEvents events;
    RecordingRooms media;
    std::unique_ptr<servers::CommunityContext> context;
    std::unique_ptr<voice::VoiceRooms> rooms;
    std::string owner, member, outsider, voice_channel;
    servers::CreatedServer created;
};

TEST_F(VoiceTest, JoinGrantIsAMediaTokenForThatUserAndRoom) {
    json grant;
    ASSERT_EQ(join(member, voice_channel, &grant), "");
    EXPECT_EQ(grant["url"], kMedia.url);
    EXPECT_EQ(grant["canPublishMicrophone"], true);
    // The member's own admission is not confirmed yet, so the list is empty even for the one who
    // just joined.
    EXPECT_EQ(grant["participants"], json::array());
    const auto token = grant["token"].get<std::string>();
    // claims_of does not check the signature, so the token is verified before its claims are
    // compared.
    ASSERT_TRUE(voice::verify_media_token(kMedia, token, kNow));
    const auto claims = claims_of(token);
    EXPECT_EQ(claims["iss"], kMedia.key);
    EXPECT_EQ(claims["sub"], member);
    EXPECT_EQ(claims["name"], "Member Name");
    EXPECT_EQ(claims["nbf"], kNow);
    EXPECT_GT(claims["exp"].get<std::int64_t>(), kNow);
    // Bounds the lifetime instead of fixing it: exp must be later than kNow and at most 600
    // seconds after it.
    EXPECT_LE(claims["exp"].get<std::int64_t>(), kNow + 10 * 60);
    // Compared as a whole, so an additional right in the token would fail the test just as a
    // missing one would.
    EXPECT_EQ(claims["video"],
              (json{{"room", "channel-" + voice_channel},
                    {"roomJoin", true},
                    {"canPublish", true},
                    {"canSubscribe", true},
                    {"canPublishData", true},
                    {"canPublishSources", {"microphone", "screen_share", "screen_share_audio"}}}));
    // Another secret or a later time does not accept it.
    auto other = kMedia;
    // The key stays the same, so the signature is what has to give the forgery away.
    other.secret = std::string(40, 'x');
    EXPECT_FALSE(voice::verify_media_token(other, token, kNow));
    // An hour later is well past the ten minutes allowed above.
    EXPECT_FALSE(voice::verify_media_token(kMedia, token, kNow + 3600));
}

// Refusals are compared by code, and permission to speak by what the grant and the token say. An
// outsider and a member who may not view the channel get the same code as for an unknown channel,
// so the answer does not reveal that the channel exists. Lacking Speak or being muted does not
// refuse the join; it takes away publishing.
TEST_F(VoiceTest, WhoMayJoinAndWhoMaySpeak) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string user;
        std::string channel;  // empty: the voice channel
        std::string refusal;
        bool can_publish;
    };
    // Users and channels are given by name because the ids do not exist yet; each case gets new
    // ones. The arrange functions capture by reference for the same reason and see the ids current
    // when they run.
    const std::vector<Case> cases = {
        {"member", [] {}, "member", "", "", true},
        {"owner despite own deny", [&] { deny_on_voice(owner, Permission::Connect); }, "owner", "",
         "", true},
        {"outsider", [] {}, "outsider", "", "voice.channel_not_found", false},
        {"hidden channel", [&] { deny_on_voice(member, Permission::ViewChannel); }, "member", "",
         "voice.channel_not_found", false},
        {"no Connect", [&] { deny_on_voice(member, Permission::Connect); }, "member", "",
         "messages.operation_forbidden", false},
        {"no Speak", [&] { deny_on_voice(member, Permission::Speak); }, "member", "", "", false},
        {"server-muted", [&] { set_member("is_muted", "1"); }, "member", "", "", false},
        {"timed out", [&] { set_member("timed_out_until", "2999-01-01T00:00:00.000Z"); }, "member",
         "", "voice.join_blocked_by_timeout", false},
        {"timeout over", [&] { set_member("timed_out_until", "2000-01-01T00:00:00.000Z"); },
         "member", "", "", true},
        {"text channel", [] {}, "member", "text", "voice.channel_type_invalid", false},
        {"unknown channel", [] {}, "member", "nope", "voice.channel_not_found", false},
        {"no Stream", [&] { deny_on_voice(member, Permission::Stream); }, "member", "", "", true},
    };
    for (const auto& c : cases) {
        // Starts from a new database, so that a denial or timeout from one case does not carry
        // over into the next.
        SetUp();
        c.arrange();
        const auto user = c.user == "owner" ? owner : c.user == "member" ? member : outsider;
        // "text" stands for the text channel made with the server. Other names are used as the id
        // itself, so "nope" is an id that matches no channel.
        const auto channel = c.channel.empty()     ? voice_channel
                             : c.channel == "text" ? created.general_channel_id
                                                   : c.channel;
        json grant;
        EXPECT_EQ(join(user, channel, &grant), c.refusal) << c.name;
        // A refused join leaves no grant to look at.
        if (!c.refusal.empty()) continue;
        EXPECT_EQ(grant["canPublishMicrophone"], c.can_publish) << c.name;
        const auto video = claims_of(grant["token"])["video"];
        EXPECT_EQ(video["canPublish"], c.can_publish) << c.name;
        // Screen sources only with Stream, in the token itself: the media server enforces them
        // even for a client that skips the app's own checks.
        const bool shares = c.can_publish && c.name != std::string("no Stream");
        EXPECT_EQ(grant["canShareScreen"], shares) << c.name;
        // With Stream denied the member may publish, but shares is false, so the microphone is the
        // one source left. Without Speak the same one-element list is expected, and canPublish
        // being false is what keeps the member silent.
        const auto expected =
            shares ? json{"microphone", "screen_share", "screen_share_audio"} : json{"microphone"};
        EXPECT_EQ(video["canPublishSources"], expected) << c.name;
    }
}

TEST_F(VoiceTest, WithoutAMediaServerVoiceRoutesRefuseClearly) {
    voice::VoiceRooms off(*context, std::nullopt, nullptr);
    try {
        off.join(voice_channel, member, kNow);
        // Reaching the next line means nothing was thrown, and FAIL reports it. Without it a join
        // that wrongly succeeded would pass unnoticed.
        FAIL() << "joined without a media server";
    } catch (const http::ApiError& e) {
        EXPECT_EQ(e.status(), 503);
        EXPECT_EQ(e.code(), "voice.media_server_unavailable");
    }
    // Reading the state still works without a media server: the voice channel is listed, with
    // nobody in it.
    EXPECT_EQ(off.server_state(created.server_id, member)[0]["participants"], json::array());
}

TEST_F(VoiceTest, WebhooksCountOnlyWhenSignedForThatBody) {
    // The token carries a hash of these exact bytes, not of their meaning as JSON. The "body
    // changed" case adds a single space, which still parses the same, and must be refused.
    const std::string body = R"({"event":"participant_joined","room":{"name":"channel-x"}})";
    // Signs as the media server would, for a given body and time. Tokens last 300 seconds, so one
    // issued at kNow - 3600 ended at kNow - 3300 and counts as expired.
    const auto sign = [&](const voice::MediaServer& server, const std::string& signed_body,
                          std::int64_t at) {
        voice::TokenRequest request;
        request.lifetime = std::chrono::seconds(300);
        request.body_sha256 = voice::body_sha256_base64(signed_body);
        return voice::issue_media_token(server, request, at);
    };
    auto wrong_secret = kMedia;
    wrong_secret.secret = std::string(40, 'z');
    auto wrong_key = kMedia;
    wrong_key.key = "other";
    // A correctly signed token with no body hash. It proves who sent it but not what was sent, so
    // it must not be accepted for a webhook.
    voice::TokenRequest no_sha;
    no_sha.lifetime = std::chrono::seconds(300);
    struct Case {
        const char* name;
        std::string authorization;
        std::string body;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"signed", sign(kMedia, body, kNow), body, true},
        {"bearer prefix", "Bearer " + sign(kMedia, body, kNow), body, true},
        {"body changed", sign(kMedia, body, kNow), body + " ", false},
        {"other secret", sign(wrong_secret, body, kNow), body, false},
        {"other key", sign(wrong_key, body, kNow), body, false},
        {"expired", sign(kMedia, body, kNow - 3600), body, false},
        {"no body hash", voice::issue_media_token(kMedia, no_sha, kNow), body, false},
        {"garbage", "not.a.token", body, false},
        {"empty", "", body, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(voice::verify_webhook(kMedia, c.authorization, c.body, kNow).has_value(),
                  c.accepted)
            << c.name;
    }
}

TEST_F(VoiceTest, RosterShowsConnectedPeopleAndDropsLeaversAndVanishedClients) {
    json grant;
    ASSERT_EQ(join(member, voice_channel, &grant), "");
    // Admitted but not yet connected: nobody sees a ghost.
    EXPECT_TRUE(roster(voice_channel).empty());
    media_event("participant_joined", voice_channel, member, "PA_1");
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{member});
    EXPECT_EQ(announced(), std::vector<std::string>{"joined " + member});

    ASSERT_EQ(join(owner, voice_channel, &grant), "");
    // The owner's grant already lists the member, whose session was confirmed before this join.
    EXPECT_EQ(grant["participants"][0]["userId"], member);
    EXPECT_EQ(grant["participants"][0]["displayName"], "Member Name");
    media_event("participant_joined", voice_channel, owner, "PA_2");
    // Throws away the owner's "joined", so the next check sees what leaving alone announces.
    announced();

    // The owner leaves through the route: announced, and the media session is ended too.
    rooms->leave(voice_channel, owner);
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{member});
    EXPECT_EQ(announced(), std::vector<std::string>{"left " + owner});
    EXPECT_EQ(media.calls.back(), "remove channel-" + voice_channel + " " + owner);

    // The member's client vanishes: the media server reports the session gone.
    media_event("participant_left", voice_channel, member, "PA_1");
    // The session id matches the one that joined, so this departure counts. The test below shows
    // one that does not.
    EXPECT_TRUE(roster(voice_channel).empty());
    EXPECT_EQ(announced(), std::vector<std::string>{"left " + member});
}

TEST_F(VoiceTest, AdmissionsNeverUsedExpire) {
    ASSERT_EQ(join(member, voice_channel), "");
    const auto start = std::chrono::steady_clock::now();
    rooms->sweep(start);
    // Looks at the rosters directly, because roster() leaves out admissions that are not confirmed
    // yet and could not tell a kept one from an expired one.
    EXPECT_NE(rooms->rosters().find(member), nullptr);
    // start was taken after the join, so by this time the admission is more than the grace old. It
    // was not visible to others, so its end is not announced either.
    rooms->sweep(start + voice::VoiceRooms::kUnconfirmedGrace + std::chrono::seconds(1));
    EXPECT_EQ(rooms->rosters().find(member), nullptr);
    EXPECT_TRUE(announced().empty());
}

// Covers people whose app connection is lost while the media server still holds their session. An
// absence runs from user_offline and is cancelled by user_online.
TEST_F(VoiceTest, ClientsGoneFromTheHubLeaveUnlessTheyReconnect) {
    ASSERT_EQ(join(member, voice_channel), "");
    media_event("participant_joined", voice_channel, member, "PA_1");
    ASSERT_EQ(join(owner, voice_channel), "");
    media_event("participant_joined", voice_channel, owner, "PA_2");
    announced();
    const auto start = std::chrono::steady_clock::now();
    const auto later = start + voice::VoiceRooms::kHubAbsenceGrace + std::chrono::seconds(1);
    rooms->user_offline(member, start);  // crashed
    rooms->user_offline(owner, start);   // a short network drop
    rooms->user_online(owner);
    // One second in, the member's absence is still within the grace, so both stay.
    rooms->sweep(start + std::chrono::seconds(1));
    EXPECT_EQ(roster(voice_channel), (std::vector<std::string>{member, owner}));
    rooms->sweep(later);
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{owner});
    EXPECT_EQ(announced(), std::vector<std::string>{"left " + member});
    // The media server still had the member's session here, so it has to be told to end it, not
    // just the roster changed.
    EXPECT_EQ(media.calls.back(), "remove channel-" + voice_channel + " " + member);
}

TEST_F(VoiceTest, NewestClientOfTheSameUserWinsWithOneRosterEntry) {
    ASSERT_EQ(join(member, voice_channel), "");
    media_event("participant_joined", voice_channel, member, "PA_old");
    // A second client joins the same room; the media server replaces the older session, whose
    // departure arrives after the newer one's arrival.
    ASSERT_EQ(join(member, voice_channel), "");
    // The second admission does not hide the person: the entry stays visible while the new session
    // is awaited.
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{member});
    media_event("participant_joined", voice_channel, member, "PA_new");
    // This departure names the older session, while the entry now belongs to PA_new, so it changes
    // nothing. Going by user alone would drop somebody who is still connected.
    media_event("participant_left", voice_channel, member, "PA_old");
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{member});
    // One "joined" for both sessions, and no "left" between them; others see no flicker when a
    // client reloads.
    EXPECT_EQ(announced(), std::vector<std::string>{"joined " + member});
    media_event("participant_left", voice_channel, member, "PA_new");
    EXPECT_TRUE(roster(voice_channel).empty());
}

TEST_F(VoiceTest, JoiningAnotherRoomLeavesTheFirst) {
    const auto second =
        servers::add_channel(*db, created.server_id, std::nullopt, "Second", "voice", std::nullopt);
    ASSERT_EQ(join(member, voice_channel), "");
    media_event("participant_joined", voice_channel, member, "PA_1");
    announced();
    // The first room is left at the admission itself, before the second room has confirmed a
    // session. No webhook for the second channel is played in here.
    ASSERT_EQ(join(member, second), "");
    EXPECT_EQ(announced(), std::vector<std::string>{"left " + member});
    EXPECT_EQ(media.calls.back(), "remove channel-" + voice_channel + " " + member);
    EXPECT_TRUE(roster(voice_channel).empty());
}

TEST_F(VoiceTest, LosingAccessEndsTheSessionAndLosingSpeakStopsPublishing) {
    ASSERT_EQ(join(member, voice_channel), "");
    media_event("participant_joined", voice_channel, member, "PA_1");
    announced();
    const auto now = std::chrono::steady_clock::now();

    deny_on_voice(member, Permission::Speak);
    // The denial went straight into the database, so the sweep is what notices it and passes it
    // on.
    rooms->sweep(now);
    EXPECT_EQ(media.calls.back(), "publish channel-" + voice_channel + " " + member + " off");
    const auto calls = media.calls.size();
    rooms->sweep(now);  // told once, not on every sweep
    EXPECT_EQ(media.calls.size(), calls);

    // Speak back but Stream taken: the microphone again, still no screen.
    db->prepare("DELETE FROM permission_overrides WHERE target_user_id = ?").bind_all(member).run();
    deny_on_voice(member, Permission::Stream);
    rooms->sweep(now);
    // The line ends in " on" with no " +screen": publishing is back, and the missing Stream right
    // is kept out of it.
    EXPECT_EQ(media.calls.back(), "publish channel-" + voice_channel + " " + member + " on");

    // Leaving the server: out of the room within a sweep.
    db->prepare("DELETE FROM server_members WHERE user_id = ?").bind_all(member).run();
    // Here a change in membership is noticed by the same sweep, which removes the person from the
    // room and announces it once.
    rooms->sweep(now);
    EXPECT_EQ(media.calls.back(), "remove channel-" + voice_channel + " " + member);
    EXPECT_EQ(announced(), std::vector<std::string>{"left " + member});
    EXPECT_TRUE(roster(voice_channel).empty());
}

TEST_F(VoiceTest, RostersAreRebuiltFromTheMediaServerAfterARestart) {
    // A fresh service knows nobody; the media server still holds two people and a stranger whose
    // token outlived their membership.
    media.listing = std::vector<voice::MediaRoom>{
        {"channel-" + voice_channel,
         {{member, "PA_1", "Member Name"}, {owner, "PA_2", "Owner Name"}, {outsider, "PA_3", ""}}},
        {"someone-elses-room", {{member, "PA_9", ""}}}};
    // The recorder answers at once, so the rosters are already rebuilt when this returns.
    rooms->reconcile();
    EXPECT_EQ(roster(voice_channel), (std::vector<std::string>{member, owner}));
    // The stranger's removal is the last call, although the listing goes on with another room. A
    // room whose name is not one of the service's channels is left alone, even with a known member
    // in it.
    EXPECT_EQ(media.calls.back(), "remove channel-" + voice_channel + " " + outsider);

    // A later listing without the member (a webhook was missed) drops them.
    announced();
    media.listing = std::vector<voice::MediaRoom>{
        {"channel-" + voice_channel, {{owner, "PA_2", "Owner Name"}}}};
    rooms->reconcile();
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{owner});
    // The owner is in both listings and so is not announced again; the difference alone is.
    EXPECT_EQ(announced(), std::vector<std::string>{"left " + member});
}

TEST_F(VoiceTest, RostersFollowAMediaServerThatStopsAnsweringAndComesBack) {
    // Shortened timings: unavailable after 1 s of silence, unconfirmed people forgotten after 3 s.
    voice::MediaHealthTimings timings;
    timings.unavailable_after = std::chrono::seconds(1);
    timings.forget_after = std::chrono::seconds(3);
    // Replaces the fixture's rooms with one that uses the short timings; it starts with empty
    // rosters, so the joins come after it.
    rooms = std::make_unique<voice::VoiceRooms>(*context, kMedia, &media, timings);
    ASSERT_EQ(join(member, voice_channel), "");
    ASSERT_EQ(join(owner, voice_channel), "");
    media_event("participant_joined", voice_channel, member, "PA_1");
    media_event("participant_joined", voice_channel, owner, "PA_2");
    announced();
    const auto now = std::chrono::steady_clock::now();
    using std::chrono::milliseconds;

    // A single missed answer changes nothing anyone sees.
    media.answering = false;
    rooms->check_media(now);
    media.answering = true;
    // The silence lasted half a second, less than the one second after which the server counts as
    // unavailable.
    rooms->check_media(now + milliseconds(500));
    EXPECT_EQ(roster(voice_channel), (std::vector<std::string>{member, owner}));
    EXPECT_TRUE(announced().empty());

    // Silent since two seconds ago: joins are refused at once, the rosters still stand.
    media.answering = false;
    // join() takes no point on the steady clock, so the outage is dated back instead of the time
    // being moved forward. Two seconds is past the 1 second for refusing joins and short of the 3
    // seconds for forgetting people.
    const auto down = now - std::chrono::seconds(2);
    rooms->check_media(down);
    // The outsider would otherwise get voice.channel_not_found, so the media server's state is
    // looked at before the channel and the membership.
    EXPECT_EQ(join(outsider, voice_channel), "voice.media_server_unavailable");
    EXPECT_EQ(join(member, voice_channel), "voice.media_server_unavailable");
    rooms->check_media(now);
    EXPECT_EQ(roster(voice_channel), (std::vector<std::string>{member, owner}));
    EXPECT_TRUE(announced().empty());

    // Past the forget time: everyone it can no longer confirm leaves, once, without asking the
    // server that does not answer to remove them.
    const auto calls = media.calls.size();
    // The silence began at now - 2 s, so this is 3.5 seconds of it, past the forget time of 3.
    rooms->check_media(now + milliseconds(1500));
    EXPECT_TRUE(roster(voice_channel).empty());
    EXPECT_EQ(announced(), (std::vector<std::string>{"left " + member, "left " + owner}));
    // Five seconds of silence: the rosters are already empty, so nobody is announced as leaving a
    // second time.
    rooms->check_media(now + milliseconds(3000));
    EXPECT_TRUE(announced().empty());
    EXPECT_EQ(media.calls.size(), calls);

    // It answers again: the rosters are rebuilt from its listing and joins work again.
    media.answering = true;
    media.listing = std::vector<voice::MediaRoom>{
        {"channel-" + voice_channel,
         {{owner, "PA_3", "Owner Name"}, {member, "PA_4", "Member Name"}}}};
    rooms->check_media(now + milliseconds(3500));
    EXPECT_EQ(roster(voice_channel), (std::vector<std::string>{owner, member}));
    // They were announced as gone, so coming back counts as joining anew, in the order of the
    // listing.
    EXPECT_EQ(announced(), (std::vector<std::string>{"joined " + owner, "joined " + member}));
    EXPECT_EQ(join(member, voice_channel), "");
}

// A node of a cluster that gets the lease whenever it asks.
class ClusterLeadership final : public voice::Leadership {
  public:
    // Grants the lease at once and counts the request. Since it never refuses, a count that stands
    // still shows that the service did not ask.
    void if_leading(std::function<void(bool)> act) override {
        ++asked;
        act(false);
    }
    int asked = 0;
};

TEST_F(VoiceTest, InAClusterANodeWhoseMediaServerIsSilentLeavesTheUpkeepToOthers) {
    voice::MediaHealthTimings timings;
    timings.unavailable_after = std::chrono::seconds(1);
    timings.forget_after = std::chrono::seconds(3);
    ClusterLeadership leadership;
    // Passing a leadership is what makes this a node of a cluster; the other tests here leave it
    // out and do their upkeep alone.
    rooms = std::make_unique<voice::VoiceRooms>(*context, kMedia, &media, timings, nullptr,
                                                &leadership);
    ASSERT_EQ(join(member, voice_channel), "");
    media_event("participant_joined", voice_channel, member, "PA_1");
    announced();
    const auto now = std::chrono::steady_clock::now();
    rooms->sweep(now);
    EXPECT_EQ(leadership.asked, 1);

    // Its media server silent past the forget time: alone it would forget everyone; in a
    // cluster the rooms may well live on, so it stops asking for the lease and forgets nobody.
    media.answering = false;
    rooms->check_media(now - std::chrono::seconds(5));
    // Five seconds of silence against a forget time of three. The test above empties the rosters
    // in the same position without a leadership.
    rooms->check_media(now);
    rooms->sweep(now);
    rooms->reconcile();
    // Neither the sweep nor reconcile() asked, so the count still stands at the one from before
    // the silence.
    EXPECT_EQ(leadership.asked, 1);
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{member});
    EXPECT_TRUE(announced().empty());

    // Answering again, it asks again and reads the listing.
    media.answering = true;
    media.listing = std::vector<voice::MediaRoom>{
        {"channel-" + voice_channel, {{member, "PA_1", "Member Name"}}}};
    // This single call both notices that the server answers and takes up the upkeep again, asking
    // for the lease once on the way. The listing names the same session, so the member simply
    // stays.
    rooms->check_media(now + std::chrono::seconds(1));
    EXPECT_EQ(leadership.asked, 2);
    EXPECT_EQ(roster(voice_channel), std::vector<std::string>{member});
}

TEST_F(VoiceTest, TheVoiceAreaEndsWithTheEventLoopItRunsOn) {
    // Its upkeep timer and room-API client belong to the loop; they must not outlive it (the
    // service's loop ends before the process does). Under the sanitizers a timer left behind is
    // a use after free when the next area replaces it or the process exits.
    hub::Hub hub;
    // The second run registers the routes again after the first loop is gone, which is when
    // something left over from the first would be touched.
    for (int run = 0; run < 2; ++run) {
        http::Router router;
        // Declared after the router, so the loop is destroyed first at the end of each run.
        boost::asio::io_context io;
        voice::register_voice_routes(router, *context, kMedia, &io, hub);
        // Returns after 20 ms even with work still waiting, so the loop ends with the upkeep timer
        // possibly pending.
        io.run_for(std::chrono::milliseconds(20));
    }
}

TEST_F(VoiceTest, VoiceStateShowsOnlyChannelsTheCallerMaySee) {
    deny_on_voice(member, Permission::ViewChannel);
    // A member who may not see the channel gets an empty list and no error, while somebody outside
    // the server is refused altogether.
    EXPECT_TRUE(rooms->server_state(created.server_id, member).empty());
    EXPECT_EQ(rooms->server_state(created.server_id, owner).size(), 1u);
    EXPECT_THROW(rooms->server_state(created.server_id, outsider), http::ApiError);
}

}  // namespace

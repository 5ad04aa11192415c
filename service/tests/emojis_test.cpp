/*
 * Drives the emoji and reaction routes through a router backed by a test database, an upload
 * service and a recorder for the events they send. An emoji takes two steps: a session request and
 * a multipart post store the image under an object key, then a create call turns that key into an
 * emoji. The fixture's helpers wrap these steps, so the tests mostly compare status codes and
 * JSON. Permissions are varied by overwriting a server's default role, and the change applies from
 * the next call on. Each test builds its own users, servers, one message and a storage directory,
 * which is removed afterwards.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "emojis/emoji_routes.hpp"
#include "http/api_error.hpp"
#include "http/router.hpp"
#include "messages/message_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/migrations.hpp"
#include "support/recording_events.hpp"
#include "support/route_calls.hpp"
#include "support/test_database.hpp"
#include "uploads/upload_service.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using permissions::Permission;
using test_support::RecordingEvents;

// The form body and the content-type header must use the same boundary, so both are built from
// this constant. It must not occur inside a field value or the file bytes.
constexpr const char* kBoundary = "EmojiForm";

using test_support::Answer;

// Two servers: "Home" (owner, member) and "Other" (owner, member); the outsider is in neither.
// The routes run through a real router, a real upload store and recorded events.
class EmojisTest : public ::testing::Test {
  protected:
    // The order matters: users need the database, servers need their owner, and the context needs
    // the upload service before the routes are registered with it.
    void SetUp() override {
        // sodium_init gives 0 the first time, 1 when it has already run and -1 on failure, so
        // later tests in the same process pass too.
        ASSERT_GE(sodium_init(), 0);
        // The process id and test name keep parallel runs apart; otherwise one test's TearDown
        // could delete another's files.
        dir = std::filesystem::temp_directory_path() /
              ("murmika-emojis-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        db = test_support::test_database();
        owner = add_user("owner");
        member = add_user("member");
        outsider = add_user("outsider");
        home = servers::create_server(*db, owner, "Home");
        other = servers::create_server(*db, owner, "Other");
        servers::add_member(*db, home.server_id, member);
        servers::add_member(*db, other.server_id, member);
        // The base address given here comes back at the front of each emoji's imageUrl, which a
        // test below compares in full.
        uploads = std::make_unique<uploads::UploadService>(*db, dir / "objects",
                                                           std::string(32, 'k'), "http://svc");
        // The context gets a plain pointer to the upload service; ownership stays with the
        // fixture.
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, uploads.get()});
        // The x-user header is taken as the user id as it stands, so a test can act as anyone by
        // passing an id. An empty header ends in an unauthorized error.
        router.set_authenticator([](const http::Request& r) {
            const auto user = r.header("x-user");
            if (user.empty()) throw http::ApiError::unauthorized("auth.missing", "No user.");
            return user;
        });
        emojis::register_emoji_routes(router, *context);
        messages::register_reaction_routes(router, *context);
        message_id = "m1";
        // The message is written straight to the table because the message routes are not
        // registered here. It sits in Home's general channel and is the target of every reaction
        // in these tests.
        db->prepare(
              "INSERT INTO channel_messages(id, channel_id, author_id, content, created_at) "
              "VALUES (?, ?, ?, 'hi', '2026-01-01T00:00:00Z')")
            .bind_all(message_id, home.general_channel_id, owner)
            .run();
    }
    // Runs while the members are still alive, before the upload service is destroyed. A directory
    // that was never created is no error for remove_all.
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string add_user(const std::string& name) {
        return users::UserRepository(*db).create({name, name + "@example.test", name, {}}).id;
    }

    // Without a body argument the request carries JSON null.
    Answer call(const std::string& method, const std::string& path, const std::string& user,
                const json& body = nullptr) {
        return test_support::call_route(router, user, method, path, body);
    }

    // Asks for a session as `user` and posts the file; the object key, or "" when refused.
    std::string upload(const std::string& server_id, const std::string& user,
                       const std::string& type = "image/png") {
        // The declared size of 4 matches the four bytes "PNG!" posted below.
        const auto session =
            call("POST", "/api/servers/" + server_id + "/emojis/upload-session", user,
                 {{"fileName", "party.png"}, {"contentType", type}, {"size", 4}});
        // Any refusal, whatever its status, becomes an empty key. Tests that need the exact status
        // call the session route themselves.
        if (session.status != 200) return "";
        std::string body;
        // The fields the session handed out are copied unchanged, each as its own part, ahead of
        // the file. Every value has to be a JSON string, or get throws.
        for (const auto& [name, value] : session.body["fields"].items()) {
            body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                    name + "\"\r\n\r\n" + value.get<std::string>() + "\r\n";
        }
        // The file is the last part, and the two dashes after the final boundary close the form.
        body += std::string("--") + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"party.png\"\r\n"
                "Content-Type: " +
                type + "\r\n\r\nPNG!\r\n--" + kBoundary + "--\r\n";
        http::Request post;
        post.method = "POST";
        post.path = "/storage/uploads";
        // The header names the bare boundary; the two leading dashes belong only to the delimiters
        // in the body.
        post.headers["content-type"] = std::string("multipart/form-data; boundary=") + kBoundary;
        post.body = body;
        // The form goes to the upload service directly, not through the router. EXPECT is used
        // because ASSERT can only return from a void function.
        EXPECT_EQ(uploads->accept_form(post).status, 204);
        return session.body["objectKey"].get<std::string>();
    }

    Answer create(const std::string& server_id, const std::string& user, const std::string& name,
                  const std::string& object_key) {
        return call("POST", "/api/servers/" + server_id + "/emojis", user,
                    {{"name", name}, {"objectKey", object_key}, {"isAnimated", false}});
    }

    std::string create_ok(const std::string& server_id, const std::string& name) {
        // Each call uploads a fresh image, since a key that already backs an emoji is refused with
        // 400. The owner acts, so the server must be one of the owner's.
        const auto answer = create(server_id, owner, name, upload(server_id, owner));
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.body.value("id", "");
    }

    Answer react(const std::string& user, const std::string& method, const std::string& emoji_id) {
        // PUT adds and DELETE removes, with the same path and body. The message stays in Home
        // wherever the emoji comes from, which is what makes an emoji external.
        return call(method,
                    "/api/channels/" + home.general_channel_id + "/messages/" + message_id +
                        "/reactions/me",
                    user, {{"customEmojiId", emoji_id}});
    }

    void set_default_role(const std::string& server_id, permissions::PermissionSet perms) {
        // This replaces the role's whole permission set and adds nothing to it, so callers must
        // list ViewChannel again if members are to keep it.
        db->prepare(
              "UPDATE roles SET permissions = ? WHERE server_id = ? AND is_system_default = 1")
            .bind_all(static_cast<std::int64_t>(perms.bits()), server_id)
            .run();
    }

    std::filesystem::path dir;
    // Members are destroyed in reverse order, so the router, context and upload service go before
    // the database they were built on. Keep the database declared ahead of them.
    std::unique_ptr<store::Database> db;
    std::string owner, member, outsider, message_id;
    servers::CreatedServer home, other;
    std::unique_ptr<uploads::UploadService> uploads;
    RecordingEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    http::Router router;
};

}  // namespace

TEST_F(EmojisTest, OnlyManagersChangeEmojiAndOutsidersLearnNothing) {
    const auto emoji_id = create_ok(home.server_id, "party");
    const auto base = "/api/servers/" + home.server_id + "/emojis";
    const json session = {{"fileName", "a.png"}, {"contentType", "image/png"}, {"size", 4}};
    struct Case {
        std::string method, path, user;
        json body;
        int status;
    };
    // Members without the permission get 403, while outsiders get 404 and cannot tell that the
    // server exists. The member's create is refused with 403 although "k" was never uploaded, so
    // the permission is decided before the key. Deleting through Other fails even for its owner,
    // because the emoji belongs to Home. No row removes the emoji, so it is still there for the
    // rename below.
    const std::vector<Case> cases = {
        {"GET", base, outsider, nullptr, 404},
        {"POST", base + "/upload-session", member, session, 403},
        {"POST", base + "/upload-session", outsider, session, 404},
        {"POST", base, member, {{"name", "x"}, {"objectKey", "k"}}, 403},
        {"PATCH", base + "/" + emoji_id, member, {{"name", "renamed"}}, 403},
        {"PATCH", base + "/" + emoji_id, outsider, {{"name", "renamed"}}, 404},
        {"DELETE", base + "/" + emoji_id, member, nullptr, 403},
        {"DELETE", "/api/servers/" + other.server_id + "/emojis/" + emoji_id, owner, nullptr, 404},
        {"GET", base, member, nullptr, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.method, c.path, c.user, c.body).status, c.status)
            << c.method << " " << c.path << " as " << c.user;
    }

    // A role with ManageCustomEmoji lets the member manage.
    set_default_role(home.server_id, {Permission::ViewChannel, Permission::ManageCustomEmoji});
    EXPECT_EQ(call("PATCH", base + "/" + emoji_id, member, {{"name", "renamed"}}).status, 200);
    EXPECT_EQ(call("GET", base, member).body[0]["name"], "renamed");
}

TEST_F(EmojisTest, CreatedEmojiHasAPublicImageAndAUniqueValidName) {
    const auto key = upload(home.server_id, owner);
    // The spaces around the name are dropped before it is stored, as the next checks show.
    const auto created = create(home.server_id, owner, "  party  ", key);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.body["name"], "party");
    EXPECT_EQ(created.body["imageUrl"], "http://svc/storage/public/" + key);
    EXPECT_EQ(created.body["isExternal"], false);

    // The same image cannot back a second emoji; an image that was never uploaded, or was
    // uploaded by someone else, is refused.
    EXPECT_EQ(create(home.server_id, owner, "again", key).status, 400);
    EXPECT_EQ(create(home.server_id, owner, "ghost", "no-such-key").status, 400);
    set_default_role(home.server_id, {Permission::ViewChannel, Permission::ManageCustomEmoji});
    const auto members_key = upload(home.server_id, member);
    // Without the role change above, the member's upload would be refused and the key empty, and
    // the next 400 would no longer be about who uploaded the image.
    ASSERT_FALSE(members_key.empty());
    EXPECT_EQ(create(home.server_id, owner, "stolen", members_key).status, 400);

    struct NameCase {
        std::string name;
        int status;
    };
    // The length limit lies between 32 and 33 characters. Three spaces count as empty after
    // trimming, while a line break or tab inside a name is refused. "PARTY" clashes with the
    // "party" created above, so that emoji must still exist here.
    const std::vector<NameCase> names = {
        {"", 400},
        {"   ", 400},
        {std::string(33, 'a'), 400},
        {"two\nlines", 400},
        {std::string("tab\there"), 400},
        {"PARTY", 409},  // names are unique regardless of case
        {std::string(32, 'a'), 201},
        {"gülümseme", 201},
    };
    for (const auto& c : names) {
        // A new image for every row means a 400 can only come from the name, not from a used key.
        EXPECT_EQ(create(home.server_id, owner, c.name, upload(home.server_id, owner)).status,
                  c.status)
            << "name: " << c.name;
    }
    const auto second_id = create_ok(home.server_id, "second");
    // Renaming applies the same case-blind uniqueness as creating: "Party" meets the existing
    // "party".
    EXPECT_EQ(call("PATCH", "/api/servers/" + home.server_id + "/emojis/" + second_id, owner,
                   {{"name", "Party"}})
                  .status,
              409);
    // Another server may use the same name.
    create_ok(other.server_id, "party");
}

// The posted bytes are "PNG!" for every type, so the outcome here rests on the declared content
// type alone.
TEST_F(EmojisTest, OnlyPngGifAndWebpImagesAreAccepted) {
    EXPECT_FALSE(upload(home.server_id, owner, "image/png").empty());
    EXPECT_FALSE(upload(home.server_id, owner, "image/gif").empty());
    EXPECT_FALSE(upload(home.server_id, owner, "image/webp").empty());
    EXPECT_TRUE(upload(home.server_id, owner, "image/jpeg").empty());
    EXPECT_TRUE(upload(home.server_id, owner, "image/svg+xml").empty());
    // The declared 10 * 1024 * 1024 = 10485760 bytes are refused when the session is requested,
    // before any file is sent.
    const auto too_large =
        call("POST", "/api/servers/" + home.server_id + "/emojis/upload-session", owner,
             {{"fileName", "big.png"}, {"contentType", "image/png"}, {"size", 10 * 1024 * 1024}});
    EXPECT_EQ(too_large.status, 413);
}

TEST_F(EmojisTest, ListsMarkEmojiFromOtherServersAsExternal) {
    create_ok(home.server_id, "home_one");
    create_ok(other.server_id, "other_one");
    // The member is never added to this server, so its emoji must stay out of the member's lists.
    const auto lonely = servers::create_server(*db, owner, "Lonely");
    create_ok(lonely.server_id, "not_for_member");

    const auto home_list = call("GET", "/api/servers/" + home.server_id + "/emojis", member).body;
    // Two entries: Home's own emoji first, then the one from Other. The third emoji is left out.
    ASSERT_EQ(home_list.size(), 2u) << home_list;
    EXPECT_EQ(home_list[0]["name"], "home_one");
    EXPECT_EQ(home_list[0]["isExternal"], false);
    EXPECT_EQ(home_list[1]["name"], "other_one");
    EXPECT_EQ(home_list[1]["isExternal"], true);
    EXPECT_EQ(home_list[1]["sourceServerName"], "Other");

    // Without UseExternalEmoji the server offers only its own.
    set_default_role(home.server_id, {Permission::ViewChannel});
    EXPECT_EQ(call("GET", "/api/servers/" + home.server_id + "/emojis", member).body.size(), 1u);

    // This list belongs to no server, so even Home's emoji counts as external. The member sees two
    // servers' emoji, the owner all three, and the outsider gets an empty array rather than an
    // error.
    const auto mine = call("GET", "/api/users/me/emojis", member).body;
    ASSERT_EQ(mine.size(), 2u) << mine;
    for (const auto& emoji : mine) EXPECT_EQ(emoji["isExternal"], true);
    EXPECT_EQ(call("GET", "/api/users/me/emojis", owner).body.size(), 3u);
    EXPECT_EQ(call("GET", "/api/users/me/emojis", outsider).body, json::array());
}

TEST_F(EmojisTest, ReactionsWithCustomEmojiFollowWhereTheEmojiComesFrom) {
    const auto own = create_ok(home.server_id, "own");
    const auto external = create_ok(other.server_id, "external");
    const auto lonely = servers::create_server(*db, owner, "Lonely");
    const auto unreachable = create_ok(lonely.server_id, "unreachable");

    const auto added = react(member, "PUT", own);
    ASSERT_EQ(added.status, 200) << added.body;
    ASSERT_EQ(added.body["reactions"].size(), 1u);
    const auto& reaction = added.body["reactions"][0];
    EXPECT_EQ(reaction["kind"], "custom");
    EXPECT_EQ(reaction["key"], own);
    // The field must be sent as null and not left out, because operator[] on a const json object
    // requires the key to exist.
    EXPECT_EQ(reaction["unicodeEmoji"], nullptr);
    EXPECT_EQ(reaction["customEmoji"]["name"], "own");
    EXPECT_EQ(reaction["customEmoji"]["isExternal"], false);
    EXPECT_EQ(reaction["reactedByCurrentUser"], true);

    const auto external_added = react(member, "PUT", external);
    ASSERT_EQ(external_added.status, 200) << external_added.body;
    // The reaction added first keeps index 0, so the external one is at index 1.
    EXPECT_EQ(external_added.body["reactions"][1]["customEmoji"]["sourceServerName"], "Other");

    struct Case {
        std::string user, emoji_id;
        int status;
    };
    // An id of 65 characters or none is rejected as malformed with 400, while a plausible but
    // unknown id gives 404, the same answer as an emoji the member cannot reach.
    const std::vector<Case> refused = {
        {member, unreachable, 404},  // from a server the member is not in
        {member, "no-such-emoji", 404},
        {member, std::string(65, 'x'), 400},
        {member, "", 400},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(react(c.user, "PUT", c.emoji_id).status, c.status) << c.emoji_id;
    }
    // External emoji need UseExternalEmoji in the channel; removing needs nothing.
    set_default_role(home.server_id, {Permission::ViewChannel, Permission::AddReactions,
                                      Permission::ReadMessageHistory});
    // The external reaction was added while the permission was still there, so there is something
    // to take back. Adding it again then fails, whereas repeating the PUT of the own emoji still
    // answers 200.
    EXPECT_EQ(react(member, "DELETE", external).status, 200);
    EXPECT_EQ(react(member, "PUT", external).status, 403);
    EXPECT_EQ(react(member, "PUT", own).status, 200);

    // The owner asks, yet the answer names the member, so details show who reacted and not the
    // caller.
    const auto details = call("GET",
                              "/api/channels/" + home.general_channel_id + "/messages/" +
                                  message_id + "/reactions/details?customEmojiId=" + own,
                              owner);
    ASSERT_EQ(details.status, 200) << details.body;
    ASSERT_EQ(details.body["reactions"].size(), 1u);
    EXPECT_EQ(details.body["reactions"][0]["users"][0]["userId"], member);
}

TEST_F(EmojisTest, DeletingAnEmojiTakesItsReactionsAndImageAlong) {
    const auto emoji_id = create_ok(home.server_id, "gone");
    ASSERT_EQ(react(member, "PUT", emoji_id).status, 200);
    // A second, Unicode reaction stays on the message, so the check below can tell removing one
    // emoji's reactions from clearing them all.
    ASSERT_EQ(call("PUT",
                   "/api/channels/" + home.general_channel_id + "/messages/" + message_id +
                       "/reactions/me",
                   member, {{"unicodeEmoji", "🎉"}})
                  .status,
              200);
    // The object key has to be read before the delete, because the row that holds it goes away
    // with the emoji.
    auto row = db->prepare("SELECT object_key FROM server_emojis WHERE id = ?");
    row.bind_all(emoji_id);
    ASSERT_TRUE(row.step());
    const auto key = row.text(0);
    // Clearing here makes the last recorded event one that the delete caused.
    events.sent.clear();

    EXPECT_EQ(
        call("DELETE", "/api/servers/" + home.server_id + "/emojis/" + emoji_id, owner).status,
        204);
    EXPECT_EQ(call("GET", "/api/servers/" + home.server_id + "/emojis", owner).body, json::array());
    EXPECT_FALSE(uploads->find(key).has_value());
    ASSERT_FALSE(events.sent.empty());
    // The last event must be the reaction update, and its payload carries the reactions that
    // remain after the delete.
    const auto& update = events.sent.back();
    EXPECT_EQ(update.event, "MessageReactionUpdated");
    ASSERT_EQ(update.payload["reactions"].size(), 1u);
    EXPECT_EQ(update.payload["reactions"][0]["unicodeEmoji"], "🎉");
    EXPECT_EQ(react(member, "PUT", emoji_id).status, 404);
}

// Who may call what: every route of the service, called by five kinds of caller against one
// seeded community, with the status each must get. The rows are checked against the router's
// own list, so a new route without a row fails here, by name, until someone decides who may
// call it.

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/areas.hpp"
#include "app/service_context.hpp"
#include "auth/access_tokens.hpp"
#include "auth/authenticator.hpp"
#include "auth/session_tokens.hpp"
#include "http/router.hpp"
#include "hub/hub.hpp"
#include "hub/hub_endpoint.hpp"
#include "link_previews/preview_resolver.hpp"
#include "servers/server_creation.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "support/database_snapshot.hpp"
#include "support/test_database.hpp"
#include "uploads/upload_service.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;

// The values index the expected statuses, the names, the answers and the user ids, so their order
// has to match the columns of every row. caller_count must stay last because it sizes those
// arrays, and anonymous must stay first because seed() starts creating accounts at the value after
// it.
enum Caller { anonymous, outsider, member, moderator, owner, caller_count };
// Used twice: as the usernames of the seeded accounts and as labels in failure messages.
constexpr std::array<const char*, caller_count> kCallerNames = {"anonymous", "outsider", "member",
                                                                "moderator", "owner"};

// One route with its expected statuses. The route text is compared as a whole with the router's
// list, parameter names included. If a row gives fewer than five numbers, the rest become 0, which
// no caller is expected to get, so the omission shows up as a failure.
struct Row {
    std::string route;                       // "METHOD /pattern" as the router lists it
    std::array<int, caller_count> expected;  // anonymous, outsider, member, moderator, owner
    std::string body = "";                   // JSON ("{}" if empty on POST/PUT/PATCH), {name} too
};

// The community every call sees (restored before each call):
// "Home" is owned by owner; moderator holds a role with the moderation permissions (no
// ManageRoles, ManageServerSettings or channel management); member holds only @everyone;
// outsider owns "Elsewhere" and is in nothing else. {userId} names the member, {messageId} the
// member's message in #general, {roleId} the moderators' role, {code}/{inviteId} the owner's
// invite, {emojiId} an emoji of Home; {objectKey} and {attachmentId} name nothing stored.
// {friendshipId} is the moderator's pending request to the member; {conversationId} the direct
// conversation of owner and member, where {messageId} is the member's message in it.
//
// A new route: add one line, in order, with the status each caller should get (the failure
// message of EveryRouteHasARowAndEveryRowARoute prints what it answers today; check it).
// Reading a row: 401 without a token; outsiders get 404 for anything inside a server they are
// not in (they learn nothing, not even that it exists); 403 is a member without the permission;
// 400 for an allowed caller means the (deliberately empty) body was refused after the access
// checks passed.
const std::vector<Row>& rows() {
    // Built once, on the first call, and shared by both tests. The order of the rows is for
    // readers only: the database is restored before each call, so no row depends on an earlier
    // one.
    static const std::vector<Row> table = {
        // clang-format off
        {"POST /api/auth/handoff", {401, 201, 201, 201, 201}},
        {"POST /api/auth/handoff/exchange", {400, 400, 400, 400, 400}},
        {"POST /api/auth/login", {400, 400, 400, 400, 400}},
        {"POST /api/auth/logout", {400, 400, 400, 400, 400}},
        {"POST /api/auth/refresh", {400, 400, 400, 400, 400}},
        {"POST /api/auth/register", {400, 400, 400, 400, 400}},
        {"POST /api/channels/{channelId}/interactions/commands", {401, 404, 400, 400, 400}},
        {"GET /api/channels/{channelId}/messages", {401, 404, 200, 200, 200}},
        {"POST /api/channels/{channelId}/messages", {401, 404, 201, 201, 201},
         R"({"content": "hi"})"},
        {"POST /api/channels/{channelId}/messages/attachments/upload-session", {401, 404, 400, 400, 400}},
        {"GET /api/channels/{channelId}/messages/search", {401, 404, 400, 400, 400}},
        {"DELETE /api/channels/{channelId}/messages/{messageId}", {401, 404, 204, 204, 204}},
        {"PATCH /api/channels/{channelId}/messages/{messageId}", {401, 404, 200, 403, 403},
         R"({"content": "edited"})"},
        {"GET /api/channels/{channelId}/messages/{messageId}/attachments/{attachmentId}/access-url", {401, 404, 404, 404, 404}},
        {"GET /api/channels/{channelId}/messages/{messageId}/context", {401, 404, 200, 200, 200}},
        {"DELETE /api/channels/{channelId}/messages/{messageId}/pin", {401, 404, 403, 200, 200}},
        {"PUT /api/channels/{channelId}/messages/{messageId}/pin", {401, 404, 403, 200, 200}},
        {"DELETE /api/channels/{channelId}/messages/{messageId}/reactions", {401, 404, 403, 204, 204}},
        {"GET /api/channels/{channelId}/messages/{messageId}/reactions/details", {401, 404, 400, 400, 400}},
        {"DELETE /api/channels/{channelId}/messages/{messageId}/reactions/me", {401, 404, 400, 400, 400}},
        {"PUT /api/channels/{channelId}/messages/{messageId}/reactions/me", {401, 404, 400, 400, 400}},
        {"DELETE /api/channels/{channelId}/messages/{messageId}/reactions/users/{userId}", {401, 404, 403, 400, 400}},
        {"POST /api/channels/{channelId}/messages/{messageId}/report", {401, 404, 400, 204, 204}},
        {"GET /api/channels/{channelId}/pins", {401, 404, 200, 200, 200}},
        {"GET /api/channels/{channelId}/read-state", {401, 404, 200, 200, 200}},
        {"PUT /api/channels/{channelId}/read-state", {401, 404, 200, 200, 200},
         R"({"lastReadMessageId": "{messageId}"})"},
        {"POST /api/channels/{channelId}/voice/join", {401, 503, 503, 503, 503}},
        {"POST /api/channels/{channelId}/voice/leave", {401, 204, 204, 204, 204}},
        {"GET /api/conversations", {401, 200, 200, 200, 200}},
        {"POST /api/conversations/direct/{userId}", {401, 201, 400, 201, 200}},
        {"POST /api/conversations/group", {401, 400, 400, 400, 400}},
        {"GET /api/conversations/{conversationId}", {401, 404, 200, 404, 200}},
        {"PATCH /api/conversations/{conversationId}", {401, 404, 400, 404, 400}},
        {"POST /api/conversations/{conversationId}/members", {401, 404, 400, 404, 400}},
        {"GET /api/conversations/{conversationId}/messages", {401, 404, 200, 404, 200}},
        {"POST /api/conversations/{conversationId}/messages", {401, 404, 201, 404, 201},
         R"({"content": "hi"})"},
        {"DELETE /api/conversations/{conversationId}/messages/{messageId}", {401, 404, 204, 404, 403}},
        {"PATCH /api/conversations/{conversationId}/messages/{messageId}", {401, 404, 400, 404, 403}},
        {"GET /api/conversations/{conversationId}/messages/{messageId}/context", {401, 404, 200, 404, 200}},
        {"DELETE /api/conversations/{conversationId}/messages/{messageId}/reactions", {401, 404, 403, 404, 403}},
        {"GET /api/conversations/{conversationId}/messages/{messageId}/reactions/details", {401, 404, 400, 404, 400}},
        {"DELETE /api/conversations/{conversationId}/messages/{messageId}/reactions/me", {401, 404, 400, 404, 400}},
        {"PUT /api/conversations/{conversationId}/messages/{messageId}/reactions/me", {401, 404, 400, 404, 400}},
        {"POST /api/conversations/{conversationId}/messages/{messageId}/report", {401, 404, 400, 404, 204}},
        {"POST /api/conversations/{conversationId}/voice/join", {401, 503, 503, 503, 503}},
        {"POST /api/conversations/{conversationId}/voice/leave", {401, 404, 204, 404, 204}},
        {"GET /api/conversations/{conversationId}/voice/participants", {401, 404, 200, 404, 200}},
        {"POST /api/conversations/{conversationId}/voice/ping", {401, 404, 204, 404, 204}},
        {"GET /api/friends", {401, 200, 200, 200, 200}},
        {"POST /api/friends/blocks", {401, 400, 400, 400, 400}},
        {"DELETE /api/friends/blocks/{userId}", {401, 204, 204, 204, 204}},
        {"POST /api/friends/requests", {401, 400, 400, 400, 400}},
        {"DELETE /api/friends/requests/{friendshipId}", {401, 404, 404, 204, 404}},
        {"POST /api/friends/requests/{friendshipId}/accept", {401, 404, 200, 404, 404}},
        {"POST /api/friends/requests/{friendshipId}/reject", {401, 404, 204, 404, 404}},
        {"GET /api/friends/search", {401, 400, 400, 400, 400}},
        {"DELETE /api/friends/{userId}", {401, 404, 404, 404, 404}},
        {"GET /api/invites/{code}", {401, 200, 200, 200, 200}},
        {"POST /api/invites/{code}/join", {401, 200, 409, 409, 409}},
        {"GET /api/legal/catalog", {200, 200, 200, 200, 200}},
        {"POST /api/link-previews/resolve", {401, 400, 400, 400, 400}},
        {"GET /api/notifications", {401, 200, 200, 200, 200}},
        {"GET /api/notifications/channel-tag-counts", {401, 200, 200, 200, 200}},
        {"POST /api/notifications/read", {401, 400, 400, 400, 400}},
        {"GET /api/notifications/unread-count", {401, 200, 200, 200, 200}},
        {"GET /api/servers", {401, 200, 200, 200, 200}},
        {"POST /api/servers", {401, 400, 400, 400, 400}},
        {"DELETE /api/servers/{serverId}", {401, 404, 403, 403, 204}},
        {"GET /api/servers/{serverId}", {401, 404, 200, 200, 200}},
        {"PATCH /api/servers/{serverId}", {401, 404, 403, 403, 200},
         R"({"name": "Renamed"})"},
        {"DELETE /api/servers/{serverId}/background", {401, 404, 403, 403, 200}},
        {"POST /api/servers/{serverId}/background/complete", {401, 404, 403, 403, 400}},
        {"POST /api/servers/{serverId}/background/upload-session", {401, 404, 403, 403, 400}},
        {"GET /api/servers/{serverId}/bans", {401, 404, 403, 200, 200}},
        {"GET /api/servers/{serverId}/categories/{categoryId}/permissions", {401, 404, 403, 403, 200}},
        {"PUT /api/servers/{serverId}/categories/{categoryId}/permissions", {401, 404, 403, 403, 400}},
        {"GET /api/servers/{serverId}/channels", {401, 404, 200, 200, 200}},
        {"POST /api/servers/{serverId}/channels", {401, 404, 403, 403, 201},
         R"({"name": "new", "type": "text", "categoryId": null})"},
        {"GET /api/servers/{serverId}/channels/categories", {401, 404, 200, 200, 200}},
        {"POST /api/servers/{serverId}/channels/categories", {401, 404, 403, 403, 201},
         R"({"name": "New"})"},
        {"DELETE /api/servers/{serverId}/channels/categories/{categoryId}", {401, 404, 403, 403, 204}},
        {"PATCH /api/servers/{serverId}/channels/categories/{categoryId}", {401, 404, 403, 403, 200},
         R"({"name": "Renamed"})"},
        {"PUT /api/servers/{serverId}/channels/layout", {401, 404, 403, 403, 204}},
        {"DELETE /api/servers/{serverId}/channels/{channelId}", {401, 404, 403, 403, 204}},
        {"PATCH /api/servers/{serverId}/channels/{channelId}", {401, 404, 403, 403, 200},
         R"({"name": "renamed"})"},
        {"GET /api/servers/{serverId}/channels/{channelId}/permissions", {401, 404, 403, 403, 200}},
        {"PUT /api/servers/{serverId}/channels/{channelId}/permissions", {401, 404, 403, 403, 400}},
        {"GET /api/servers/{serverId}/commands", {401, 404, 200, 200, 200}},
        {"GET /api/servers/{serverId}/emojis", {401, 404, 200, 200, 200}},
        {"POST /api/servers/{serverId}/emojis", {401, 404, 403, 403, 400}},
        {"POST /api/servers/{serverId}/emojis/upload-session", {401, 404, 403, 403, 400}},
        {"DELETE /api/servers/{serverId}/emojis/{emojiId}", {401, 404, 403, 403, 204}},
        {"PATCH /api/servers/{serverId}/emojis/{emojiId}", {401, 404, 403, 403, 200},
         R"({"name": "renamed"})"},
        {"DELETE /api/servers/{serverId}/icon", {401, 404, 403, 403, 200}},
        {"POST /api/servers/{serverId}/icon/complete", {401, 404, 403, 403, 400}},
        {"POST /api/servers/{serverId}/icon/upload-session", {401, 404, 403, 403, 400}},
        {"GET /api/servers/{serverId}/invites", {401, 404, 403, 403, 200}},
        {"POST /api/servers/{serverId}/invites", {401, 404, 201, 201, 201}},
        {"POST /api/servers/{serverId}/invites/direct-messages", {401, 404, 400, 400, 400}},
        {"DELETE /api/servers/{serverId}/invites/{inviteId}", {401, 404, 403, 403, 204}},
        {"GET /api/servers/{serverId}/members", {401, 404, 200, 200, 200}},
        {"GET /api/servers/{serverId}/members/directory", {401, 404, 200, 200, 200}},
        {"DELETE /api/servers/{serverId}/members/{userId}", {401, 404, 403, 204, 204}},
        {"DELETE /api/servers/{serverId}/members/{userId}/ban", {401, 404, 403, 404, 404}},
        {"PUT /api/servers/{serverId}/members/{userId}/ban", {401, 404, 403, 204, 204}},
        {"PUT /api/servers/{serverId}/members/{userId}/mute", {401, 404, 403, 400, 400}},
        {"PUT /api/servers/{serverId}/members/{userId}/roles", {401, 404, 403, 403, 204}},
        {"DELETE /api/servers/{serverId}/members/{userId}/timeout", {401, 404, 403, 204, 204}},
        {"PUT /api/servers/{serverId}/members/{userId}/timeout", {401, 404, 403, 400, 400}},
        {"PUT /api/servers/{serverId}/members/{userId}/voice-channel", {401, 404, 403, 400, 400}},
        {"DELETE /api/servers/{serverId}/membership", {401, 404, 204, 204, 400}},
        {"PUT /api/servers/{serverId}/membership/mentions", {401, 404, 400, 400, 400}},
        {"GET /api/servers/{serverId}/moderation/logs", {401, 404, 403, 200, 200}},
        {"GET /api/servers/{serverId}/read-states", {401, 404, 200, 200, 200}},
        {"GET /api/servers/{serverId}/roles", {401, 404, 200, 200, 200}},
        {"POST /api/servers/{serverId}/roles", {401, 404, 403, 403, 201}},
        {"PUT /api/servers/{serverId}/roles/order", {401, 404, 403, 403, 400}},
        {"DELETE /api/servers/{serverId}/roles/{roleId}", {401, 404, 403, 403, 204}},
        {"PATCH /api/servers/{serverId}/roles/{roleId}", {401, 404, 403, 403, 200}},
        {"GET /api/servers/{serverId}/voice-state", {401, 404, 200, 200, 200}},
        {"GET /api/users/me", {401, 200, 200, 200, 200}},
        {"PATCH /api/users/me", {401, 200, 200, 200, 200}},
        {"DELETE /api/users/me/avatar", {401, 200, 200, 200, 200}},
        {"POST /api/users/me/avatar/complete", {401, 400, 400, 400, 400}},
        {"POST /api/users/me/avatar/upload-session", {401, 400, 400, 400, 400}},
        {"GET /api/users/me/emojis", {401, 200, 200, 200, 200}},
        {"GET /api/users/{userId}/note", {401, 200, 200, 200, 200}},
        {"PUT /api/users/{userId}/note", {401, 200, 200, 200, 200}},
        {"GET /api/users/{userId}/profile", {401, 200, 200, 200, 200}},
        {"POST /api/voice/media-events", {404, 404, 404, 404, 404}},
        {"POST /hubs/chat/negotiate", {401, 200, 200, 200, 200}},
        {"GET /storage/objects/{objectKey}", {403, 403, 403, 403, 403}},
        {"GET /storage/public/{objectKey}", {404, 404, 404, 404, 404}},
        {"POST /storage/uploads", {400, 400, 400, 400, 400}},
        // clang-format on
    };
    return table;
}

// Builds the same text as Row::route, for example "GET /api/friends". The parameter names count
// too: a row with {id} where the router has {userId} fails twice, as a row without a route and as
// a route without a row.
std::string row_key(const http::RouteInfo& route) {
    return route.method + " " + route.pattern;
}

// Both tests share one World, because building it means setting up the database, the routes and
// the whole community. Isolation comes from restoring the database before each observed call. What
// lives outside the database, such as the hub object and the upload directory, is not rewound by
// that.
class AuthorizationMatrix : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { world = std::make_unique<World>(); }
    // Destroying the world here, and not at program exit, runs its destructor while the test
    // program is still fully alive, and that destructor removes the temporary directory.
    static void TearDownTestSuite() { world.reset(); }

    // The service assembled in process: storage, tokens, router, hub and uploads, with the seeded
    // ids that fill route patterns. Members are constructed in the order they are declared,
    // whatever the initialiser list says, so each one must be declared after those it is built
    // from. context takes in most of the others and therefore comes after them.
    struct World {
        // The process id in the directory name keeps test programs running at the same time out of
        // each other's files. The body then works in a fixed order: authenticator, routes, seed
        // data, snapshot. Seeding sends requests through the router, and the snapshot has to
        // contain what seeding wrote.
        World()
            : dir(std::filesystem::temp_directory_path() /
                  ("murmika-matrix-" + std::to_string(::getpid()))),
              db(test_support::test_database()),
              access_tokens(std::string(32, 'a')),
              session_tokens(*db),
              authenticator(*db, access_tokens),
              uploads(*db, dir / "objects", std::string(32, 'u'), "http://127.0.0.1:1"),
              config{dir, "http://127.0.0.1:1", std::nullopt, false, "test-node"},
              previews(link_previews::address_policy(false)),
              context{config,         *db, router,   hub, uploads, access_tokens,
                      session_tokens, &io, &previews} {
            // The lambda keeps a pointer to this World. That stays valid because the World is held
            // by a unique_ptr and is not moved after construction.
            router.set_authenticator([this](const http::Request& request) {
                return authenticator.authenticate(request);
            });
            // These three calls put the routes on the router, and router.routes() is what the
            // first test compares with the table. An area that is not installed here would be
            // missing from that list, and its rows would be reported as rows without a route.
            hub::add_hub_routes(router, hub);
            uploads.add_routes(router);
            app::install_areas(context);
            seed();
            // Taken last, so that restoring brings back the complete community. A snapshot taken
            // before seed() would leave every id in params pointing at nothing.
            snapshot = std::make_unique<test_support::DatabaseSnapshot>(*db);
        }
        // The body of a destructor runs before the members are destroyed, so the database and the
        // upload service still exist while their directory is removed.
        ~World() { std::filesystem::remove_all(dir); }

        std::string add_user(const std::string& name) {
            // Accounts go straight into the repository, without the registration route, and get an
            // access token at once. The token is kept in memory under the user id. Restoring the
            // snapshot brings back the same ids, so the tokens go on matching their users.
            const auto id =
                users::UserRepository(*db).create({name, name + "@example.test", name, {}}).id;
            tokens[id] = access_tokens.issue(id, name);
            return id;
        }

        json call_ok(const std::string& method, const std::string& path, const std::string& user,
                     const json& body) {
            const auto answer = send(method, path, user, body.dump());
            // EXPECT is used because gtest's ASSERT macros work only in functions returning void.
            // A failed seeding call is therefore recorded with its answer, and the run goes on. An
            // empty body, as with a 204, becomes a null json value, since parsing an empty string
            // would throw.
            EXPECT_LT(answer.status, 300) << method << " " << path << ": " << answer.body;
            return answer.body.empty() ? json() : json::parse(answer.body);
        }

        void seed() {
            // Starts after anonymous, whose entry in users stays an empty string. send() takes an
            // empty user to mean that no token is sent.
            for (int caller = outsider; caller < caller_count; ++caller) {
                users[caller] = add_user(kCallerNames[static_cast<std::size_t>(caller)]);
            }
            home = servers::create_server(*db, users[owner], "Home");
            // The outsider owns a server too, so the 404 answers in its column cannot be explained
            // by an account that belongs to no server at all.
            servers::create_server(*db, users[outsider], "Elsewhere");
            servers::add_member(*db, home.server_id, users[moderator]);
            servers::add_member(*db, home.server_id, users[member]);
            const auto& server = home.server_id;
            params["serverId"] = server;
            params["channelId"] = home.general_channel_id;
            params["categoryId"] = home.text_category_id;
            // {userId} is the member, so in the member's own column such a route is a call on
            // oneself. That explains the 400 for the member on POST
            // /api/conversations/direct/{userId}, where the outsider gets 201.
            params["userId"] = users[member];

            const auto role =
                call_ok("POST", "/api/servers/" + server + "/roles", users[owner], json::object());
            params["roleId"] = role["id"].get<std::string>();
            // The role is created with an empty body first, then named and given its permissions
            // here. These decide the moderator's column: with BanMembers it reads the bans (200),
            // but it holds nothing that allows editing the server or its roles (403).
            call_ok("PATCH", "/api/servers/" + server + "/roles/" + params["roleId"], users[owner],
                    {{"name", "Moderators"},
                     {"permissions",
                      {"KickMembers", "BanMembers", "TimeoutMembers", "MuteMembers", "MoveMembers",
                       "ManageMessages", "ManageReactions"}}});
            // Done by the owner, since changing a member's roles is refused to the moderator, as
            // the row for this same route states.
            call_ok("PUT", "/api/servers/" + server + "/members/" + users[moderator] + "/roles",
                    users[owner], {{"roleIds", {params["roleId"]}}});

            // The code and the id of one invite serve different routes: joining goes by code,
            // deleting by id. All but the outsider are already in Home, which is why joining gives
            // 200 for the outsider and 409 for the other three.
            const auto invite = call_ok("POST", "/api/servers/" + server + "/invites", users[owner],
                                        json::object());
            params["code"] = invite["code"].get<std::string>();
            params["inviteId"] = invite["id"].get<std::string>();

            // Written by the member, so the rows can tell authorship from permission. Editing
            // gives 200 to the member and 403 to moderator and owner, while deleting gives 204 to
            // all three.
            const auto message =
                call_ok("POST", "/api/channels/" + home.general_channel_id + "/messages",
                        users[member], {{"content", "hello"}});
            params["messageId"] = message["id"].get<std::string>();

            // A friend request from the moderator to the member; a direct conversation of the
            // owner and the member with one message of the member.
            call_ok("POST", "/api/friends/requests", users[moderator],
                    {{"targetUserId", users[member]}});
            // Reads the id from the table. The query needs no condition because this request is
            // the only friendship seeded. The direction matters to the rows: only the member, who
            // received it, can accept or reject, and only the moderator, who sent it, can withdraw
            // it.
            auto friendship = db->prepare("SELECT id FROM friendships");
            friendship.step();
            params["friendshipId"] = friendship.text(0);
            // Because this conversation exists already, the owner's row for the same route expects
            // 200, while the moderator, who has none with the member, gets 201.
            const auto direct = call_ok("POST", "/api/conversations/direct/" + users[member],
                                        users[owner], json::object());
            params["conversationId"] = direct["id"].get<std::string>();
            const auto said =
                call_ok("POST", "/api/conversations/" + params["conversationId"] + "/messages",
                        users[member], {{"content", "hello"}});
            // Kept in a second map because the name messageId is already taken in params by the
            // message in the channel. fill() picks the map by route.
            conversation_params["messageId"] = said["id"].get<std::string>();

            // Files: a key with no object behind it, an attachment that does not exist; the
            // checks before the lookup are what these rows are about.
            params["objectKey"] = "emoji-object";
            // Names nothing, so even callers who can read the channel get 404 on the access-url
            // route. The outsider gets the same status.
            params["attachmentId"] = "no-such-attachment";
            params["emojiId"] = "emoji-1";
            // The emoji is written directly, so no image has to be uploaded first. Its object key
            // is the one in params, yet no object is stored under it, which is why the public
            // storage route answers 404 to everyone.
            db->prepare(
                  "INSERT INTO server_emojis(id, server_id, name, object_key, image_url, "
                  "is_animated, created_by, created_at) VALUES ('emoji-1', ?, 'party', "
                  "'emoji-object', 'http://127.0.0.1:1/storage/public/emoji-object', 0, ?, "
                  "'2026-01-01T00:00:00Z')")
                .bind_all(server, users[owner])
                .run();
        }

        // The status is what the rows compare. The body serves call_ok, which parses it, and the
        // failure messages.
        struct Answer {
            int status;
            std::string body;
        };

        // Hands a request to the router in process, with no socket involved. user is an id, not a
        // name. An empty user sends no authorization header, and an empty body sends no content
        // type.
        Answer send(const std::string& method, const std::string& path, const std::string& user,
                    const std::string& body) {
            http::Request request;
            request.method = method;
            request.path = path;
            request.remote_address = "127.0.0.1";
            // at() throws for an id without a token, so a mistake in the seeding does not pass
            // silently as an anonymous call.
            if (!user.empty()) request.headers["authorization"] = "Bearer " + tokens.at(user);
            if (!body.empty()) {
                request.body = body;
                request.headers["content-type"] = "application/json";
            }
            // What dispatch returns is passed through settle together with the method and path,
            // and the status and body are read from the response that comes out.
            const auto response =
                http::Router::settle(router.dispatch(request), request.method, request.path);
            return {response.status, response.body};
        }

        // The status each caller gets, the database restored before every call.
        std::array<Answer, caller_count> observe(const std::string& route, std::string body) {
            // Splits at the first space: "GET /api/friends" gives the method "GET" and, from one
            // character further, the pattern "/api/friends".
            const auto space = route.find(' ');
            const auto method = route.substr(0, space);
            std::string unknown;
            const auto path = fill(route.substr(space + 1), unknown);
            std::array<Answer, caller_count> answers{};
            // A parameter without a seeded value fails by name, and no request is sent. The
            // answers returned are still zeroed, so the comparisons that follow in the caller fail
            // as well. To cover a route with a new parameter, give it a value in seed().
            if (!unknown.empty()) {
                ADD_FAILURE() << route << ": no seeded value for {" << unknown << "}";
                return answers;
            }
            // An empty JSON object lets a request arrive well formed, so that a 400 comes from the
            // missing fields in it. GET and DELETE go without a body unless the row supplies one.
            const bool sends_body = method == "POST" || method == "PUT" || method == "PATCH";
            if (body.empty() && sends_body) body = "{}";
            // Bodies may name seeded ids the same way paths do.
            for (const auto& [name, value] : params) {
                const auto placeholder = "{" + name + "}";
                // Turns {"lastReadMessageId": "{messageId}"} into the same JSON with the real id.
                // The search goes on behind the inserted value, so a value is not expanded again
                // and the loop ends. JSON's own braces stay, as only known names match. Bodies are
                // filled from params alone: even on a conversation route, {messageId} in a body is
                // the message in the channel.
                for (auto at = body.find(placeholder); at != std::string::npos;
                     at = body.find(placeholder, at + value.size())) {
                    body.replace(at, placeholder.size(), value);
                }
            }
            for (int caller = anonymous; caller < caller_count; ++caller) {
                // Without this, one caller's success would change the next one's answer. Deleting
                // a message expects 204 from member, moderator and owner in turn, which works only
                // if the message is back each time.
                snapshot->restore();
                // The two branches yield a temporary string, a copy in the case of a seeded user.
                // Binding it to a const reference keeps it alive until the end of the loop body.
                const auto& user = caller == anonymous ? std::string() : users[caller];
                answers[static_cast<std::size_t>(caller)] = send(method, path, user, body);
            }
            return answers;
        }

        // The pattern with every {name} replaced by the seeded value; "" and the name when a
        // parameter has no value yet.
        std::string fill(const std::string& pattern, std::string& unknown) const {
            std::string path;
            // Works segment by segment and puts a slash before each.
            // "/api/channels/{channelId}/pins" keeps "api", "channels" and "pins" and swaps the
            // third segment for the seeded id.
            for (const auto& segment : http::split_path(pattern)) {
                path += "/";
                // Only a whole segment in braces counts as a parameter. The size check leaves out
                // "{}", which has no name between its braces.
                if (segment.size() > 2 && segment.front() == '{' && segment.back() == '}') {
                    const auto name = segment.substr(1, segment.size() - 2);
                    // The trailing slash limits this to routes below /api/conversations/. There
                    // {messageId} means the message in the direct conversation, and on other
                    // routes the one in #general.
                    const auto& scoped =
                        pattern.starts_with("/api/conversations/") ? conversation_params : params;
                    const std::string* value = nullptr;
                    // The narrower map is asked first and params second. {conversationId} and
                    // {userId} are only in params, so conversation routes need the second lookup
                    // for them.
                    if (const auto in_scope = scoped.find(name); in_scope != scoped.end()) {
                        value = &in_scope->second;
                    } else if (const auto shared = params.find(name); shared != params.end()) {
                        value = &shared->second;
                    }
                    // Stops at the first parameter without a value and reports its name through
                    // unknown. Callers have to check unknown, since the empty path returned with
                    // it carries no explanation.
                    if (value == nullptr) {
                        unknown = name;
                        return "";
                    }
                    path += *value;
                } else {
                    path += segment;
                }
            }
            return path;
        }

        std::filesystem::path dir;
        std::unique_ptr<store::Database> db;
        // Null until the constructor's last step. observe() uses it, so seeding has to go through
        // send() and call_ok() instead.
        std::unique_ptr<test_support::DatabaseSnapshot> snapshot;
        auth::AccessTokens access_tokens;
        auth::SessionTokens session_tokens;
        auth::Authenticator authenticator;
        boost::asio::io_context io;
        http::Router router;
        hub::Hub hub;
        uploads::UploadService uploads;
        app::ServiceConfig config;
        link_previews::PreviewResolver previews;
        app::ServiceContext context;
        servers::CreatedServer home;
        // User ids indexed by Caller, with an empty string for anonymous.
        std::array<std::string, caller_count> users;
        // Access tokens by user id, each including the "Bearer" part only when send() adds it.
        std::map<std::string, std::string> tokens;
        std::map<std::string, std::string> params;
        // Inside conversation routes {messageId} is the conversation's message.
        std::map<std::string, std::string> conversation_params;
    };

    // Static because SetUpTestSuite and TearDownTestSuite are static and run outside any single
    // test object.
    static std::unique_ptr<World> world;
};

std::unique_ptr<AuthorizationMatrix::World> AuthorizationMatrix::world;

// Compares the two lists in both directions. A row too many or written twice fails in the first
// loop, a route without a row in the second.
TEST_F(AuthorizationMatrix, EveryRouteHasARowAndEveryRowARoute) {
    std::set<std::string> listed;
    for (const auto& route : world->router.routes()) listed.insert(row_key(route));
    std::set<std::string> covered;
    for (const auto& row : rows()) {
        // insert reports false in second when the route was already there. A duplicate would
        // otherwise leave two sets of expectations for one route.
        EXPECT_TRUE(covered.insert(row.route).second) << "two rows for " << row.route;
        EXPECT_TRUE(listed.count(row.route))
            << "a row for a route that does not exist: " << row.route;
    }
    for (const auto& route : listed) {
        if (covered.count(route)) continue;
        // What the route answers today, as a starting point; decide whether it is right.
        std::ostringstream observed;
        // The empty body becomes "{}" for POST, PUT and PATCH, so the suggested numbers fit a row
        // written without a body.
        const auto answers = world->observe(route, "");
        for (std::size_t caller = 0; caller < caller_count; ++caller) {
            // Puts a comma before every status but the first, giving for example "401, 404, 200,
            // 200, 200", which can be pasted between the braces of a row.
            observed << (caller ? ", " : "") << answers[caller].status;
        }
        ADD_FAILURE() << "no authorization row for " << route
                      << "; add one to authorization_matrix_test.cpp. It answers today: {\""
                      << route << "\", {" << observed.str() << "}},";
    }
}

// Sends every row as all five callers. EXPECT lets the run continue after a mismatch, so a single
// run lists all the differences with route, caller and the start of the answer.
TEST_F(AuthorizationMatrix, EachCallerGetsTheStatusOfItsRow) {
    for (const auto& row : rows()) {
        const auto answers = world->observe(row.route, row.body);
        for (std::size_t caller = 0; caller < caller_count; ++caller) {
            EXPECT_EQ(answers[caller].status, row.expected[caller])
                << row.route << " as " << kCallerNames[caller] << ": "
                << answers[caller].body.substr(0, 200);
        }
    }
}

}  // namespace

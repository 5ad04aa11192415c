/*
 * Runs the whole life of a server image, once as icon and once as background: open an upload
 * session, post the file, complete it, and delete it again. The fixture joins the media routes to
 * a real UploadService that stores under a temporary directory. call() speaks to the routes,
 * post_file() hands the session's form to the upload service, and RecordingEvents keeps what the
 * server's members would be told. A plain member tries steps along the way and is refused.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "http/api_error.hpp"
#include "http/router.hpp"
#include "servers/server_creation.hpp"
#include "servers/server_routes.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "uploads/upload_service.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;

// Keeps the server-wide notifications in the order they were sent and drops the other kinds.
class RecordingEvents final : public servers::CommunityEvents {
  public:
    void to_server(const std::string& id, std::string_view event, const json& p) override {
        // The event name arrives as a view, so it is copied into a string that stays valid after
        // the call returns.
        sent.push_back({id, std::string(event), p});
    }
    void to_channel(const std::string&, std::string_view, const json&) override {}
    void to_user(const std::string&, std::string_view, const json&) override {}
    void remove_from_server(const std::string&, const std::string&,
                            const std::vector<std::string>&) override {}
    struct Sent {
        std::string server_id, event;
        json payload;
    };
    std::vector<Sent> sent;
};

// The server's icon and background through the routes the settings dialog calls, with a real
// upload store.
class ServerMediaTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // sodium_init returns 1 when the library was already initialised, as in a second test of
        // the same process, so 0 and above both count as success.
        ASSERT_GE(sodium_init(), 0);
        // The process id and the parameter keep parallel test processes, and the icon and
        // background runs, out of each other's directory.
        dir = std::filesystem::temp_directory_path() /
              ("murmika-media-" + std::to_string(::getpid()) + "-" + GetParam());
        db = test_support::test_database();
        users::UserRepository users(*db);
        owner = users.create({"owner", "owner@example.test", "owner", {}}).id;
        member = users.create({"member", "member@example.test", "member", {}}).id;
        server_id = servers::create_server(*db, owner, "Media").server_id;
        servers::add_member(*db, server_id, member);
        // The address given last is the base of the public image URL that the test expects after
        // completion.
        uploads = std::make_unique<uploads::UploadService>(*db, dir / "objects",
                                                           std::string(32, 'k'), "http://svc");
        // The context gets a bare pointer to the service; the fixture keeps ownership, so uploads
        // must outlive the context.
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, uploads.get()});
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        servers::register_server_media_routes(router, *context);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Sends a request for the image kind under test and returns the status with the parsed reply.
    // An empty path addresses the image itself, as the DELETE calls do.
    std::pair<int, json> call(const std::string& method, const std::string& path,
                              const std::string& user, const json& body = nullptr) {
        http::Request r;
        r.method = method;
        r.path = "/api/servers/" + server_id + "/" + GetParam() + path;
        r.headers["x-user"] = user;
        // A null body stands for no body at all, not for the JSON text "null".
        if (!body.is_null()) r.body = body.dump();
        const auto response = router.dispatch(r);
        // Parsing is told not to throw, so a reply that is not JSON still lets the test see its
        // status.
        return {response.status,
                response.body.empty() ? json() : json::parse(response.body, nullptr, false)};
    }

    // Posts the session's form with a small PNG body.
    void post_file(const json& session) {
        constexpr const char* kBoundary = "MediaForm";
        std::string body;
        // The session's fields are sent back exactly as they were issued, ahead of the file part.
        for (const auto& [name, value] : session["fields"].items()) {
            body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                    name + "\"\r\n\r\n" + value.get<std::string>() + "\r\n";
        }
        // The content is the four bytes "PNG!", matching the size of 4 announced when the session
        // was opened. The two dashes after the last boundary end the form.
        body += std::string("--") + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"i.png\"\r\n"
                "Content-Type: image/png\r\n\r\nPNG!\r\n--" +
                kBoundary + "--\r\n";
        http::Request post;
        post.method = "POST";
        post.path = "/storage/uploads";
        post.headers["content-type"] = std::string("multipart/form-data; boundary=") + kBoundary;
        post.body = body;
        // A failed ASSERT leaves just this helper; the calling test carries on.
        ASSERT_EQ(uploads->accept_form(post).status, 204);
    }

    // Maps the route segment to the name of the JSON field in which the server reports the image
    // URL.
    std::string field() const { return GetParam() == "icon" ? "iconUrl" : "backgroundUrl"; }

    std::filesystem::path dir;
    // Members are destroyed in reverse order, so the context goes before the upload service, and
    // the service before the database.
    std::unique_ptr<store::Database> db;
    std::string owner, member, server_id;
    std::unique_ptr<uploads::UploadService> uploads;
    RecordingEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    http::Router router;
};

}  // namespace

TEST_P(ServerMediaTest, OwnerSetsAndRemovesTheImageAndMembersHearOfIt) {
    const json request = {{"fileName", "i.png"}, {"contentType", "image/png"}, {"size", 4}};
    // The request is the same one that the owner succeeds with below, so the refusal is about who
    // sends it.
    EXPECT_EQ(call("POST", "/upload-session", member, request).first, 403);
    EXPECT_EQ(call("DELETE", "", member).first, 403);

    const auto [status, session] = call("POST", "/upload-session", owner, request);
    ASSERT_EQ(status, 200) << session;
    const auto key = session["objectKey"].get<std::string>();
    // Completing before the file arrived changes nothing.
    EXPECT_EQ(call("POST", "/complete", owner, {{"objectKey", key}}).first, 400);
    // The form goes straight to the upload service and not through the router.
    post_file(session);
    // By now the file is in place, so the 403 can come only from the missing permission.
    EXPECT_EQ(call("POST", "/complete", member, {{"objectKey", key}}).first, 403);
    // None of the refused or premature calls may have announced a change.
    EXPECT_TRUE(events.sent.empty());

    const auto [done, server] = call("POST", "/complete", owner, {{"objectKey", key}});
    ASSERT_EQ(done, 200) << server;
    EXPECT_EQ(server[field()], "http://svc/storage/public/" + key);
    // Guards the reads of sent[0] below.
    ASSERT_EQ(events.sent.size(), 1u);
    EXPECT_EQ(events.sent[0].server_id, server_id);
    EXPECT_EQ(events.sent[0].event, "ServerUpdated");
    EXPECT_EQ(events.sent[0].payload["serverId"], server_id);

    const auto [removed, after] = call("DELETE", "", owner);
    EXPECT_EQ(removed, 200);
    // The field is expected to be null after removal.
    EXPECT_EQ(after[field()], nullptr);
    // Removing the image is announced too, as a second event.
    EXPECT_EQ(events.sent.size(), 2u);
}

// The parameter is at once the path segment, part of the directory name and the choice of field,
// so a further kind would also need a branch in field().
INSTANTIATE_TEST_SUITE_P(Images, ServerMediaTest, ::testing::Values("icon", "background"));

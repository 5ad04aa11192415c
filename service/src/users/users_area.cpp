// The signed-in user's own record, avatar and private notes about others (/api/users/...), plus
// presence tracking on the hub. Profile cards are the friends area's: they are about relations.

#include <memory>

#include "app/areas.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/router.hpp"
#include "hub/hub.hpp"
#include "servers/name_rules.hpp"
#include "store/database.hpp"
#include "store/ids.hpp"
#include "uploads/upload_service.hpp"
#include "users/presence.hpp"
#include "users/user_repository.hpp"

namespace murmika::users {
namespace {

using http::ApiError;
using nlohmann::json;

constexpr std::size_t kMaxNoteLength = 512;
constexpr std::size_t kMaxDisplayNameLength = 64;
// Used both to open an upload session and to take its result, so the two calls must name the same
// purpose.
constexpr const char* kAvatarPurpose = "avatar";

// Holds the handlers for the signed-in user's record, avatar and notes. The routes capture `this`,
// so the object must stay where it is for as long as the router can call them. Handlers that
// change the profile read the row before and after the write: the first copy shows what changed
// and the second is what gets announced and returned.
class UsersArea {
  public:
    explicit UsersArea(app::ServiceContext& context)
        : context_(context), presence_(context.db, context.hub, context.io) {}

    // Call once per area object. Presence is shared between nodes only when both a shared Redis
    // and an io object are present; otherwise the tracker is attached without sharing.
    void install() {
        if (context_.shared_redis && context_.io) {
            presence_.share(*context_.shared_redis, context_.config.node_id);
        }
        presence_.attach();
        auto& router = context_.router;
        router.get("/api/users/me", [this](http::Request& r) { return get_me(r); });
        router.patch("/api/users/me", [this](http::Request& r) { return update_me(r); });
        router.post("/api/users/me/avatar/upload-session",
                    [this](http::Request& r) { return avatar_session(r); });
        router.post("/api/users/me/avatar/complete",
                    [this](http::Request& r) { return complete_avatar(r); });
        router.del("/api/users/me/avatar", [this](http::Request& r) { return delete_avatar(r); });
        router.get("/api/users/{userId}/note", [this](http::Request& r) { return get_note(r); });
        router.put("/api/users/{userId}/note", [this](http::Request& r) { return save_note(r); });
    }

  private:
    // Reads the row afresh on each call, so a call after a write sees the new values. A request
    // whose user id no longer has a row ends here as unauthorized.
    User current(const http::Request& request) const {
        auto user = UserRepository(context_.db).find(request.user_id);
        if (!user) {
            throw ApiError::unauthorized("auth.session_user_unavailable",
                                         "The signed-in account no longer exists.");
        }
        return *user;
    }

    // Publishes the same payload to each group of the user's presence audience. It sends the
    // values in `user` as they are, so callers pass a record read after their write. A user
    // without an avatar is announced with a null avatarUrl.
    void announce_profile(const User& user) {
        const json payload = {{"userId", user.id},
                              {"username", user.username},
                              {"displayName", user.display_name},
                              {"avatarUrl", user.avatar_url ? json(*user.avatar_url) : json()}};
        for (const auto& group : presence_audience().groups_for(user.id)) {
            context_.hub.publish(group, "UserProfileUpdated", payload);
        }
    }

    http::Response get_me(const http::Request& request) {
        return http::Response::json(own_user_json(current(request)));
    }

    // A field missing from the body stays as it is. All checks come before the first write, so a
    // bad displayName also keeps a valid status in the same request from being saved.
    http::Response update_me(const http::Request& request) {
        const auto body = http::json_object_body(request);
        const auto status = http::optional_string(body, "status");
        auto display_name = http::optional_string(body, "displayName");
        const auto allow_dms = http::optional_bool(body, "allowDirectMessagesFromNonFriends");
        if (status && !is_valid_status(*status)) {
            throw ApiError::bad_request("users.status_invalid", "Unknown presence status.",
                                        {{"field", "status"}});
        }
        // Trimmed in place before the checks, so outer spaces neither count towards the 64
        // characters nor reach the database.
        if (display_name) {
            *display_name = http::trim(*display_name);
            if (servers::is_blank(*display_name) ||
                http::utf8_length(*display_name) > kMaxDisplayNameLength ||
                servers::has_control_or_bidi_override(*display_name)) {
                throw ApiError::bad_request("users.display_name_invalid",
                                            "The display name must be 1 to 64 characters.",
                                            {{"field", "displayName"}});
            }
        }
        UserRepository users(context_.db);
        // Must be read before the transaction, because the old name is gone afterwards. It also
        // stops the request before any write when the account no longer exists.
        const auto before = current(request);
        {
            // One commit covers up to three updates, so the fields of a request take effect
            // together.
            store::Transaction tx(context_.db);
            if (status) users.set_status(request.user_id, *status);
            if (display_name) users.set_display_name(request.user_id, *display_name);
            if (allow_dms) users.set_allow_dms(request.user_id, *allow_dms);
            tx.commit();
        }
        // The tracker gets only the id, not the new status, so this waits until the status is
        // committed. It comes before the re-read so that the response carries whatever presence
        // the row then holds.
        if (status) presence_.refresh(request.user_id);
        const auto after = current(request);
        // Compares stored names, so sending the current name again, even with spaces around it,
        // announces nothing.
        if (after.display_name != before.display_name) announce_profile(after);
        return http::Response::json(own_user_json(after));
    }

    http::Response avatar_session(const http::Request& request) {
        const auto upload = uploads::read_upload_request(http::json_object_body(request));
        const auto session = context_.uploads.create_session(
            request.user_id, upload, uploads::UploadRules::image(kAvatarPurpose));
        return http::Response::json(session.to_json());
    }

    // Second step of an avatar change: takes the uploaded object by its key for this user and
    // purpose, then points the user's row at it.
    http::Response complete_avatar(const http::Request& request) {
        const auto body = http::json_object_body(request);
        const auto key = http::required_string(body, "objectKey");
        const auto object = context_.uploads.take(key, request.user_id, kAvatarPurpose);
        // Keeps the old object key, which set_avatar is about to overwrite.
        const auto before = current(request);
        UserRepository(context_.db)
            .set_avatar(request.user_id, object.object_key,
                        context_.uploads.public_url(object.object_key));
        // The old object is removed only once the row points to the new one, so the row does not
        // refer to a removed object. With equal keys nothing is removed, since that object is the
        // avatar now in use.
        if (before.avatar_object_key && *before.avatar_object_key != object.object_key) {
            context_.uploads.remove(*before.avatar_object_key);
        }
        const auto after = current(request);
        announce_profile(after);
        return http::Response::json(own_user_json(after));
    }

    http::Response delete_avatar(const http::Request& request) {
        const auto before = current(request);
        // Key and URL are cleared together, and before the object itself is removed.
        UserRepository(context_.db).set_avatar(request.user_id, std::nullopt, std::nullopt);
        if (before.avatar_object_key) context_.uploads.remove(*before.avatar_object_key);
        const auto after = current(request);
        // Deleting an avatar that was not there still returns the record but sends no event.
        if (before.avatar_url) announce_profile(after);
        return http::Response::json(own_user_json(after));
    }

    // The user named in the path, as opposed to current(). Both note handlers call it first, so a
    // note about an unknown user gives 404.
    User target(const http::Request& request) const {
        auto user = UserRepository(context_.db).find(request.param("userId"));
        if (!user) throw ApiError::not_found("users.not_found", "No such user.");
        return *user;
    }

    http::Response get_note(const http::Request& request) {
        const auto user = target(request);
        auto row = context_.db.prepare(
            "SELECT content FROM user_notes WHERE owner_id = ? AND target_id = ?");
        row.bind_all(request.user_id, user.id);
        // No row reads as an empty note, which matches how save_note stores an empty one.
        return http::Response::json({{"content", row.step() ? row.text(0) : std::string()}});
    }

    http::Response save_note(const http::Request& request) {
        const auto user = target(request);
        const auto body = http::json_object_body(request);
        // Missing content counts as empty and so deletes the note. The length is checked after
        // trimming: 512 characters pass, 513 are refused.
        const auto content = http::trim(http::optional_string(body, "content").value_or(""));
        if (http::utf8_length(content) > kMaxNoteLength) {
            throw ApiError::bad_request("users.note_too_long",
                                        "A note can be at most 512 characters long.",
                                        {{"maxLength", kMaxNoteLength}});
        }
        if (content.empty()) {
            context_.db.prepare("DELETE FROM user_notes WHERE owner_id = ? AND target_id = ?")
                .bind_all(request.user_id, user.id)
                .run();
        } else {
            // The conflict target is the table's primary key, so each owner has at most one note
            // per target and saving again replaces its text and time.
            context_.db
                .prepare(
                    "INSERT INTO user_notes(owner_id, target_id, content, updated_at)"
                    " VALUES (?, ?, ?, ?) ON CONFLICT(owner_id, target_id)"
                    " DO UPDATE SET content = excluded.content, updated_at = excluded.updated_at")
                .bind_all(request.user_id, user.id, content, store::now_timestamp())
                .run();
        }
        // Returns the trimmed text, which can differ from what was sent.
        return http::Response::json({{"content", content}});
    }

    app::ServiceContext& context_;
    PresenceTracker presence_;
};

void install(app::ServiceContext& context) {
    // Lives as long as the process: routes and hub listeners refer to it.
    static std::unique_ptr<UsersArea> area;
    // A second call would destroy the area that routes from the first call still point to.
    area = std::make_unique<UsersArea>(context);
    area->install();
}

// Initialising this constant registers the area; the area object is built later, when install() is
// called.
const bool registered = app::register_area({"users", &install});

}  // namespace
}  // namespace murmika::users

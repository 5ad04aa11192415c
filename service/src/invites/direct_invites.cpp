/*
 * Lets a member who may create invites send one to a chosen person as a direct message. The
 * handler first checks the caller, then the target, and each refusal leaves as a thrown ApiError.
 * Only after that does it open the conversation, insert the invite and post its code. The invite
 * row comes after the conversation, so a person who accepts no messages leaves no unused invite
 * behind.
 */
#include "invites/direct_invites.hpp"

#include <chrono>

#include "conversations/conversation_access.hpp"
#include "conversations/conversation_routes.hpp"
#include "friends/relationships.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "invites/invite_records.hpp"
#include "members/member_standing.hpp"
#include "servers/server_access.hpp"
#include "store/ids.hpp"

namespace murmika::invites {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;

namespace {

constexpr auto kDirectInviteLifetime = std::chrono::hours(24);

// One answer for an empty id, the caller's own id, a bot and a banned person, so the reply does
// not tell these cases apart.
[[noreturn]] void target_invalid() {
    throw ApiError::bad_request("invites.target_user_invalid",
                                "The selected user is not eligible for this invite.");
}

// Shared by the handler's own block check and the refusal from opening a conversation, so both
// give the caller the same error.
[[noreturn]] void blocked() {
    throw ApiError::forbidden("invites.direct_message_blocked",
                              "An invite message cannot be sent to this user.");
}

// Only people can be invited: the caller themselves and bots are refused, an unknown id is 404.
void require_invitable_person(store::Database& db, const std::string& target_id,
                              const std::string& caller_id) {
    // A missing targetUserId arrives here as an empty string and gets a 400 instead of the 404 for
    // an unknown id.
    if (target_id.empty() || target_id == caller_id) target_invalid();
    auto s = db.prepare("SELECT is_bot FROM users WHERE id = ?");
    s.bind_all(target_id);
    if (!s.step()) {
        throw ApiError::not_found("invites.target_user_not_found",
                                  "The selected user could not be found.");
    }
    if (s.boolean(0)) target_invalid();
}

std::string open_conversation(CommunityContext& c, const std::string& me,
                              const std::string& target) {
    const auto opened = conversations::open_direct_conversation(c, me, target);
    // The result holds either a refusal or the conversation. Both refusal paths throw, which is
    // what makes the std::get below valid.
    if (const auto* refusal = std::get_if<conversations::DirectRefusal>(&opened)) {
        if (*refusal == conversations::DirectRefusal::Blocked) blocked();
        throw ApiError::forbidden("invites.direct_message_disabled",
                                  "The target user does not accept direct messages.");
    }
    return std::get<conversations::DirectConversation>(opened).id;
}

}  // namespace

void register_direct_invite_route(http::Router& router, CommunityContext& c) {
    router.post("/api/servers/{serverId}/invites/direct-messages", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::CreateInvites);
        const auto body = http::json_object_body(r);
        const auto target_id = http::optional_string(body, "targetUserId").value_or("");
        require_invitable_person(c.db, target_id, r.user_id);
        if (servers::is_member(c.db, access.server.id, target_id)) {
            throw ApiError::conflict("invites.target_already_member",
                                     "The selected user is already in the server.");
        }
        // Refused like any other ineligible person: whether someone is banned is for
        // moderators to know, not for everyone who may invite.
        if (members::is_banned(c.db, access.server.id, target_id)) target_invalid();
        // An existing conversation stays open to reading after a block, but takes no invites.
        if (friends::either_blocked(c.db, r.user_id, target_id)) blocked();
        const auto conversation_id = open_conversation(c, r.user_id, target_id);
        const auto row = conversations::require_conversation(c.db, conversation_id, r.user_id);

        // An invite sent at 10:00 expires at 10:00 the next day.
        const auto expires_at =
            store::iso_timestamp(std::chrono::system_clock::now() + kDirectInviteLifetime);
        // The empty last argument means no use limit, so only the expiry ends this invite. It must
        // be inserted before the message is posted, because the code in the message is generated
        // during the insert.
        const auto invite = insert_invite(c.db, access.server.id, r.user_id, expires_at, {});
        conversations::post_conversation_message(c, row, r.user_id,
                                                 kInviteMessagePrefix + invite.code);
        return Response::json({{"invite", invite_record(invite)}, {"conversationId", row.id}}, 201);
    });
}

}  // namespace murmika::invites

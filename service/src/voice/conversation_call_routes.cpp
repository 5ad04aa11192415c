/*
 * Serves the call routes of a conversation and rings its other members. Join and participants go
 * straight to the voice rooms, while leave checks membership first. A ring takes a longer path:
 * the throttle decides through a callback, which either answers 429 or runs ring_conversation()
 * and then records the ring. The route handler and its pending callbacks share one throttle
 * object.
 */
#include "voice/conversation_call_routes.hpp"

#include <memory>

#include "auth/access_tokens.hpp"
#include "conversations/conversation_access.hpp"
#include "http/api_error.hpp"
#include "http/router.hpp"
#include "notifications/notification_center.hpp"
#include "users/user_repository.hpp"
#include "voice/ring_throttle.hpp"

namespace murmika::voice {

using http::Request;
using http::Response;

// Throws before anything is sent when the caller is not admitted or a record is missing, so a
// refused ring reaches nobody.
void ring_conversation(servers::CommunityContext& community, VoiceRooms& rooms,
                       const std::string& conversation_id, const std::string& caller_id) {
    const auto admission = rooms.conversation_admission(conversation_id, caller_id);
    if (!admission.admitted()) {
        throw http::ApiError(admission.status, admission.refusal,
                             admission.status == 404 ? "The conversation could not be found."
                                                     : "You cannot call in this conversation.");
    }
    // Admission does not hand back these records, so both are looked up here, and either one
    // missing ends the ring with 404.
    const auto conversation = conversations::find_conversation(community.db, conversation_id);
    const auto caller = users::UserRepository(community.db).find(caller_id);
    if (!conversation || !caller) {
        throw http::ApiError::not_found("voice.user_unavailable", "The user is not available.");
    }
    // The event and the notification titles both use this name, so a caller with an empty display
    // name appears under the username in each.
    const auto caller_name = caller->display_name.empty() ? caller->username : caller->display_name;

    std::vector<std::string> others;
    for (const auto& id : conversations::member_ids(community.db, conversation_id))
        if (id != caller_id) others.push_back(id);
    // One event goes to the whole list; a conversation without a name is sent with a null
    // conversationName, leaving the client to choose a label.
    community.events.to_users(
        others, "ConversationVoicePingReceived",
        {{"conversationId", conversation_id},
         {"conversationName",
          conversation->name ? nlohmann::json(*conversation->name) : nlohmann::json()},
         {"actorUserId", caller_id},
         {"actorDisplayName", caller_name}});
    // Notifications are addressed to a single user, hence one per member. A conversation with no
    // one else in it produces none.
    for (const auto& id : others) {
        notifications::NewNotification ring;
        ring.user_id = id;
        ring.type = "conversation_voice_ping";
        ring.title = caller_name + " is calling you";
        ring.actor_id = caller_id;
        ring.conversation_id = conversation_id;
        notifications::notify(community, ring);
    }
}

void register_conversation_call_routes(http::Router& router, servers::CommunityContext& community,
                                       VoiceRooms& rooms) {
    router.post("/api/conversations/{conversationId}/voice/join", [&rooms](Request& r) {
        return Response::json(
            rooms.join_conversation(r.param("conversationId"), r.user_id, auth::unix_now()));
    });
    router.post(
        "/api/conversations/{conversationId}/voice/leave", [&community, &rooms](Request& r) {
            // Members only, like every route of a conversation; leaving changes nothing for others.
            conversations::require_conversation(community.db, r.param("conversationId"), r.user_id);
            rooms.leave_conversation(r.param("conversationId"), r.user_id);
            return Response::no_content();
        });
    router.get("/api/conversations/{conversationId}/voice/participants", [&rooms](Request& r) {
        return Response::json(
            rooms.conversation_participants(r.param("conversationId"), r.user_id));
    });
    // Every node's rings count together when several serve the community.
    std::shared_ptr<RingThrottle> throttle =
        community.shared_redis ? make_shared_ring_throttle(*community.shared_redis)
                               : make_local_ring_throttle();
    // The handler holds the throttle by shared pointer, and each callback copies it, so it stays
    // alive until the last pending ring is done.
    router.post("/api/conversations/{conversationId}/voice/ping", [&community, &rooms,
                                                                   throttle](Request& r) {
        // The throttle answers through a callback, so the response is sent later. Caller and
        // conversation id are copied because the callbacks must not depend on the request still
        // existing.
        return Response::later(
            [&community, &rooms, throttle, caller = r.user_id,
             conversation = r.param("conversationId")](http::Responder responder) {
                throttle->wait_before_ring(
                    caller, conversation,
                    [&community, &rooms, throttle, caller, conversation,
                     responder](std::optional<std::chrono::seconds> wait) {
                        // A value means the ring is refused and says how long to wait; no value
                        // means go ahead.
                        if (wait) {
                            responder.send(
                                Response::error(429, "voice.ping_rate_limited",
                                                "You are calling too often. Try again shortly.",
                                                {{"retryAfterSeconds", wait->count()}}));
                            return;
                        }
                        // ring_conversation() reports refusals by throwing. Inside this callback
                        // the exception would otherwise escape into the throttle's code instead of
                        // becoming a response.
                        responder.send(http::Router::guarded(
                            "POST", "/api/conversations/{conversationId}/voice/ping", [&] {
                                ring_conversation(community, rooms, conversation, caller);
                                // Recorded only after the ring went out: an exception above skips
                                // this line, so a refused call does not use up the caller's
                                // allowance.
                                throttle->rang(caller, conversation);
                                return Response::no_content();
                            }));
                    });
            });
    });
}

}  // namespace murmika::voice

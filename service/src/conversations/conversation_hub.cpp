/*
 * Registers the hub methods with which a connected client joins or leaves a conversation's group
 * and signals that its user is typing. Joining and typing first pass through member_only, which
 * also supplies the conversation row they work on. The handlers keep references to the hub and the
 * context, so both must outlive the registered methods.
 */
#include "conversations/conversation_access.hpp"
#include "conversations/conversation_routes.hpp"
#include "friends/relationships.hpp"
#include "hub/groups.hpp"

namespace murmika::conversations {

void register_conversation_hub_methods(hub::Hub& hub, servers::CommunityContext& c) {
    // The hub's counterpart of require_conversation: it throws HubError instead of an HTTP error,
    // with one message for a missing conversation and for a non-member. Handlers capture it by
    // value, because this local is gone once registration returns.
    const auto member_only = [&c](const hub::Caller& caller, const std::string& id) {
        auto row = find_conversation(c.db, id);
        if (!row || !is_conversation_member(c.db, id, caller.user_id)) {
            throw hub::HubError("Conversation not found.");
        }
        return std::move(*row);
    };

    hub.add_method("JoinConversation",
                   [&hub, member_only](const hub::Caller& caller, const nlohmann::json& args) {
                       const auto row = member_only(caller, hub::string_argument(args, 0));
                       hub.join(caller.connection_id, hub::groups::conversation(row.id));
                       return nlohmann::json();
                   });

    // Leaving needs no membership check: it only ever removes the caller.
    hub.add_method("LeaveConversation", [&hub](const hub::Caller& caller,
                                               const nlohmann::json& args) {
        hub.leave(caller.connection_id, hub::groups::conversation(hub::string_argument(args, 0)));
        return nlohmann::json();
    });

    hub.add_method("StartConversationTyping", [&c, member_only](const hub::Caller& caller,
                                                                const nlohmann::json& args) {
        const auto row = member_only(caller, hub::string_argument(args, 0));
        // Blocking matters only in a direct conversation, where a block between the two stops the
        // signal. In a group the check is skipped and typing is still announced.
        if (!row.is_group()) {
            for (const auto& other : member_ids(c.db, row.id)) {
                if (other != caller.user_id && friends::either_blocked(c.db, caller.user_id, other))
                    throw hub::HubError("You cannot write in this conversation.");
            }
        }
        // Names are read on each call, so the event carries the current ones.
        auto s = c.db.prepare("SELECT username, display_name FROM users WHERE id = ?");
        s.bind_all(caller.user_id);
        if (!s.step()) throw hub::HubError("Conversation not found.");
        c.events.to_conversation(row.id, "ConversationTypingStarted",
                                 {{"conversationId", row.id},
                                  {"userId", caller.user_id},
                                  {"username", s.text(0)},
                                  {"displayName", s.text(1)}});
        return nlohmann::json();
    });
}

}  // namespace murmika::conversations

// Messages of a conversation: pages, context, send, edit, delete, report and reactions. The
// records and request parsing are the channel messages' own (messages/).

#include "conversations/conversation_access.hpp"
#include "conversations/conversation_routes.hpp"
#include "friends/relationships.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "messages/message_input.hpp"
#include "messages/message_pages.hpp"
#include "messages/message_records.hpp"
#include "messages/message_reports.hpp"
#include "messages/reaction_choice.hpp"
#include "messages/reaction_store.hpp"
#include "notifications/notification_center.hpp"
#include "store/ids.hpp"
#include "store/transaction_retry.hpp"

namespace murmika::conversations {

using http::ApiError;
using http::Request;
using http::Response;
using messages::kConversationMessages;
using messages::MessageRow;
using nlohmann::json;
using servers::CommunityContext;

namespace {

// Searches only within the given conversation and treats a deleted message as missing, so it can
// no longer be edited, reported or reacted to. It tests no membership; handlers call
// require_conversation first.
MessageRow require_message(store::Database& db, const std::string& conversation_id,
                           const std::string& message_id) {
    auto row = messages::find_message(db, kConversationMessages, conversation_id, message_id);
    if (!row || row->is_deleted)
        throw ApiError::not_found("messages.message_not_found", "Message not found.");
    return std::move(*row);
}

// Leaves the handler by throwing, so the checks that use it need no return after them.
[[noreturn]] void forbidden() {
    throw ApiError::forbidden("messages.operation_forbidden",
                              "You do not have permission to do this.");
}

// In a direct conversation a block on either side, or the other person's account being gone,
// stops writing; reading the history stays possible.
void require_may_write(store::Database& db, const ConversationRow& row, const std::string& me) {
    // Groups are exempt: a block between two members does not stop either from writing there.
    if (row.is_group()) return;
    const auto members = member_ids(db, row.id);
    const auto other = std::find_if(members.begin(), members.end(),
                                    [&](const std::string& id) { return id != me; });
    // The caller is the only member left, so there is nobody to write to.
    if (other == members.end()) {
        throw ApiError::forbidden("messages.user_unavailable", "This user is not available.");
    }
    // Refuses whichever side set the block, so the person who blocked cannot write either until it
    // is lifted.
    if (friends::either_blocked(db, me, *other)) {
        throw ApiError::forbidden("messages.direct_message_blocked",
                                  "This user is not accepting messages from you.");
    }
}

// An unknown user gives an empty string instead of an error, so building a title never fails for
// that reason.
std::string display_name_of(store::Database& db, const std::string& user_id) {
    auto s = db.prepare("SELECT display_name FROM users WHERE id = ?");
    s.bind_all(user_id);
    return s.step() ? s.text(0) : std::string();
}

// Per-member payloads (reaction flags differ) go to each member's own connections.
void publish_to_each_member(CommunityContext& c, const std::string& conversation_id,
                            std::string_view event,
                            const std::function<json(const std::string&)>& payload) {
    // Calls payload once for each member, before moving on to the next, so the callbacks may
    // safely capture the caller's locals by reference.
    for (const auto& user : member_ids(c.db, conversation_id)) {
        c.events.to_user(user, event, payload(user));
    }
}

// Creates a notification for each member except the author and those who blocked the author. The
// title is built once, as it is the same for all recipients.
void notify_members(CommunityContext& c, const ConversationRow& row, const std::string& author,
                    const std::string& message_id, const std::string& content) {
    const auto name = display_name_of(c.db, author);
    // With the author Ada this gives "Ada in Book club" for a named group, "Ada in a group
    // conversation" for one without a name, and "Ada sent you a message" for a direct one.
    const auto title = row.is_group() && row.name ? name + " in " + *row.name
                       : row.is_group()           ? name + " in a group conversation"
                                                  : name + " sent you a message";
    for (const auto& user : member_ids(c.db, row.id)) {
        // Only a block set by the recipient counts here. In a group that member still gets the
        // message event, which goes to the whole conversation, but no notification.
        if (user == author || friends::has_blocked(c.db, user, author)) continue;
        notifications::NewNotification n;
        n.user_id = user;
        n.type = "conversation_message_received";
        n.title = title;
        n.body = messages::preview_text(content);
        n.message_id = message_id;
        n.actor_id = author;
        n.conversation_id = row.id;
        notifications::notify(c, n);
    }
}

// Call it after the reaction change is stored: it reads the list afresh for each member and then
// once more for the caller, whose version becomes the response.
Response reactions_changed(CommunityContext& c, const std::string& conversation_id,
                           const std::string& message_id, const std::string& caller_id) {
    publish_to_each_member(
        c, conversation_id, "ConversationMessageReactionUpdated", [&](const std::string& user) {
            return json{{"conversationId", conversation_id},
                        {"messageId", message_id},
                        {"reactions",
                         messages::reaction_list(c.db, kConversationMessages, message_id, user)}};
        });
    return Response::json({{"reactions", messages::reaction_list(c.db, kConversationMessages,
                                                                 message_id, caller_id)}});
}

// A custom emoji may be used in conversations when it belongs to one of the caller's servers.
void require_usable_emoji(store::Database& db, const std::string& emoji_id,
                          const std::string& user_id) {
    // One query covers both conditions, so an emoji that does not exist and one from a server the
    // user has not joined end in the same 404.
    auto s = db.prepare(
        "SELECT 1 FROM server_emojis e JOIN server_members m ON m.server_id = e.server_id "
        "WHERE e.id = ? AND m.user_id = ?");
    s.bind_all(emoji_id, user_id);
    if (!s.step()) throw ApiError::not_found("messages.emoji_not_found", "Emoji not found.");
}

}  // namespace

// Stores a message, then announces it, and returns the record as the author sees it. It does not
// check membership, blocks, the content or the reply target, so callers must have done that.
// Events and notifications come after the transaction, so nobody hears of a message that was not
// saved.
json post_conversation_message(CommunityContext& c, const ConversationRow& row,
                               const std::string& author_id, const std::string& content,
                               const std::optional<std::string>& reply_to,
                               const std::optional<json>& preview,
                               const std::optional<messages::SendNonce>& nonce) {
    // The id and time are fixed outside the transaction body, so running the body again would
    // still write the same message.
    const auto id = store::new_id();
    const auto now = store::now_timestamp();
    store::run_in_transaction(c.db, [&] {
        // Taken before the insert and keyed by conversation, so sends to one conversation do not
        // contend with sends to another.
        c.db.lock_scope("conversation_messages:" + row.id);
        c.db.prepare(
                "INSERT INTO conversation_messages(id, conversation_id, author_id, content, "
                "created_at, reply_to_id, link_preview, nonce) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(id, row.id, author_id, content, now, reply_to,
                      preview ? std::optional(preview->dump()) : std::optional<std::string>(),
                      nonce ? std::optional(nonce->nonce) : std::optional<std::string>())
            .run();
        // Recorded in the same transaction as the message, so a remembered nonce cannot point to a
        // message that was never stored.
        if (nonce) messages::remember_nonce(c.db, kConversationMessages, *nonce, id);
        // summary_list sorts by last_message_at, so this moves the conversation to the top for its
        // members.
        c.db.prepare("UPDATE conversations SET last_message_at = ?, updated_at = ? WHERE id = ?")
            .bind_all(now, now, row.id)
            .run();
    });
    // One record can go to all members because a new message has no reactions yet, and those are
    // what differ between viewers.
    const auto record = messages::message_record(c.db, kConversationMessages, id, author_id);
    c.events.to_conversation(row.id, "ConversationMessageCreated", record);
    announce_summary(c, row.id);
    notify_members(c, row, author_id, id, content);
    return record;
}

// The handlers keep a reference to the community context, so it must outlive the router. Each
// handler starts with require_conversation, which gives outsiders a 404 before the message or the
// body is looked at.
void register_conversation_message_routes(http::Router& router, CommunityContext& c) {
    const std::string base = "/api/conversations/{conversationId}/messages";

    router.get(base, [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        return Response::json(messages::history_page(c.db, kConversationMessages, row.id, r));
    });

    router.get(base + "/{messageId}/context", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        return Response::json(
            messages::context_page(c.db, kConversationMessages, row.id, r.param("messageId"), r));
    });

    router.post(base, [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        require_may_write(c.db, row, r.user_id);
        const auto body = http::json_object_body(r);
        // The nonce is tied to the sender and the conversation, so the same value from another
        // user or in another conversation is a different send.
        const auto nonce = messages::send_nonce_from(body, r.user_id, row.id);
        // A repeated send returns the first record and stops here, without a second message, event
        // or notification. A client that lost the first response can therefore retry; it gets the
        // plain JSON response, not the 201 of a new message.
        if (auto first = messages::replayed_record(c.db, kConversationMessages, nonce)) {
            return Response::json(*first);
        }
        const auto content = messages::content_from(body);
        // Trimming only serves the test for emptiness; the content is stored as content_from
        // returned it, with surrounding spaces still there.
        if (http::trim(content).empty()) {
            throw ApiError::bad_request("messages.content_required", "The message is empty.");
        }
        std::optional<std::string> reply_to;
        // The target is searched in this conversation only, so a message from elsewhere cannot be
        // quoted, and a deleted one is refused as well.
        if (const auto reply = http::optional_string(body, "replyToMessageId")) {
            const auto target = messages::find_message(c.db, kConversationMessages, row.id, *reply);
            if (!target || target->is_deleted) {
                throw ApiError::not_found("messages.reply_target_not_found",
                                          "The replied message was not found.");
            }
            reply_to = target->id;
        }
        // Comes after the checks above, so a message that is refused never reaches the preview
        // resolver.
        const auto preview = messages::link_preview_from(body, content, c.preview_resolver);
        const auto record =
            post_conversation_message(c, row, r.user_id, content, reply_to, preview, nonce);
        return Response::json(record, 201);
    });

    router.patch(base + "/{messageId}", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // Editing is for the author alone; unlike deletion, a group's owner has no exception here.
        if (message.author_id != r.user_id) forbidden();
        // An edit delivers new text to the other person just as a new message does, so a block
        // stops it too.
        require_may_write(c.db, row, r.user_id);
        const auto body = http::json_object_body(r);
        const auto content = messages::content_from(body);
        if (http::trim(content).empty()) {
            throw ApiError::bad_request("messages.content_required", "The message is empty.");
        }
        const bool suppress = http::optional_bool(body, "suppressLinkPreview").value_or(false);
        // The preview is not built again from the new text: it is cleared when suppressLinkPreview
        // is true and otherwise stays as stored.
        c.db.prepare(
                "UPDATE conversation_messages SET content = ?, edited_at = ?, "
                "link_preview = CASE WHEN ? THEN NULL ELSE link_preview END WHERE id = ?")
            .bind_all(content, store::now_timestamp(), suppress, message.id)
            .run();
        // The record carries reactions as each viewer sees them, so every member is sent their own
        // version.
        publish_to_each_member(
            c, row.id, "ConversationMessageUpdated", [&](const std::string& user) {
                return messages::message_record(c.db, kConversationMessages, message.id, user);
            });
        // The edited message may be the one shown as lastMessage, so the summary is announced
        // again.
        announce_summary(c, row.id);
        return Response::json(
            messages::message_record(c.db, kConversationMessages, message.id, r.user_id));
    });

    // There is no require_may_write here, so members can still remove their own messages after a
    // block.
    router.del(base + "/{messageId}", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // Authors delete their own; a group's owner keeps the group tidy.
        if (message.author_id != r.user_id && !(row.is_group() && row.owner_id == r.user_id)) {
            forbidden();
        }
        // Marking the message and dropping its reactions belong together; a failure between the
        // two must not leave a deleted message with reactions.
        store::Transaction tx(c.db);
        // The row itself stays, flagged as deleted, but its text and preview are wiped.
        c.db.prepare(
                "UPDATE conversation_messages SET is_deleted = 1, content = '', link_preview = "
                "NULL WHERE id = ?")
            .bind_all(message.id)
            .run();
        c.db.prepare("DELETE FROM conversation_message_reactions WHERE message_id = ?")
            .bind_all(message.id)
            .run();
        tx.commit();
        // The payload holds only ids and is the same for everyone, so one event to the
        // conversation is enough.
        c.events.to_conversation(row.id, "ConversationMessageDeleted",
                                 {{"conversationId", row.id}, {"messageId", message.id}});
        // If this was the newest message, the summary now falls back to the one before it.
        announce_summary(c, row.id);
        return Response::no_content();
    });

    router.post(base + "/{messageId}/report", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // Reporting does not ask for the right to write, so it still works in a direct
        // conversation where a block stands.
        messages::file_report(c.db, kConversationMessages, message, r);
        return Response::no_content();
    });

    router.put(base + "/{messageId}/reactions/me", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // A reaction speaks to the other person like a message does; taking one back stays open.
        require_may_write(c.db, row, r.user_id);
        const auto emoji = messages::emoji_from_body(r);
        // For a custom emoji the key is its id in server_emojis; other emoji need no membership
        // check.
        if (emoji.is_custom()) require_usable_emoji(c.db, emoji.key, r.user_id);
        const bool added =
            messages::add_reaction(c.db, kConversationMessages, message.id, r.user_id, emoji);
        // Notifies the author only if a reaction was really added, it was not their own, they are
        // still in the conversation and they have not blocked the caller. A message can outlast
        // its author's membership, hence the member test.
        if (added && message.author_id != r.user_id &&
            is_conversation_member(c.db, row.id, message.author_id) &&
            !friends::has_blocked(c.db, message.author_id, r.user_id)) {
            notifications::NewNotification n;
            n.user_id = message.author_id;
            n.type = "conversation_message_reacted";
            n.title = display_name_of(c.db, r.user_id) + " reacted to your message";
            n.body = messages::preview_text(message.content);
            n.message_id = message.id;
            n.actor_id = r.user_id;
            n.conversation_id = row.id;
            notifications::notify(c, n);
        }
        // Sent even if nothing was added, so the caller always gets the current list back.
        return reactions_changed(c, row.id, message.id, r.user_id);
    });

    router.del(base + "/{messageId}/reactions/me", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // The emoji is not checked with require_usable_emoji, so a custom reaction can be taken
        // back after leaving the server that owns it.
        messages::remove_reaction(c.db, kConversationMessages, message.id, r.user_id,
                                  messages::emoji_from_body(r));
        return reactions_changed(c, row.id, message.id, r.user_id);
    });

    router.del(base + "/{messageId}/reactions", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // Only a group's owner may clear all reactions; in a direct conversation this is a 403 for
        // both sides.
        if (!(row.is_group() && row.owner_id == r.user_id)) forbidden();
        messages::clear_reactions(c.db, kConversationMessages, message.id);
        // Called for the events it sends to the members; its response is dropped, since this route
        // answers without a body.
        reactions_changed(c, row.id, message.id, r.user_id);
        return Response::no_content();
    });

    router.get(base + "/{messageId}/reactions/details", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // A GET carries its choice of emoji in the query, where the routes that add or remove a
        // reaction read it from the body.
        const auto emoji = messages::emoji_from_query(r);
        return Response::json(
            {{"reactions", messages::reaction_details(c.db, kConversationMessages, message.id,
                                                      r.user_id, emoji)}});
    });
}

}  // namespace murmika::conversations

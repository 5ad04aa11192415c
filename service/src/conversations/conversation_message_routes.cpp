// Messages of a conversation: pages, context, send, edit, delete, report and reactions. The
// records and request parsing are the channel messages' own (messages/).

#include "conversations/conversation_access.hpp"
#include "conversations/conversation_routes.hpp"
#include "friends/relationships.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "messages/message_input.hpp"
#include "messages/message_records.hpp"
#include "messages/page_query.hpp"
#include "messages/reaction_choice.hpp"
#include "notifications/notification_center.hpp"
#include "store/ids.hpp"

namespace murmika::conversations {

using http::ApiError;
using http::Request;
using http::Response;
using messages::kConversationMessages;
using messages::MessageRow;
using nlohmann::json;
using servers::CommunityContext;

namespace {

constexpr std::int64_t kDefaultPageSize = 50;
constexpr std::int64_t kMaxPageSize = 100;
constexpr std::int64_t kDefaultContextSize = 25;
constexpr std::size_t kMaxReportReason = 500;

MessageRow require_message(store::Database& db, const std::string& conversationId,
                           const std::string& messageId) {
    auto row = messages::find_message(db, kConversationMessages, conversationId, messageId);
    if (!row || row->isDeleted)
        throw ApiError::not_found("messages.message_not_found", "Message not found.");
    return std::move(*row);
}

[[noreturn]] void forbidden() {
    throw ApiError::forbidden("messages.operation_forbidden",
                              "You do not have permission to do this.");
}

std::vector<std::string> ids_of(store::Statement& s) {
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

json array_of(std::vector<json> records) {
    json list = json::array();
    for (auto& r : records) list.push_back(std::move(r));
    return list;
}

// In a direct conversation a block on either side, or the other person's account being gone,
// stops writing; reading the history stays possible.
void require_may_write(store::Database& db, const ConversationRow& row, const std::string& me) {
    if (row.is_group()) return;
    const auto members = member_ids(db, row.id);
    const auto other = std::find_if(members.begin(), members.end(),
                                    [&](const std::string& id) { return id != me; });
    if (other == members.end()) {
        throw ApiError::forbidden("messages.user_unavailable", "This user is not available.");
    }
    if (friends::either_blocked(db, me, *other)) {
        throw ApiError::forbidden("messages.direct_message_blocked",
                                  "This user is not accepting messages from you.");
    }
}

std::string display_name_of(store::Database& db, const std::string& userId) {
    auto s = db.prepare("SELECT display_name FROM users WHERE id = ?");
    s.bind_all(userId);
    return s.step() ? s.text(0) : std::string();
}

// Per-member payloads (reaction flags differ) go to each member's own connections.
void publish_to_each_member(CommunityContext& c, const std::string& conversationId,
                            std::string_view event,
                            const std::function<json(const std::string&)>& payload) {
    for (const auto& user : member_ids(c.db, conversationId)) {
        c.events.to_user(user, event, payload(user));
    }
}

void notify_members(CommunityContext& c, const ConversationRow& row, const std::string& author,
                    const std::string& messageId, const std::string& content) {
    const auto name = display_name_of(c.db, author);
    const auto title = row.is_group() && row.name ? name + " in " + *row.name
                       : row.is_group()           ? name + " in a group conversation"
                                                  : name + " sent you a message";
    for (const auto& user : member_ids(c.db, row.id)) {
        if (user == author || friends::has_blocked(c.db, user, author)) continue;
        notifications::NewNotification n;
        n.userId = user;
        n.type = "conversation_message_received";
        n.title = title;
        n.body = messages::preview_text(content);
        n.messageId = messageId;
        n.actorId = author;
        n.conversationId = row.id;
        notifications::notify(c, n);
    }
}

Response reactions_changed(CommunityContext& c, const std::string& conversationId,
                           const std::string& messageId, const std::string& callerId) {
    publish_to_each_member(
        c, conversationId, "ConversationMessageReactionUpdated", [&](const std::string& user) {
            return json{{"conversationId", conversationId},
                        {"messageId", messageId},
                        {"reactions",
                         messages::reaction_list(c.db, kConversationMessages, messageId, user)}};
        });
    return Response::json(
        {{"reactions", messages::reaction_list(c.db, kConversationMessages, messageId, callerId)}});
}

// A custom emoji may be used in conversations when it belongs to one of the caller's servers.
void require_usable_emoji(store::Database& db, const std::string& emojiId,
                          const std::string& userId) {
    auto s = db.prepare(
        "SELECT 1 FROM server_emojis e JOIN server_members m ON m.server_id = e.server_id "
        "WHERE e.id = ? AND m.user_id = ?");
    s.bind_all(emojiId, userId);
    if (!s.step()) throw ApiError::not_found("messages.emoji_not_found", "Emoji not found.");
}

}  // namespace

void register_conversation_message_routes(http::Router& router, CommunityContext& c) {
    const std::string base = "/api/conversations/{conversationId}/messages";

    router.get(base, [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto limit = std::max<std::int64_t>(
            1, messages::count_query(r, "limit", kDefaultPageSize, kMaxPageSize));
        std::int64_t beforeSeq = INT64_MAX;
        if (const auto before = r.query_value("before"); before && !before->empty()) {
            beforeSeq = require_message(c.db, row.id, *before).seq;
        }
        auto s = c.db.prepare(
            "SELECT id FROM conversation_messages WHERE conversation_id = ? AND is_deleted = 0 "
            "AND seq < ? ORDER BY seq DESC LIMIT ?");
        s.bind_all(row.id, beforeSeq, limit + 1);
        auto ids = ids_of(s);
        const bool hasMore = static_cast<std::int64_t>(ids.size()) > limit;
        if (hasMore) ids.pop_back();
        std::reverse(ids.begin(), ids.end());
        return Response::json({{"messages", array_of(messages::message_records(
                                                c.db, kConversationMessages, ids, r.user_id))},
                               {"hasMore", hasMore},
                               {"oldestId", ids.empty() ? json(nullptr) : json(ids.front())}});
    });

    router.get(base + "/{messageId}/context", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto target = require_message(c.db, row.id, r.param("messageId"));
        const auto before = messages::count_query(r, "before", kDefaultContextSize, kMaxPageSize);
        const auto after = messages::count_query(r, "after", kDefaultContextSize, kMaxPageSize);
        auto older = c.db.prepare(
            "SELECT id FROM conversation_messages WHERE conversation_id = ? AND is_deleted = 0 "
            "AND seq < ? ORDER BY seq DESC LIMIT ?");
        older.bind_all(row.id, target.seq, before + 1);
        auto ids = ids_of(older);
        const bool hasOlder = static_cast<std::int64_t>(ids.size()) > before;
        if (hasOlder) ids.pop_back();
        std::reverse(ids.begin(), ids.end());
        auto newer = c.db.prepare(
            "SELECT id FROM conversation_messages WHERE conversation_id = ? AND is_deleted = 0 "
            "AND seq > ? ORDER BY seq LIMIT ?");
        newer.bind_all(row.id, target.seq, after);
        ids.push_back(target.id);
        for (auto& id : ids_of(newer)) ids.push_back(std::move(id));
        return Response::json({{"messages", array_of(messages::message_records(
                                                c.db, kConversationMessages, ids, r.user_id))},
                               {"hasOlder", hasOlder},
                               {"messageId", target.id}});
    });

    router.post(base, [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        require_may_write(c.db, row, r.user_id);
        const auto body = http::json_object_body(r);
        const auto content = messages::content_from(body);
        if (http::trim(content).empty()) {
            throw ApiError::bad_request("messages.content_required", "The message is empty.");
        }
        std::optional<std::string> replyTo;
        if (const auto reply = http::optional_string(body, "replyToMessageId")) {
            const auto target = messages::find_message(c.db, kConversationMessages, row.id, *reply);
            if (!target || target->isDeleted) {
                throw ApiError::not_found("messages.reply_target_not_found",
                                          "The replied message was not found.");
            }
            replyTo = target->id;
        }
        const auto preview = messages::link_preview_from(body);
        const auto id = store::new_id();
        const auto now = store::now_timestamp();
        {
            store::Transaction tx(c.db);
            c.db.prepare(
                    "INSERT INTO conversation_messages(id, conversation_id, author_id, content, "
                    "created_at, reply_to_id, link_preview) VALUES (?, ?, ?, ?, ?, ?, ?)")
                .bind_all(id, row.id, r.user_id, content, now, replyTo,
                          preview ? std::optional(preview->dump()) : std::optional<std::string>())
                .run();
            c.db.prepare(
                    "UPDATE conversations SET last_message_at = ?, updated_at = ? WHERE id = ?")
                .bind_all(now, now, row.id)
                .run();
            tx.commit();
        }
        const auto record = messages::message_record(c.db, kConversationMessages, id, r.user_id);
        c.events.to_conversation(row.id, "ConversationMessageCreated", record);
        announce_summary(c, row.id);
        notify_members(c, row, r.user_id, id, content);
        return Response::json(record, 201);
    });

    router.patch(base + "/{messageId}", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        if (message.authorId != r.user_id) forbidden();
        require_may_write(c.db, row, r.user_id);
        const auto body = http::json_object_body(r);
        const auto content = messages::content_from(body);
        if (http::trim(content).empty()) {
            throw ApiError::bad_request("messages.content_required", "The message is empty.");
        }
        const bool suppress = http::optional_bool(body, "suppressLinkPreview").value_or(false);
        c.db.prepare(
                "UPDATE conversation_messages SET content = ?, edited_at = ?, "
                "link_preview = CASE WHEN ? THEN NULL ELSE link_preview END WHERE id = ?")
            .bind_all(content, store::now_timestamp(), suppress, message.id)
            .run();
        publish_to_each_member(
            c, row.id, "ConversationMessageUpdated", [&](const std::string& user) {
                return messages::message_record(c.db, kConversationMessages, message.id, user);
            });
        announce_summary(c, row.id);
        return Response::json(
            messages::message_record(c.db, kConversationMessages, message.id, r.user_id));
    });

    router.del(base + "/{messageId}", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        // Authors delete their own; a group's owner keeps the group tidy.
        if (message.authorId != r.user_id && !(row.is_group() && row.ownerId == r.user_id)) {
            forbidden();
        }
        store::Transaction tx(c.db);
        c.db.prepare(
                "UPDATE conversation_messages SET is_deleted = 1, content = '', link_preview = "
                "NULL WHERE id = ?")
            .bind_all(message.id)
            .run();
        c.db.prepare("DELETE FROM conversation_message_reactions WHERE message_id = ?")
            .bind_all(message.id)
            .run();
        tx.commit();
        c.events.to_conversation(row.id, "ConversationMessageDeleted",
                                 {{"conversationId", row.id}, {"messageId", message.id}});
        announce_summary(c, row.id);
        return Response::no_content();
    });

    router.post(base + "/{messageId}/report", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        if (message.authorId == r.user_id) {
            throw ApiError::bad_request("messages.self_report_forbidden",
                                        "You cannot report your own message.");
        }
        const auto body = http::json_object_body(r);
        std::optional<std::string> reason;
        if (const auto raw = http::optional_string(body, "reason")) {
            auto trimmed = http::trim(*raw);
            if (http::utf8_length(trimmed) > kMaxReportReason) {
                throw ApiError::bad_request("messages.report_reason_too_long",
                                            "The report reason must be 500 characters or fewer.",
                                            {{"max", kMaxReportReason}});
            }
            if (!trimmed.empty()) reason = std::move(trimmed);
        }
        try {
            c.db.prepare(
                    "INSERT INTO conversation_message_reports(id, message_id, reporter_id, reason, "
                    "created_at) VALUES (?, ?, ?, ?, ?)")
                .bind_all(store::new_id(), message.id, r.user_id, reason, store::now_timestamp())
                .run();
        } catch (const store::DatabaseError& e) {
            if (!e.is_unique_violation()) throw;
            throw ApiError::conflict("messages.report_already_exists",
                                     "You already reported this message.");
        }
        return Response::no_content();
    });

    router.put(base + "/{messageId}/reactions/me", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        const auto emoji = messages::emoji_from_body(r);
        if (emoji.is_custom()) require_usable_emoji(c.db, emoji.key, r.user_id);
        c.db.prepare(
                "INSERT OR IGNORE INTO conversation_message_reactions(message_id, user_id, "
                "emoji_key, kind, created_seq) VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX("
                "created_seq), 0) + 1 FROM conversation_message_reactions))")
            .bind_all(message.id, r.user_id, emoji.key, emoji.kind)
            .run();
        if (c.db.changes() > 0 && message.authorId != r.user_id &&
            is_conversation_member(c.db, row.id, message.authorId) &&
            !friends::has_blocked(c.db, message.authorId, r.user_id)) {
            notifications::NewNotification n;
            n.userId = message.authorId;
            n.type = "conversation_message_reacted";
            n.title = display_name_of(c.db, r.user_id) + " reacted to your message";
            n.body = messages::preview_text(message.content);
            n.messageId = message.id;
            n.actorId = r.user_id;
            n.conversationId = row.id;
            notifications::notify(c, n);
        }
        return reactions_changed(c, row.id, message.id, r.user_id);
    });

    router.del(base + "/{messageId}/reactions/me", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        const auto emoji = messages::emoji_from_body(r);
        c.db.prepare(
                "DELETE FROM conversation_message_reactions WHERE message_id = ? AND user_id = ? "
                "AND emoji_key = ? AND kind = ?")
            .bind_all(message.id, r.user_id, emoji.key, emoji.kind)
            .run();
        return reactions_changed(c, row.id, message.id, r.user_id);
    });

    router.del(base + "/{messageId}/reactions", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        if (!(row.is_group() && row.ownerId == r.user_id)) forbidden();
        c.db.prepare("DELETE FROM conversation_message_reactions WHERE message_id = ?")
            .bind_all(message.id)
            .run();
        reactions_changed(c, row.id, message.id, r.user_id);
        return Response::no_content();
    });

    router.get(base + "/{messageId}/reactions/details", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        const auto message = require_message(c.db, row.id, r.param("messageId"));
        const auto emoji = messages::emoji_from_query(r);
        json out = json::array();
        for (auto reaction :
             messages::reaction_list(c.db, kConversationMessages, message.id, r.user_id)) {
            if (reaction["key"] != emoji.key || reaction["kind"] != emoji.kind) continue;
            json users = json::array();
            auto s = c.db.prepare(
                "SELECT u.id, u.username, u.display_name, u.avatar_url FROM "
                "conversation_message_reactions mr JOIN users u ON u.id = mr.user_id WHERE "
                "mr.message_id = ? AND mr.emoji_key = ? AND mr.kind = ? ORDER BY mr.created_seq");
            s.bind_all(message.id, emoji.key, emoji.kind);
            while (s.step()) {
                const auto avatar = s.optional_text(3);
                users.push_back({{"userId", s.text(0)},
                                 {"username", s.text(1)},
                                 {"displayName", s.text(2)},
                                 {"avatarUrl", avatar ? json(*avatar) : json(nullptr)},
                                 {"isCurrentUser", s.text(0) == r.user_id}});
            }
            reaction["users"] = std::move(users);
            out.push_back(std::move(reaction));
        }
        return Response::json({{"reactions", out}});
    });
}

}  // namespace murmika::conversations

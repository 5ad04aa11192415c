#include "messages/message_posting.hpp"

#include <set>

#include "http/json_body.hpp"
#include "messages/channel_audience.hpp"
#include "messages/mentions.hpp"
#include "messages/message_input.hpp"
#include "messages/message_records.hpp"
#include "notifications/notification_center.hpp"
#include "store/ids.hpp"

namespace murmika::messages {
namespace {

std::string display_name_of(store::Database& db, const std::string& userId) {
    auto s = db.prepare("SELECT display_name FROM users WHERE id = ?");
    s.bind_all(userId);
    return s.step() ? s.text(0) : std::string();
}

std::set<std::string> members_with_roles(store::Database& db, const std::string& serverId,
                                         const std::set<std::string>& roleIds) {
    std::set<std::string> users;
    for (const auto& roleId : roleIds) {
        auto s = db.prepare(
            "SELECT mr.user_id FROM member_roles mr JOIN roles r ON r.id = mr.role_id "
            "WHERE mr.server_id = ? AND r.id = ? AND r.mentionable = 1");
        s.bind_all(serverId, roleId);
        while (s.step()) users.insert(s.text(0));
    }
    return users;
}

void notify_receivers(servers::CommunityContext& c, const servers::ChannelRow& channel,
                      const std::string& messageId, const NewMessage& message) {
    const auto mentions = parse_mentions(message.content);
    std::optional<std::string> repliedAuthor;
    if (message.replyToMessageId) {
        auto s = c.db.prepare("SELECT author_id FROM channel_messages WHERE id = ?");
        s.bind_all(*message.replyToMessageId);
        if (s.step()) repliedAuthor = s.text(0);
    }
    const auto roleTagged = members_with_roles(c.db, channel.serverId, mentions.roleIds);
    if (mentions.userIds.empty() && roleTagged.empty() && !repliedAuthor) return;

    const auto author = display_name_of(c.db, message.authorId);
    const auto body = message.content.empty() ? std::string() : preview_text(message.content);
    // Only members who can see the channel hear of it, and one notification per person: a
    // direct mention outranks a role mention, which outranks a reply.
    const auto audience = c.viewers.of(c.db, channel);
    for (const auto& viewer : audience->viewers) {
        if (viewer.userId == message.authorId) continue;
        std::string type;
        std::string title;
        if (viewer.mentionsEnabled && mentions.userIds.contains(viewer.userId)) {
            type = "user_tagged";
            title = author + " mentioned you in #" + channel.name;
        } else if (viewer.mentionsEnabled && roleTagged.contains(viewer.userId)) {
            type = "role_tagged";
            title = author + " mentioned your role in #" + channel.name;
        } else if (repliedAuthor == viewer.userId) {
            type = "reply_received";
            title = author + " replied to you in #" + channel.name;
        } else {
            continue;
        }
        notifications::notify(c, {viewer.userId, type, title, body, channel.serverId, channel.id,
                                  messageId, message.authorId});
    }
}

}  // namespace

nlohmann::json post_message(servers::CommunityContext& c, const servers::ChannelRow& channel,
                            const NewMessage& message) {
    const auto id = store::new_id();
    {
        store::Transaction tx(c.db);
        c.db.lock_scope("channel_messages:" + channel.id);
        c.db.prepare(
                "INSERT INTO channel_messages(id, channel_id, author_id, content, created_at, "
                "reply_to_id, link_preview, nonce) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(
                id, channel.id, message.authorId, message.content, store::now_timestamp(),
                message.replyToMessageId,
                message.linkPreview ? std::optional(message.linkPreview->dump())
                                    : std::optional<std::string>(),
                message.nonce ? std::optional(message.nonce->nonce) : std::optional<std::string>())
            .run();
        if (message.nonce) remember_nonce(c.db, kChannelMessages, *message.nonce, id);
        std::int64_t position = 0;
        for (const auto& a : message.attachments) {
            c.db.prepare(
                    "INSERT INTO message_attachments(id, message_id, object_key, file_name, "
                    "content_type, size_bytes, url, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                .bind_all(store::new_id(), id, a.objectKey, a.fileName, a.contentType, a.sizeBytes,
                          a.url, position++)
                .run();
        }
        tx.commit();
    }
    auto record = message_record(c.db, id, message.authorId);
    publish_to_viewers(c, channel, "NewMessage", record);
    notify_receivers(c, channel, id, message);
    return record;
}

}  // namespace murmika::messages

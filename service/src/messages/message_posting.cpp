/*
 * Stores a channel message and its attachments in one transaction, then reads the message back as
 * a record, sends that record to the channel's viewers and notifies the people it concerns. The
 * record, the event and the notifications come after the transaction because they describe rows
 * that must already be written. Mentions, role holders and the replied author are gathered first
 * and then matched against the members who can see the channel. Permissions, content and replays
 * are not checked here, so a message has to arrive checked.
 */
#include "messages/message_posting.hpp"

#include <set>

#include "http/json_body.hpp"
#include "messages/channel_audience.hpp"
#include "messages/mentions.hpp"
#include "messages/message_input.hpp"
#include "messages/message_records.hpp"
#include "notifications/notification_center.hpp"
#include "store/ids.hpp"
#include "store/transaction_retry.hpp"

namespace murmika::messages {
namespace {

// An unknown user gives an empty name, not an error, so a notification can still be sent.
std::string display_name_of(store::Database& db, const std::string& user_id) {
    auto s = db.prepare("SELECT display_name FROM users WHERE id = ?");
    s.bind_all(user_id);
    return s.step() ? s.text(0) : std::string();
}

// Runs one query per role and merges the results in a set, so a member holding two of the
// mentioned roles appears once. Role ids come out of message text: an id that belongs to no role
// held in this server, or to a role that is not mentionable, adds nobody.
std::set<std::string> members_with_roles(store::Database& db, const std::string& server_id,
                                         const std::set<std::string>& role_ids) {
    std::set<std::string> users;
    for (const auto& role_id : role_ids) {
        auto s = db.prepare(
            "SELECT mr.user_id FROM member_roles mr JOIN roles r ON r.id = mr.role_id "
            "WHERE mr.server_id = ? AND r.id = ? AND r.mentionable = 1");
        s.bind_all(server_id, role_id);
        while (s.step()) users.insert(s.text(0));
    }
    return users;
}

void notify_receivers(servers::CommunityContext& c, const servers::ChannelRow& channel,
                      const std::string& message_id, const NewMessage& message) {
    const auto mentions = parse_mentions(message.content);
    std::optional<std::string> replied_author;
    if (message.reply_to_message_id) {
        auto s = c.db.prepare("SELECT author_id FROM channel_messages WHERE id = ?");
        s.bind_all(*message.reply_to_message_id);
        if (s.step()) replied_author = s.text(0);
    }
    const auto role_tagged = members_with_roles(c.db, channel.server_id, mentions.role_ids);
    // Ordinary messages concern nobody in particular and stop here, before the author's name and
    // the channel's audience are looked up.
    if (mentions.user_ids.empty() && role_tagged.empty() && !replied_author) return;

    const auto author = display_name_of(c.db, message.author_id);
    const auto body = message.content.empty() ? std::string() : preview_text(message.content);
    // Only members who can see the channel hear of it, and one notification per person: a
    // direct mention outranks a role mention, which outranks a reply.
    const auto audience = c.viewers.of(c.db, channel);
    for (const auto& viewer : audience->viewers) {
        // Authors hear nothing of mentions of themselves, of their own roles or of replies to
        // themselves.
        if (viewer.user_id == message.author_id) continue;
        std::string type;
        std::string title;
        // With mentions switched off a viewer skips both mention branches but can still reach the
        // last one: someone mentioned and replied to in the same message then gets
        // "reply_received".
        if (viewer.mentions_enabled && mentions.user_ids.contains(viewer.user_id)) {
            type = "user_tagged";
            title = author + " mentioned you in #" + channel.name;
        } else if (viewer.mentions_enabled && role_tagged.contains(viewer.user_id)) {
            type = "role_tagged";
            // An empty replied_author equals no user id, so a message that answers nothing never
            // takes this branch.
            title = author + " mentioned your role in #" + channel.name;
        } else if (replied_author == viewer.user_id) {
            type = "reply_received";
            title = author + " replied to you in #" + channel.name;
        } else {
            continue;
        }
        notifications::notify(c, {viewer.user_id, type, title, body, channel.server_id, channel.id,
                                  message_id, message.author_id});
    }
}

}  // namespace

nlohmann::json post_message(servers::CommunityContext& c, const servers::ChannelRow& channel,
                            const NewMessage& message) {
    const auto id = store::new_id();
    store::run_in_transaction(c.db, [&] {
        // Taken before the first insert, under a name that holds the channel id, so posts to
        // different channels use different scopes.
        c.db.lock_scope("channel_messages:" + channel.id);
        c.db.prepare(
                "INSERT INTO channel_messages(id, channel_id, author_id, content, created_at, "
                "reply_to_id, link_preview, nonce) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(
                id, channel.id, message.author_id, message.content, store::now_timestamp(),
                message.reply_to_message_id,
                message.link_preview ? std::optional(message.link_preview->dump())
                                     : std::optional<std::string>(),
                message.nonce ? std::optional(message.nonce->nonce) : std::optional<std::string>())
            .run();
        // Written in the message's own transaction: a remembered nonce and the message it points
        // to are stored together or not at all.
        if (message.nonce) remember_nonce(c.db, kChannelMessages, *message.nonce, id);
        // Counts 0, 1, 2 in the order the attachments were given, which is the order records list
        // them in. It starts inside the callback, so another run of the callback would count from
        // 0 again.
        std::int64_t position = 0;
        for (const auto& a : message.attachments) {
            c.db.prepare(
                    "INSERT INTO message_attachments(id, message_id, object_key, file_name, "
                    "content_type, size_bytes, url, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                .bind_all(store::new_id(), id, a.object_key, a.file_name, a.content_type,
                          a.size_bytes, a.url, position++)
                .run();
        }
    });
    // Built for the author but sent to all viewers: a new message has no reactions yet, so there
    // are no flags that differ between them.
    auto record = message_record(c.db, id, message.author_id);
    publish_to_viewers(c, channel, "NewMessage", record);
    notify_receivers(c, channel, id, message);
    return record;
}

}  // namespace murmika::messages

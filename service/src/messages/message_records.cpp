/*
 * Turns message ids into the JSON records a client reads, for channel and conversation messages
 * alike; a MessageTables value supplies the table and column names. Ids are read in batches: the
 * messages first, then the messages they answer, then attachments and reactions for those not
 * deleted. Each kind of row is collected in a map by message id, and message_records joins the
 * maps and puts the result in the order asked for. The single-record and channel-only functions
 * are thin forms of the general ones, so a change to the record's shape belongs in
 * message_records.
 */
#include "messages/message_records.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "emojis/emoji_records.hpp"

namespace murmika::messages {
namespace {

// An absent value becomes JSON null, while a present but empty string stays "".
nlohmann::json nullable(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// Joins the pieces of a statement. The callers here pass fixed text, names from MessageTables and
// placeholder lists; ids and other values are bound instead. The parts are views, which may point
// at temporaries such as the result of batch_slots: those live until the whole call expression
// ends, so the views must not be kept beyond it.
std::string sql(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) out += part;
    return out;
}

// Records are read a batch of messages at a time, one statement per kind of row (messages,
// replies, attachments, reactions) rather than one per message: on PostgreSQL each statement is
// a round trip. Each IN list has one of a few fixed sizes, unused slots NULL, so every kind stays
// a few prepared texts; a single record (after a send or an edit) binds one slot, not a page's.
constexpr std::array<std::size_t, 3> kBatchSizes = {1, 8, 50};

// A window on a list of ids: `from` is an index into that list, and `size` is the number of
// placeholders, which can be larger than the number of ids left.
struct Batch {
    std::size_t from;
    std::size_t size;  // slots, some past the end of the ids when they run out
};

// Size 1 gives "(?)" and size 8 gives eight question marks. The first one is written
// unconditionally, so the size must be at least 1, as the entries of kBatchSizes are.
std::string batch_slots(const Batch& batch) {
    std::string slots = "(?";
    for (std::size_t i = 1; i < batch.size; ++i) slots += ", ?";
    return slots + ")";
}

// Binds the batch's ids to the slots starting at parameter `first`.
void bind_batch(store::Statement& s, int first, const std::vector<std::string>& ids,
                const Batch& batch) {
    // Fills every slot, since the text has `size` placeholders whatever the number of ids. With 3
    // ids in a batch of 8, slots 0 to 2 get ids and slots 3 to 7 get NULL.
    for (std::size_t i = 0; i < batch.size; ++i) {
        const int index = first + static_cast<int>(i);
        if (batch.from + i < ids.size()) {
            s.bind(index, ids[batch.from + i]);
        } else {
            // NULL equals nothing in an IN list, so the spare slots add no rows.
            s.bind_null(index);
        }
    }
}

// Calls `read` for consecutive windows until the ids are used up, and not at all for an empty
// list. 53 ids give a batch of 50 and then one of 8 for the last 3; 60 ids give two batches of 50,
// because the 10 left do not fit in 8.
template <typename Read>
void for_each_batch(const std::vector<std::string>& ids, Read&& read) {
    for (std::size_t from = 0; from < ids.size();) {
        const auto left = ids.size() - from;
        // Stays at the largest size when more ids are left than a batch can hold; the rest is
        // taken on the next round.
        std::size_t size = kBatchSizes.back();
        // Takes the first size that fits, which is the smallest only while kBatchSizes is in
        // ascending order.
        for (const auto fits : kBatchSizes) {
            if (fits >= left) {
                size = fits;
                break;
            }
        }
        read(Batch{from, size});
        // Can step past the end of the ids on the last batch, which ends the loop just the same.
        from += size;
    }
}

using ById = std::map<std::string, nlohmann::json>;

// Maps message id to its attachment list, in stored position order. A message without attachments
// gets no entry, which `listed` later turns into an empty array.
ById attachments_of(store::Database& db, const std::vector<std::string>& message_ids) {
    ById lists;
    for_each_batch(message_ids, [&](const Batch& batch) {
        auto s =
            db.prepare(sql({"SELECT message_id, id, file_name, content_type, size_bytes, url "
                            "FROM message_attachments WHERE message_id IN ",
                            batch_slots(batch), " ORDER BY message_id, position"}));
        bind_batch(s, 1, message_ids, batch);
        while (s.step()) {
            const auto type = s.text(3);
            auto& list = lists[s.text(0)];
            if (list.is_null()) list = nlohmann::json::array();
            // The rfind at position 0 is a prefix test: "image/png" counts as an image,
            // "application/pdf" does not.
            list.push_back({{"id", s.text(1)},
                            {"fileName", s.text(2)},
                            {"contentType", type},
                            {"sizeBytes", s.integer(4)},
                            {"isImage", type.rfind("image/", 0) == 0},
                            {"url", s.text(5)}});
        }
    });
    return lists;
}

// Keyed by the id of the answered message, not of the one answering, so several answers can share
// an entry. A deleted target is still returned, with its author and isDeleted set but its content
// blank. An id without a row gets no entry.
ById replies_of(store::Database& db, const MessageTables& tables,
                const std::vector<std::string>& reply_ids) {
    ById replies;
    for_each_batch(reply_ids, [&](const Batch& batch) {
        auto s =
            db.prepare(sql({"SELECT m.id, m.author_id, u.display_name, u.avatar_url, "
                            "m.content, m.is_deleted FROM ",
                            tables.messages, " m JOIN users u ON u.id = m.author_id WHERE m.id IN ",
                            batch_slots(batch)}));
        bind_batch(s, 1, reply_ids, batch);
        while (s.step()) {
            const bool deleted = s.boolean(5);
            replies[s.text(0)] = {{"authorId", s.text(1)},
                                  {"authorDisplayName", s.text(2)},
                                  {"authorAvatarUrl", nullable(s.optional_text(3))},
                                  {"content", deleted ? std::string() : s.text(4)},
                                  {"isDeleted", deleted}};
        }
    });
    return replies;
}

// Each message's reactions for one viewer, in the order they were first made. Custom reactions
// carry their emoji, marked external when it comes from another server than the message's; a
// reaction whose emoji is gone is not shown. Custom emoji on a conversation message always come
// from some server: they count as external.
ById reactions_of(store::Database& db, const MessageTables& tables,
                  const std::vector<std::string>& message_ids, const std::string& viewer_id) {
    // An SQL expression placed in the select list and read back as column 12. For channels it
    // compares the emoji's server with the server of the message's channel; conversations have no
    // server to compare with, so it is the constant 1 and the channels join is left out.
    const std::string external = tables.channel_scoped ? "e.server_id <> ch.server_id" : "1";
    const std::string channel_join =
        tables.channel_scoped ? sql({"JOIN channels ch ON ch.id = m.channel_id "}) : std::string();
    ById lists;
    for_each_batch(message_ids, [&](const Batch& batch) {
        // One row per message, key and kind. If three users add the same key at created_seq 4, 9
        // and 12, the row has count 3 and first 4, and it is listed ahead of a key first used at
        // 7. The MAX over the CASE is 1 as soon as one of the three is the viewer. Columns are
        // read by number below, so a column added in the middle shifts those reads.
        auto s = db.prepare(
            sql({"SELECT r.message_id, r.emoji_key, r.kind, COUNT(*), "
                 "MAX(CASE WHEN r.user_id = ? THEN 1 ELSE 0 END), MIN(r.created_seq) AS first, "
                 "e.id, e.server_id, e.name, e.object_key, e.image_url, e.is_animated, ",
                 external, ", src.name FROM ", tables.reactions, " r JOIN ", tables.messages,
                 " m ON m.id = r.message_id ", channel_join,
                 "LEFT JOIN server_emojis e ON r.kind = 'custom' AND e.id = r.emoji_key "
                 "LEFT JOIN servers src ON src.id = e.server_id "
                 "WHERE r.message_id IN ",
                 batch_slots(batch),
                 " AND (r.kind = 'unicode' OR e.id IS NOT NULL) "
                 // The keys of the joined rows too: each is one row per group, which PostgreSQL
                 // wants named before it reads their other columns.
                 "GROUP BY r.message_id, r.emoji_key, r.kind, e.id, src.id",
                 tables.channel_scoped ? ", ch.id" : "", " ORDER BY r.message_id, first"}));
        // The viewer's placeholder stands in the select list, ahead of the IN list, so it is
        // parameter 1 and the ids start at 2.
        s.bind(1, viewer_id);
        bind_batch(s, 2, message_ids, batch);
        while (s.step()) {
            const auto key = s.text(1);
            const bool unicode = s.text(2) == "unicode";
            nlohmann::json custom = nullptr;
            // The emoji columns are filled for the custom kind alone: the join asks for r.kind =
            // 'custom', so they are NULL on a unicode row and must not be read there.
            if (!unicode) {
                const emojis::EmojiRow emoji{s.text(6), s.text(7),  s.text(8),
                                             s.text(9), s.text(10), s.boolean(11)};
                // The name of the emoji's server is passed on just for an external emoji.
                custom = emojis::emoji_record(
                    emoji, s.boolean(12) ? std::optional(s.text(13)) : std::nullopt);
            }
            auto& list = lists[s.text(0)];
            if (list.is_null()) list = nlohmann::json::array();
            list.push_back(
                {{"key", key},
                 {"kind", s.text(2)},
                 {"unicodeEmoji", unicode ? nlohmann::json(key) : nlohmann::json(nullptr)},
                 {"customEmoji", std::move(custom)},
                 {"count", s.integer(3)},
                 {"reactedByCurrentUser", s.boolean(4)}});
        }
    });
    return lists;
}

// Moves the list out of the map, so ask once per id; a second call would find the emptied value.
// An id with no entry gives an empty array, never null.
nlohmann::json listed(ById& lists, const std::string& id) {
    const auto found = lists.find(id);
    return found == lists.end() ? nlohmann::json::array() : std::move(found->second);
}

}  // namespace

// The scope is part of the condition, so a message id from another channel or conversation is
// simply not found. Deleted rows are returned as well, with is_deleted set; callers that must not
// act on them have to check it.
std::optional<MessageRow> find_message(store::Database& db, const MessageTables& tables,
                                       const std::string& scope_id, const std::string& message_id) {
    auto s = db.prepare(sql({"SELECT seq, id, ", tables.scope_column,
                             ", author_id, content, created_at, is_deleted FROM ", tables.messages,
                             " WHERE id = ? AND ", tables.scope_column, " = ?"}));
    s.bind_all(message_id, scope_id);
    if (!s.step()) return std::nullopt;
    return MessageRow{s.integer(0), s.text(1), s.text(2),   s.text(3),
                      s.text(4),    s.text(5), s.boolean(6)};
}

std::optional<MessageRow> find_message(store::Database& db, const std::string& channel_id,
                                       const std::string& message_id) {
    return find_message(db, kChannelMessages, channel_id, message_id);
}

// Reads the channel reactions table, so it does not answer for conversation messages.
std::set<std::string> reactors_of(store::Database& db, const std::string& message_id) {
    std::set<std::string> users;
    auto s = db.prepare("SELECT DISTINCT user_id FROM message_reactions WHERE message_id = ?");
    s.bind_all(message_id);
    while (s.step()) users.insert(s.text(0));
    return users;
}

nlohmann::json reaction_list(store::Database& db, const std::string& message_id,
                             const std::string& viewer_id) {
    return reaction_list(db, kChannelMessages, message_id, viewer_id);
}

// Runs the same query as a whole page, with a single slot. No reactions gives an empty array.
nlohmann::json reaction_list(store::Database& db, const MessageTables& tables,
                             const std::string& message_id, const std::string& viewer_id) {
    auto lists = reactions_of(db, tables, {message_id}, viewer_id);
    return listed(lists, message_id);
}

// message_records gives one entry per id, so front() has something to return; an unknown id comes
// back as JSON null and not as an exception.
nlohmann::json message_record(store::Database& db, const MessageTables& tables,
                              const std::string& message_id, const std::string& viewer_id) {
    return message_records(db, tables, {message_id}, viewer_id).front();
}

nlohmann::json message_record(store::Database& db, const std::string& message_id,
                              const std::string& viewer_id) {
    return message_record(db, kChannelMessages, message_id, viewer_id);
}

// Fills `records` from the message rows, then adds replies, attachments and reactions to them, and
// last copies them out in request order.
std::vector<nlohmann::json> message_records(store::Database& db, const MessageTables& tables,
                                            const std::vector<std::string>& message_ids,
                                            const std::string& viewer_id) {
    // Conversation messages select a literal NULL in place of the pin, which keeps the numbers of
    // the columns after it the same for both kinds.
    const char* pinned = tables.channel_scoped ? "m.pinned_at" : "NULL";
    ById records;
    std::map<std::string, std::string> reply_to;  // message id -> the id it answers
    std::vector<std::string> live;                // ids of messages not deleted
    for_each_batch(message_ids, [&](const Batch& batch) {
        auto s = db.prepare(
            sql({"SELECT m.id, m.", tables.scope_column,
                 ", m.author_id, u.username, u.display_name, u.avatar_url, "
                 "m.content, m.created_at, m.edited_at, m.is_deleted, ",
                 pinned, ", m.reply_to_id, m.link_preview, m.nonce FROM ", tables.messages,
                 " m JOIN users u ON u.id = m.author_id ", "WHERE m.id IN ", batch_slots(batch)}));
        bind_batch(s, 1, message_ids, batch);
        while (s.step()) {
            const auto id = s.text(0);
            const bool deleted = s.boolean(9);
            nlohmann::json preview = nullptr;
            if (const auto raw = s.optional_text(12); raw && !deleted) {
                // Parsed without exceptions: stored text that is not valid JSON gives a null
                // preview and does not fail the whole page.
                preview = nlohmann::json::parse(*raw, nullptr, false);
                if (preview.is_discarded()) preview = nullptr;
            }
            // The reply, attachments and reactions start empty and are filled in further down. A
            // deleted message keeps its two empty lists, because it is not added to `live`.
            nlohmann::json record = {{"id", id},
                                     {tables.scope_field, s.text(1)},
                                     {"authorId", s.text(2)},
                                     {"authorUsername", s.text(3)},
                                     {"authorDisplayName", s.text(4)},
                                     {"authorAvatarUrl", nullable(s.optional_text(5))},
                                     {"content", deleted ? std::string() : s.text(6)},
                                     {"createdAt", s.text(7)},
                                     {"editedAt", nullable(s.optional_text(8))},
                                     {"isDeleted", deleted},
                                     {"replyTo", nullptr},
                                     {"attachments", nlohmann::json::array()},
                                     {"reactions", nlohmann::json::array()},
                                     {"linkPreview", preview},
                                     {"nonce", nullable(s.optional_text(13))}};
            // Conversation records have no pinnedAt field at all, not even a null one.
            if (tables.channel_scoped) record["pinnedAt"] = nullable(s.optional_text(10));
            // Noted for deleted messages too, so they still show what they answered.
            if (const auto answered = s.optional_text(11)) reply_to[id] = *answered;
            if (!deleted) live.push_back(id);
            records[id] = std::move(record);
        }
    });

    std::vector<std::string> answered;
    for (const auto& [id, target] : reply_to) answered.push_back(target);
    // std::unique removes equal neighbours only, hence the sort. Three messages answering a, b and
    // a then ask for two ids.
    std::sort(answered.begin(), answered.end());
    answered.erase(std::unique(answered.begin(), answered.end()), answered.end());
    const auto replies = replies_of(db, tables, answered);
    for (const auto& [id, target] : reply_to) {
        // A target that was not found leaves replyTo null. The reply is copied because another
        // message may answer the same target.
        if (const auto found = replies.find(target); found != replies.end())
            records[id]["replyTo"] = found->second;
    }
    auto attachments = tables.channel_scoped ? attachments_of(db, live) : ById{};
    auto reactions = reactions_of(db, tables, live, viewer_id);
    for (const auto& id : live) {
        auto& record = records[id];
        record["attachments"] = listed(attachments, id);
        record["reactions"] = listed(reactions, id);
    }

    std::vector<nlohmann::json> out;
    out.reserve(message_ids.size());
    // Rows come back in whatever order the database gives, so the output is built from the ids: a,
    // x, b with no row for x gives a's record, null, b's record. Positions thus match the request,
    // and copying lets a repeated id appear twice.
    for (const auto& id : message_ids) {
        const auto found = records.find(id);
        out.push_back(found == records.end() ? nlohmann::json(nullptr) : found->second);
    }
    return out;
}

std::vector<nlohmann::json> message_records(store::Database& db,
                                            const std::vector<std::string>& message_ids,
                                            const std::string& viewer_id) {
    return message_records(db, kChannelMessages, message_ids, viewer_id);
}

}  // namespace murmika::messages

/*
 * Writes and reads reactions in whichever table the given MessageTables names, so the same SQL
 * serves different kinds of message. The table name is joined into the statement because a
 * placeholder can only stand for a value, so it must be a fixed name and not request input;
 * message, user and emoji are bound.
 */
#include "messages/reaction_store.hpp"

#include "store/transaction_retry.hpp"

namespace murmika::messages {

bool add_reaction(store::Database& db, const MessageTables& tables, const std::string& message_id,
                  const std::string& user_id, const ReactionChoice& emoji) {
    const std::string table = tables.reactions;
    // created_seq is numbered across the whole table: one writer at a time takes the next.
    return store::run_in_transaction(db, [&] {
        // The lock comes before MAX is read, so two writers cannot pick the same number. With 41
        // as the highest created_seq the new row gets 42; in an empty table COALESCE makes it 1.
        db.lock_scope(table);
        db.prepare("INSERT INTO " + table +
                   "(message_id, user_id, emoji_key, kind, created_seq) VALUES (?, ?, ?, ?, "
                   "(SELECT COALESCE(MAX(created_seq), 0) + 1 FROM " +
                   table + ")) ON CONFLICT DO NOTHING")
            .bind_all(message_id, user_id, emoji.key, emoji.kind)
            .run();
        // A repeated reaction runs into the conflict clause and inserts nothing, which leaves the
        // count at 0 and the result false. Read it before any other write on this connection.
        return db.changes() > 0;
    });
}

void remove_reaction(store::Database& db, const MessageTables& tables,
                     const std::string& message_id, const std::string& user_id,
                     const ReactionChoice& emoji) {
    db.prepare(std::string("DELETE FROM ") + tables.reactions +
               " WHERE message_id = ? AND user_id = ? AND emoji_key = ? AND kind = ?")
        .bind_all(message_id, user_id, emoji.key, emoji.kind)
        .run();
}

void clear_reactions(store::Database& db, const MessageTables& tables,
                     const std::string& message_id) {
    db.prepare(std::string("DELETE FROM ") + tables.reactions + " WHERE message_id = ?")
        .bind_all(message_id)
        .run();
}

nlohmann::json reaction_details(store::Database& db, const MessageTables& tables,
                                const std::string& message_id, const std::string& viewer_id,
                                const ReactionChoice& emoji) {
    nlohmann::json out = nlohmann::json::array();
    for (auto reaction : reaction_list(db, tables, message_id, viewer_id)) {
        // Key and kind together pick the entry. When none matches, the result is an empty array,
        // not an error.
        if (reaction["key"] != emoji.key || reaction["kind"] != emoji.kind) continue;
        nlohmann::json users = nlohmann::json::array();
        auto s = db.prepare(std::string("SELECT u.id, u.username, u.display_name, u.avatar_url "
                                        "FROM ") +
                            tables.reactions +
                            " mr JOIN users u ON u.id = mr.user_id WHERE mr.message_id = ? AND "
                            "mr.emoji_key = ? AND mr.kind = ? ORDER BY mr.created_seq");
        s.bind_all(message_id, emoji.key, emoji.kind);
        while (s.step()) {
            const auto avatar = s.optional_text(3);
            users.push_back(
                {{"userId", s.text(0)},
                 {"username", s.text(1)},
                 {"displayName", s.text(2)},
                 {"avatarUrl", avatar ? nlohmann::json(*avatar) : nlohmann::json(nullptr)},
                 {"isCurrentUser", s.text(0) == viewer_id}});
        }
        reaction["users"] = std::move(users);
        out.push_back(std::move(reaction));
    }
    return out;
}

}  // namespace murmika::messages

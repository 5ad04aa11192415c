/*
 * Inserts the rows that make up a server: the server itself, its default role, memberships,
 * categories and channels. create_server builds a complete starting server in one transaction from
 * the same add functions that serve single additions. Categories and channels get their position
 * inside the INSERT, after taking a lock named for the server's layout, so that two additions do
 * not read the same highest position.
 */
#include "servers/server_creation.hpp"

#include "permissions/permission.hpp"
#include "store/ids.hpp"

namespace murmika::servers {

using permissions::Permission;

namespace {

// What every member may do unless an override says otherwise.
constexpr permissions::PermissionSet kDefaultRolePermissions{
    Permission::CreateInvites, Permission::AddReactions, Permission::UseExternalEmoji,
    Permission::ViewChannel,   Permission::SendMessages, Permission::ReadMessageHistory,
    Permission::Connect,       Permission::Speak,        Permission::Stream};

}  // namespace

// Adding someone who is already a member changes nothing, and their first joined_at stays.
void add_member(store::Database& db, const std::string& server_id, const std::string& user_id) {
    db.prepare(
          "INSERT INTO server_members(server_id, user_id, joined_at) VALUES (?, ?, ?) "
          "ON CONFLICT DO NOTHING")
        .bind_all(server_id, user_id, store::now_timestamp())
        .run();
}

// The top level of a server's channel panel holds categories and uncategorised channels side by
// side, ordered by one position sequence; a new entry goes after every entry of that level, so it
// never ties with an existing one and shows in a stable place.
constexpr const char* kNextTopLevelPosition =
    "(SELECT COALESCE(MAX(position) + 1, 0) FROM ("
    "SELECT position FROM server_categories WHERE server_id = ?1 "
    "UNION ALL SELECT position FROM channels WHERE server_id = ?1 AND category_id IS NULL) AS "
    "top_level)";

// With categories at 0 and 1 and an uncategorised channel at 2, the new category gets 3. On an
// empty level MAX is null and the position is 0.
std::string add_category(store::Database& db, const std::string& server_id,
                         const std::string& name) {
    const auto id = store::new_id();
    db.lock_scope("layout:" + server_id);
    // The position subquery refers to the server as ?1, so server_id is bound first and the id
    // takes ?2, although the column list starts with the id.
    db.prepare(std::string("INSERT INTO server_categories(id, server_id, name, position) "
                           "VALUES (?2, ?1, ?3, ") +
               kNextTopLevelPosition + ")")
        .bind_all(server_id, id, name)
        .run();
    return id;
}

std::string add_channel(store::Database& db, const std::string& server_id,
                        const std::optional<std::string>& category_id, const std::string& name,
                        const std::string& type, const std::optional<std::string>& topic) {
    const auto id = store::new_id();
    // The same lock name as in add_category, since both draw from the top-level sequence.
    db.lock_scope("layout:" + server_id);
    // Uncategorised channels need their own statement: comparing category_id = NULL matches no
    // row, so the query below would give each of them position 0.
    if (!category_id) {
        db.prepare(std::string("INSERT INTO channels(id, server_id, category_id, name, type, "
                               "topic, position) VALUES (?2, ?1, NULL, ?3, ?4, ?5, ") +
                   kNextTopLevelPosition + ")")
            .bind_all(server_id, id, name, type, topic)
            .run();
        return id;
    }
    // Inside a category the positions form a separate sequence from 0. Plain placeholders are
    // bound in order, which is why both ids appear a second time for the subquery.
    db.prepare(
          "INSERT INTO channels(id, server_id, category_id, name, type, topic, position) "
          "VALUES (?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(position) + 1, 0) FROM channels "
          "WHERE server_id = ? AND category_id = ?))")
        .bind_all(id, server_id, category_id, name, type, topic, server_id, category_id)
        .run();
    return id;
}

CreatedServer create_server(store::Database& db, const std::string& owner_id,
                            const std::string& name) {
    // The commit is the last step, reached only when every insert has succeeded, so a server does
    // not appear without its role, owner or channels.
    store::Transaction tx(db);
    CreatedServer created;
    created.server_id = store::new_id();
    db.prepare("INSERT INTO servers(id, name, owner_id, created_at) VALUES (?, ?, ?, ?)")
        .bind_all(created.server_id, name, owner_id, store::now_timestamp())
        .run();
    created.default_role_id = store::new_id();
    // load_member finds this role by is_system_default = 1 and applies it to every member, so
    // nobody needs a member_roles row for it.
    db.prepare(
          "INSERT INTO roles(id, server_id, name, color_hex, permissions, position, "
          "is_system_default) VALUES (?, ?, '@everyone', NULL, ?, 0, 1)")
        .bind_all(created.default_role_id, created.server_id,
                  static_cast<std::int64_t>(kDefaultRolePermissions.bits()))
        .run();
    // The owner needs a membership row like everyone else, because load_member checks membership
    // before ownership.
    add_member(db, created.server_id, owner_id);
    // The order of the calls sets the layout: the text category gets position 0 and the voice
    // category 1. Both must exist before the channels, which take their ids; each channel is the
    // first in its category and gets 0.
    created.text_category_id = add_category(db, created.server_id, "Text Channels");
    created.voice_category_id = add_category(db, created.server_id, "Voice Channels");
    created.general_channel_id = add_channel(db, created.server_id, created.text_category_id,
                                             "general", "text", std::nullopt);
    created.voice_channel_id = add_channel(db, created.server_id, created.voice_category_id,
                                           "General", "voice", std::nullopt);
    tx.commit();
    return created;
}

}  // namespace murmika::servers

// Tables of servers and everything structural inside them: categories, channels, roles,
// memberships, permission overrides and bans (invite joins check bans).

#include "store/migrations.hpp"

namespace murmika::servers {
namespace {

// SQLite acts on the ON DELETE clauses only while foreign_keys is ON for the connection. Deleting
// a servers row then removes its categories, channels, roles, members, overrides and bans, while
// deleting a category sets category_id to NULL and its channels survive. member_roles hangs on the
// role and on the composite membership key, so losing either drops the assignment. The scope_id
// column can name a channel or a category and so has no foreign key; the target columns have none
// either. server_bans has its own id and no unique (server_id, user_id), so one user can have
// several bans, told apart by is_active.
constexpr const char* kSchema = R"SQL(
CREATE TABLE servers (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  owner_id TEXT NOT NULL,
  icon_url TEXT,
  background_url TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE server_categories (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX server_categories_by_server ON server_categories(server_id);
CREATE TABLE channels (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  category_id TEXT REFERENCES server_categories(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL CHECK (type IN ('text', 'voice')),
  topic TEXT,
  position INTEGER NOT NULL
);
CREATE INDEX channels_by_server ON channels(server_id);
CREATE TABLE roles (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  color_hex TEXT,
  permissions INTEGER NOT NULL,
  position INTEGER NOT NULL,
  display_separately INTEGER NOT NULL DEFAULT 0,
  mentionable INTEGER NOT NULL DEFAULT 0,
  is_system_default INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX roles_by_server ON roles(server_id);
CREATE TABLE server_members (
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  nickname TEXT,
  joined_at TEXT NOT NULL,
  is_muted INTEGER NOT NULL DEFAULT 0,
  is_text_muted INTEGER NOT NULL DEFAULT 0,
  timed_out_until TEXT,
  mentions_enabled INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (server_id, user_id)
);
CREATE INDEX server_members_by_user ON server_members(user_id);
CREATE TABLE member_roles (
  server_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
  PRIMARY KEY (server_id, user_id, role_id),
  FOREIGN KEY (server_id, user_id) REFERENCES server_members(server_id, user_id) ON DELETE CASCADE
);
CREATE TABLE permission_overrides (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  scope_kind TEXT NOT NULL CHECK (scope_kind IN ('channel', 'category')),
  scope_id TEXT NOT NULL,
  target_type TEXT NOT NULL CHECK (target_type IN ('Everyone', 'Role', 'Member')),
  target_role_id TEXT,
  target_user_id TEXT,
  allow_bits INTEGER NOT NULL,
  deny_bits INTEGER NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX permission_overrides_by_scope ON permission_overrides(scope_kind, scope_id);
CREATE TABLE server_bans (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  reason TEXT,
  actor_id TEXT,
  created_at TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  lifted_at TEXT
);
CREATE INDEX server_bans_by_member ON server_bans(server_id, user_id);
)SQL";

// The initialiser runs during static initialisation and puts the script into the process-wide
// list, so no other code has to name this file. Once 1000 is recorded in a database, this text is
// not run there again; changing a table that already exists takes a further migration with a
// version of its own.
const bool registered = store::register_migrations({{1000, "servers and structure", kSchema}});

}  // namespace
}  // namespace murmika::servers

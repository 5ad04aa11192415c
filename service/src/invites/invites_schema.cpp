/*
 * Registers the invite table as a migration during static initialisation. Deleting a server
 * deletes its invites, while creator_id has no foreign key, so an invite can outlast its creator's
 * account.
 */
#include "store/migrations.hpp"

namespace murmika::invites {
namespace {

constexpr const char* kSchema = R"SQL(
CREATE TABLE server_invites (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  creator_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  expires_at TEXT,
  max_uses INTEGER,
  use_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX server_invites_by_server ON server_invites(server_id);
)SQL";

const bool registered = store::register_migrations({{4000, "server invites", kSchema}});

}  // namespace
}  // namespace murmika::invites

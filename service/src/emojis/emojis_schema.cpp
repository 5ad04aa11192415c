// Custom emoji of a server: a name unique within the server (ignoring ASCII case) and a public
// image stored through the upload area. Removing a server removes its emoji.

#include "store/migrations.hpp"

namespace murmika::emojis {
namespace {

constexpr const char* kSchema = R"SQL(
CREATE TABLE server_emojis (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  object_key TEXT NOT NULL UNIQUE,
  image_url TEXT NOT NULL,
  is_animated INTEGER NOT NULL,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (server_id, name COLLATE NOCASE)
);
)SQL";

const bool registered = store::register_migrations({{6000, "server emojis", kSchema}});

}  // namespace
}  // namespace murmika::emojis

// Custom emoji of a server: a name unique within the server (ignoring ASCII case) and a public
// image stored through the upload area. Removing a server removes its emoji.

#include <string>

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
  created_at TEXT NOT NULL
)SQL";

const std::string sqlite_schema =
    std::string(kSchema) + ",\n  UNIQUE (server_id, name COLLATE NOCASE)\n);\n";
// PostgreSQL has no NOCASE collation; lower() folds the same ASCII letters in a C database.
const std::string postgresql_schema =
    store::postgresql_dialect(kSchema) +
    "\n);\nCREATE UNIQUE INDEX server_emojis_name ON server_emojis(server_id, lower(name));\n";

const bool registered = store::register_migrations(
    {{6000, "server emojis", sqlite_schema.c_str(), postgresql_schema.c_str()}});

}  // namespace
}  // namespace murmika::emojis

// Schema of sign-in sessions (versions 200-299).

#include "store/migrations.hpp"

namespace {

const bool registered = murmika::store::register_migrations({
    {200, "refresh tokens",
     "CREATE TABLE refresh_tokens ("
     " token_hash TEXT PRIMARY KEY,"  // SHA-256 of the token; the token itself is never stored
     " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
     " expires_at INTEGER NOT NULL,"
     " created_at TEXT NOT NULL);"
     "CREATE INDEX refresh_tokens_user ON refresh_tokens(user_id);"},
    {201, "handoff codes",
     "CREATE TABLE handoff_codes ("
     " code_hash TEXT PRIMARY KEY,"
     " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
     " expires_at INTEGER NOT NULL);"},
});

}  // namespace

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
    // Each row is one session: its current token's hash and the hash of the family part that
    // every token of the session shares. Tokens from before carry no family part; the whole
    // token names their family, so its hash is the token's hash.
    {202, "refresh token families",
     "ALTER TABLE refresh_tokens ADD COLUMN family_hash TEXT;"
     "UPDATE refresh_tokens SET family_hash = token_hash;"
     "CREATE UNIQUE INDEX refresh_tokens_family ON refresh_tokens(family_hash);"},
});

}  // namespace

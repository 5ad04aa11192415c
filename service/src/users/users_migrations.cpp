// Schema of user accounts (versions 100-199).

#include "store/migrations.hpp"

namespace {

const bool registered = murmika::store::register_migrations({
    {100, "users",
     "CREATE TABLE users ("
     " id TEXT PRIMARY KEY,"
     " username TEXT NOT NULL UNIQUE,"
     " email TEXT NOT NULL UNIQUE,"  // stored lower-cased
     " display_name TEXT NOT NULL,"
     " password_hash TEXT,"  // NULL for bots: they never sign in with a password
     " avatar_object_key TEXT,"
     " avatar_url TEXT,"
     " status TEXT NOT NULL DEFAULT 'online',"     // the presence the user chose
     " presence TEXT NOT NULL DEFAULT 'offline',"  // what others see: offline without a hub link
     " is_platform_admin INTEGER NOT NULL DEFAULT 0,"
     " is_bot INTEGER NOT NULL DEFAULT 0,"
     " allow_dms_from_non_friends INTEGER NOT NULL DEFAULT 1,"
     " platform_banned_at TEXT,"
     " created_at TEXT NOT NULL);"},
    {101, "user notes",
     "CREATE TABLE user_notes ("
     " owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
     " target_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
     " content TEXT NOT NULL,"
     " updated_at TEXT NOT NULL,"
     " PRIMARY KEY (owner_id, target_id));"},
});

}  // namespace

// Schema of uploaded objects (versions 300-399).

#include "store/migrations.hpp"

namespace {

const bool registered = murmika::store::register_migrations({
    {300, "uploads",
     "CREATE TABLE uploads ("
     " object_key TEXT PRIMARY KEY,"
     " owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
     " purpose TEXT NOT NULL,"  // avatar, attachment, server-icon, ...
     " file_name TEXT NOT NULL,"
     " content_type TEXT NOT NULL,"
     " max_bytes INTEGER NOT NULL,"
     " is_public INTEGER NOT NULL,"
     " created_at TEXT NOT NULL,"
     " expires_at INTEGER NOT NULL,"  // the form may be posted until then
     " uploaded_at TEXT,"
     " size_bytes INTEGER);"},
});

}  // namespace

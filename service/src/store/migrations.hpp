#pragma once

// Versioned schema changes. Each area registers its own migrations from its own file with a
// version number from the area's own range (see docs/service.md), so areas never edit a shared
// list. At start-up every registered migration whose version is not yet recorded in
// `schema_version` runs, in ascending version order, each in its own transaction.

#include <string>
#include <string_view>
#include <vector>

namespace murmika::store {

class Database;

struct Migration {
    int version;            // globally unique; ranges per area are listed in docs/service.md
    std::string_view name;  // short description recorded with the version
    const char* sql;        // fixed schema text
    // The same change in PostgreSQL's dialect, where it differs; null when `sql` runs on both.
    const char* postgresql_sql = nullptr;
};

// Schema text written for SQLite as PostgreSQL reads it (INTEGER is BIGINT, an AUTOINCREMENT
// key an identity column). Migrations without their own PostgreSQL text run through this.
std::string postgresql_dialect(std::string_view sql);

// Adds migrations to the process-wide list. Call from a static initialiser in the area's
// migrations file: `const bool registered = store::register_migrations({...});`
bool register_migrations(std::vector<Migration> migrations);

// The registered migrations, sorted by version. Duplicate versions are a programming error and
// make apply_migrations fail.
std::vector<Migration> registered_migrations();

struct MigrationReport {
    std::vector<int> applied;  // versions run by this call
};

// Applies the given migrations (default: all registered) that the database has not seen yet.
// Throws DatabaseError when a migration fails (that migration leaves nothing behind), and
// before changing anything when the database records a version newer than any it was given,
// since an older service would misread a schema it does not know.
MigrationReport apply_migrations(Database& db);
MigrationReport apply_migrations(Database& db, std::vector<Migration> migrations);

}  // namespace murmika::store

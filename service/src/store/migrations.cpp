#include "store/migrations.hpp"

#include <algorithm>
#include <set>

#include "store/database.hpp"

namespace murmika::store {
namespace {

std::vector<Migration>& registry() {
    // A function-local static is built on first use, so registration works whichever file's
    // initialisers run first.
    static std::vector<Migration> migrations;
    return migrations;
}

}  // namespace

bool register_migrations(std::vector<Migration> migrations) {
    auto& all = registry();
    all.insert(all.end(), migrations.begin(), migrations.end());
    return true;
}

std::vector<Migration> registered_migrations() {
    auto sorted = registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    return sorted;
}

MigrationReport apply_migrations(Database& db) {
    return apply_migrations(db, registered_migrations());
}

MigrationReport apply_migrations(Database& db, std::vector<Migration> migrations) {
    std::sort(migrations.begin(), migrations.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    for (std::size_t i = 1; i < migrations.size(); ++i) {
        if (migrations[i].version == migrations[i - 1].version) {
            throw DatabaseError(
                "two migrations share version " + std::to_string(migrations[i].version), 0);
        }
    }

    db.exec_script(db.engine() == Engine::postgresql
                       ? "CREATE TABLE IF NOT EXISTS schema_version ("
                         " version INTEGER PRIMARY KEY,"
                         " name TEXT NOT NULL,"
                         " applied_at TEXT NOT NULL DEFAULT (to_char(now() AT TIME ZONE 'UTC',"
                         " 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')))"
                       : "CREATE TABLE IF NOT EXISTS schema_version ("
                         " version INTEGER PRIMARY KEY,"
                         " name TEXT NOT NULL,"
                         " applied_at TEXT NOT NULL DEFAULT "
                         "(strftime('%Y-%m-%dT%H:%M:%fZ','now')))");

    std::set<int> seen;
    auto rows = db.prepare("SELECT version FROM schema_version");
    while (rows.step()) seen.insert(static_cast<int>(rows.integer(0)));
    const int known = migrations.empty() ? 0 : migrations.back().version;
    if (!seen.empty() && *seen.rbegin() > known) {
        throw DatabaseError("the database's schema is at version " +
                                std::to_string(*seen.rbegin()) +
                                ", newer than this service knows (" + std::to_string(known) +
                                "); run a newer service on it",
                            Fault::other);
    }

    MigrationReport report;
    for (const auto& migration : migrations) {
        if (seen.contains(migration.version)) continue;
        Transaction tx(db);
        db.exec_script(db.engine() == Engine::postgresql && migration.postgresql_sql
                           ? migration.postgresql_sql
                           : migration.sql);
        db.prepare("INSERT INTO schema_version(version, name) VALUES (?, ?)")
            .bind_all(migration.version, std::string(migration.name))
            .run();
        tx.commit();
        report.applied.push_back(migration.version);
    }
    return report;
}

}  // namespace murmika::store

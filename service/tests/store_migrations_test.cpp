// The SQLite engine and the migration runner on it; these stay on SQLite whatever
// MURMIKA_TEST_DATABASE says. The PostgreSQL engine's own cases are in store_postgres_test.cpp.

#include <gtest/gtest.h>

#include "store/database.hpp"
#include "store/migrations.hpp"

using namespace murmika::store;

namespace {

// Gives 1 if the table exists and 0 if not. COUNT yields a row even when nothing matches, so the
// result of step() needs no check. Parameters count from 1, columns from 0.
int table_count(Database& db, const char* name) {
    auto row = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    row.bind(1, name);
    row.step();
    return static_cast<int>(row.integer(0));
}

}  // namespace

TEST(Migrations, AppliesPendingOnesInVersionOrderOnlyOnce) {
    auto db = Database::open_in_memory();
    // Version 2 is listed first on purpose: run in list order, it would alter a table that does
    // not exist yet.
    const std::vector<Migration> migrations = {
        {2, "add column", "ALTER TABLE things ADD COLUMN colour TEXT;"},
        {1, "things", "CREATE TABLE things (id INTEGER PRIMARY KEY);"},
    };
    EXPECT_EQ(apply_migrations(*db, migrations).applied, (std::vector<int>{1, 2}));
    EXPECT_TRUE(apply_migrations(*db, migrations).applied.empty());

    auto later = migrations;
    later.push_back({3, "more", "CREATE TABLE more_things (id INTEGER);"});
    // The result names only what this call ran, so it is 3 alone and not 1, 2, 3.
    EXPECT_EQ(apply_migrations(*db, later).applied, (std::vector<int>{3}));
    EXPECT_EQ(table_count(*db, "more_things"), 1);
}

TEST(Migrations, FailedMigrationLeavesNothingBehindAndStopsTheRest) {
    auto db = Database::open_in_memory();
    // The broken script starts with a valid statement, so table b would remain unless the whole
    // migration is undone.
    const std::vector<Migration> migrations = {
        {1, "ok", "CREATE TABLE a (id INTEGER);"},
        {2, "broken", "CREATE TABLE b (id INTEGER); THIS IS NOT SQL;"},
        {3, "after", "CREATE TABLE c (id INTEGER);"},
    };
    EXPECT_THROW(apply_migrations(*db, migrations), DatabaseError);
    // Migration 1 stays although the call threw, so the rollback covers the failed migration and
    // not the entire run.
    EXPECT_EQ(table_count(*db, "a"), 1);
    EXPECT_EQ(table_count(*db, "b"), 0);
    EXPECT_EQ(table_count(*db, "c"), 0);
    auto row = db->prepare("SELECT MAX(version) FROM schema_version");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.integer(0), 1);
}

TEST(Migrations, DuplicateVersionsAreRefused) {
    auto db = Database::open_in_memory();
    // Both scripts are valid SQL, so the error can come only from the repeated version 7.
    EXPECT_THROW(apply_migrations(*db, {{7, "one", "SELECT 1;"}, {7, "two", "SELECT 1;"}}),
                 DatabaseError);
}

TEST(Migrations, RegisteredSchemaAppliesCleanly) {
    // Every area's migrations together, as the service runs them at start-up.
    auto db = Database::open_in_memory();
    EXPECT_NO_THROW(apply_migrations(*db));
    EXPECT_EQ(table_count(*db, "users"), 1);
    EXPECT_EQ(table_count(*db, "refresh_tokens"), 1);
    EXPECT_EQ(table_count(*db, "uploads"), 1);
}

TEST(Database, TransactionRollsBackWhenNotCommitted) {
    auto db = Database::open_in_memory();
    db->exec_script("CREATE TABLE t (v TEXT);");
    {
        // Leaves the scope without a commit, so its destructor must roll back. The next block also
        // shows that a new transaction can start afterwards.
        Transaction tx(*db);
        db->prepare("INSERT INTO t VALUES (?)").bind_all("lost").run();
    }
    {
        Transaction tx(*db);
        db->prepare("INSERT INTO t VALUES (?)").bind_all("kept").run();
        tx.commit();
    }
    // Joins all rows into one text, so a surviving first insert would show up as "lost,kept".
    auto row = db->prepare("SELECT group_concat(v) FROM t");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "kept");
}

TEST(Database, BoundTextIsDataNeverSql) {
    auto db = Database::open_in_memory();
    db->exec_script("CREATE TABLE t (v TEXT);");
    // Pasted into the statement, this would end the literal and drop the table. Bound, it must
    // come back unchanged.
    const std::string hostile = "x'); DROP TABLE t; --";
    db->prepare("INSERT INTO t VALUES (?)").bind_all(hostile).run();
    auto row = db->prepare("SELECT v FROM t");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), hostile);
}

TEST(Database, UniqueViolationIsRecognisable) {
    auto db = Database::open_in_memory();
    db->exec_script("CREATE TABLE t (v TEXT UNIQUE);");
    db->prepare("INSERT INTO t VALUES ('a')").run();
    try {
        db->prepare("INSERT INTO t VALUES ('a')").run();
        // Without this the test would pass silently if the second insert were accepted.
        FAIL() << "expected a unique violation";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.is_unique_violation());
    }
}

TEST(Database, ReusedStatementsStartFreshAndNestedCopiesStayIndependent) {
    auto db = Database::open_in_memory();
    db->exec_script("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    const char* sql = "SELECT v FROM t WHERE v >= ? ORDER BY v";
    {
        auto first = db->prepare(sql);
        first.bind_all(2);
        ASSERT_TRUE(first.step());  // left half-read: it must come back reset
        EXPECT_EQ(first.integer(0), 2);
    }
    auto outer = db->prepare(sql);
    outer.bind_all(1);
    // Each outer value is paired with the values not below it: 1 gives 11, 12, 13, then 2 gives
    // 22, 23, and 3 gives 33. If both loops shared one cursor, the inner one would disturb the
    // outer and pairs would be missing.
    std::vector<std::int64_t> pairs;
    while (outer.step()) {
        // The same text again while the outer copy is still stepping.
        auto inner = db->prepare(sql);
        inner.bind_all(outer.integer(0));
        while (inner.step()) pairs.push_back(outer.integer(0) * 10 + inner.integer(0));
    }
    EXPECT_EQ(pairs, (std::vector<std::int64_t>{11, 12, 13, 22, 23, 33}));
    // Bindings do not leak into the next user of a cached statement.
    auto unbound = db->prepare(sql);
    EXPECT_FALSE(unbound.step());  // NULL matches nothing
    // Schema changes are picked up by statements compiled before them.
    db->prepare("SELECT * FROM t").run();
    db->exec_script("ALTER TABLE t ADD COLUMN w TEXT; UPDATE t SET w = 'x';");
    // The same text was compiled when the table had one column. Column 1 can be read only if the
    // statement now sees the added one.
    auto again = db->prepare("SELECT * FROM t");
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.text(1), "x");
}

TEST(Migrations, ASchemaNewerThanTheServiceKnowsIsRefusedUntouched) {
    auto db = Database::open_in_memory();
    apply_migrations(*db, {{1, "one", "CREATE TABLE a (id INTEGER);"},
                           {5, "five", "CREATE TABLE e (id INTEGER);"}});
    try {
        apply_migrations(*db, {{1, "one", "CREATE TABLE a (id INTEGER);"},
                               {2, "two", "CREATE TABLE b (id INTEGER);"}});
        FAIL() << "an older service took a newer schema";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("version 5, newer"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(table_count(*db, "b"), 0);
}

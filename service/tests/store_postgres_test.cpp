#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"
#include "store/placeholders.hpp"
#include "store/transaction_retry.hpp"
#include "support/private_postgres.hpp"

using namespace murmika;
using store::Database;
using store::DatabaseError;
using store::Fault;

namespace {

TEST(StorePlaceholders, NumbersParametersOutsideQuotedTextLikeSqlite) {
    struct Case {
        const char* sql;
        const char* expected;
        int parameters;
    };
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"SELECT ? , ?", "SELECT $1 , $2", 2},
        {"WHERE a = ?1 AND b = ?2 OR c = ?1", "WHERE a = $1 AND b = $2 OR c = $1", 2},
        // A bare `?` follows the highest number so far, as SQLite assigns it.
        {"VALUES (?2, ?, ?1)", "VALUES ($2, $3, $1)", 3},
        {"LIMIT ?10", "LIMIT $10", 10},
        {"WHERE name = '?' AND x = ?", "WHERE name = '?' AND x = $1", 1},
        {"WHERE name = 'it''s ?' AND x = ?", "WHERE name = 'it''s ?' AND x = $1", 1},
        {"SELECT \"odd?name\" FROM t WHERE id = ?", "SELECT \"odd?name\" FROM t WHERE id = $1", 1},
        {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
        {"SELECT /* ? */ ?", "SELECT /* ? */ $1", 1},
        {"SELECT $$ a ? b $$, ?", "SELECT $$ a ? b $$, $1", 1},
        {"SELECT $tag$ ? $tag$, ?", "SELECT $tag$ ? $tag$, $1", 1},
        {"LIKE ? ESCAPE '\\'", "LIKE $1 ESCAPE '\\'", 1},
        {"SELECT 'unterminated ?", "SELECT 'unterminated ?", 0},
    };
    for (const auto& c : cases) {
        const auto out = store::number_parameters(c.sql);
        EXPECT_EQ(out.text, c.expected) << c.sql;
        EXPECT_EQ(out.parameters, c.parameters) << c.sql;
    }
}

class PostgresEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why_not;
        server = test_support::PrivatePostgres::shared(why_not);
        if (!server) GTEST_SKIP() << "no private PostgreSQL server: " << why_not;
        url = server->fresh_database();
        db = Database::connect(url);
        db->exec_script(
            "CREATE TABLE things (id BIGINT PRIMARY KEY, name TEXT UNIQUE, score DOUBLE "
            "PRECISION, flag BOOLEAN, note TEXT)");
    }

    test_support::PrivatePostgres* server = nullptr;
    std::string url;
    std::unique_ptr<Database> db;
};

TEST_F(PostgresEngine, BindsAndReadsEachTypeTheStoreUses) {
    EXPECT_EQ(db->engine(), store::Engine::postgresql);
    const std::optional<std::string> none;
    db->prepare("INSERT INTO things(id, name, score, flag, note) VALUES (?, ?, ?, ?, ?)")
        .bind_all(std::int64_t{9'007'199'254'740'993}, "zoë 'quoted' ?", 2.5, true, none)
        .run();
    EXPECT_EQ(db->changes(), 1);
    auto row = db->prepare("SELECT id, name, score, flag, note, id + ?1, ?2 FROM things");
    row.bind_all(1, std::optional<std::string>("x"));
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.integer(0), 9'007'199'254'740'993);
    EXPECT_EQ(row.text(1), "zoë 'quoted' ?");
    EXPECT_DOUBLE_EQ(row.real(2), 2.5);
    EXPECT_TRUE(row.boolean(3));
    EXPECT_TRUE(row.is_null(4));
    EXPECT_EQ(row.optional_text(4), std::nullopt);
    EXPECT_EQ(row.integer(5), 9'007'199'254'740'994);
    EXPECT_EQ(row.text(6), "x");
    EXPECT_FALSE(row.step());
}

TEST_F(PostgresEngine, ReusesPreparedTextsAndNestsStatements) {
    for (int id = 1; id <= 3; ++id) {
        db->prepare("INSERT INTO things(id, name) VALUES (?, ?)")
            .bind_all(id, "n" + std::to_string(id))
            .run();
    }
    std::vector<std::string> seen;
    auto outer = db->prepare("SELECT id FROM things ORDER BY id");
    while (outer.step()) {
        // The same text as the outer one, prepared while it still steps.
        auto inner = db->prepare("SELECT name FROM things WHERE id = ?");
        inner.bind(1, outer.integer(0));
        ASSERT_TRUE(inner.step());
        seen.push_back(inner.text(0));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"n1", "n2", "n3"}));
    db->prepare("UPDATE things SET score = 1 WHERE id > ?").bind(1, 1).run();
    EXPECT_EQ(db->changes(), 2);
    db->prepare("SELECT COUNT(*) FROM things").run();
    EXPECT_EQ(db->changes(), 2) << "a read leaves the count of the last write";
}

TEST_F(PostgresEngine, MapsConstraintAndSyntaxErrorsToStoreFaults) {
    db->prepare("INSERT INTO things(id, name) VALUES (?, ?)").bind_all(1, "a").run();
    try {
        db->prepare("INSERT INTO things(id, name) VALUES (?, ?)").bind_all(2, "a").run();
        FAIL() << "a duplicate name went in";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.is_unique_violation()) << error.what();
    }
    try {
        db->prepare("SELEKT 1");
        FAIL() << "bad SQL was accepted";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.fault(), Fault::other) << error.what();
    }
    EXPECT_THROW(db->prepare("SELECT ?").bind(2, 1), DatabaseError);
}

TEST_F(PostgresEngine, TransactionsCommitOrRollBackWhenLeft) {
    {
        store::Transaction tx(*db);
        db->prepare("INSERT INTO things(id) VALUES (1)").run();
    }
    {
        store::Transaction tx(*db);
        db->prepare("INSERT INTO things(id) VALUES (2)").run();
        tx.commit();
    }
    try {
        store::Transaction tx(*db);
        db->prepare("INSERT INTO things(id) VALUES (3)").run();
        db->prepare("INSERT INTO things(id) VALUES (2)").run();
        tx.commit();
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.is_unique_violation());
    }
    auto row = db->prepare("SELECT string_agg(id::text, ',' ORDER BY id) FROM things");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "2");
}

TEST_F(PostgresEngine, AConcurrentWriterThatWinsIsASerializationFailure) {
    db->prepare("INSERT INTO things(id, score) VALUES (1, 0)").run();
    auto other = Database::connect(url);
    db->exec_script("BEGIN ISOLATION LEVEL REPEATABLE READ");
    db->prepare("SELECT score FROM things WHERE id = 1").run();
    other->prepare("UPDATE things SET score = 1 WHERE id = 1").run();
    try {
        db->prepare("UPDATE things SET score = 2 WHERE id = 1").run();
        FAIL() << "the second writer overwrote the first";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.is_serialization_failure()) << error.what();
    }
    db->exec_script("ROLLBACK");
}

TEST_F(PostgresEngine, FailsAsConnectionLostWhileTheServerRestartsThenRecovers) {
    db->prepare("INSERT INTO things(id) VALUES (?)").bind(1, 1).run();
    server->restart();
    try {
        db->prepare("SELECT COUNT(*) FROM things").run();
        db->prepare("INSERT INTO things(id) VALUES (?)").bind(1, 2).run();
        FAIL() << "a statement on the dead connection succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.is_connection_lost()) << error.what();
    }
    // The next statement reconnects and prepares its text again.
    db->prepare("INSERT INTO things(id) VALUES (?)").bind(1, 3).run();
    auto row = db->prepare("SELECT COUNT(*) FROM things");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.integer(0), 2);
}

TEST(PostgresConnect, RefusesClearlyWhenNothingListensAndNeverShowsThePassword) {
    // Port 1 on loopback: nothing listens there.
    try {
        Database::connect("postgresql://someone:sekret-word@127.0.0.1:1/murmika?connect_timeout=2");
        FAIL() << "connected to nothing";
    } catch (const DatabaseError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(error.is_connection_lost());
        EXPECT_NE(message.find("murmika at 127.0.0.1:1"), std::string::npos) << message;
        EXPECT_EQ(message.find("sekret-word"), std::string::npos) << message;
    }
}

}  // namespace

namespace {

int postgres_table_count(Database& db, const char* name) {
    auto row = db.prepare("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = ?");
    row.bind(1, name);
    row.step();
    return static_cast<int>(row.integer(0));
}

TEST_F(PostgresEngine, MigrationsTakeTheirPostgresqlTextAndAFailedOneLeavesNothing) {
    const std::vector<store::Migration> migrations = {
        {1, "counter", "CREATE TABLE counted (id INTEGER PRIMARY KEY AUTOINCREMENT);",
         "CREATE TABLE counted (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY);"},
        {2, "shared", "CREATE TABLE shared (id INTEGER);"},
        {3, "broken", "CREATE TABLE half (id INTEGER); THIS IS NOT SQL;"},
    };
    EXPECT_THROW(store::apply_migrations(*db, migrations), DatabaseError);
    EXPECT_EQ(postgres_table_count(*db, "counted"), 1);
    EXPECT_EQ(postgres_table_count(*db, "shared"), 1);
    EXPECT_EQ(postgres_table_count(*db, "half"), 0);
    db->prepare("INSERT INTO counted DEFAULT VALUES").run();
    auto row = db->prepare(
        "SELECT string_agg(version::text, ',' ORDER BY version) FROM "
        "schema_version");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "1,2");

    const std::vector<store::Migration> older = {migrations[0]};
    EXPECT_THROW(store::apply_migrations(*db, older), DatabaseError)
        << "a schema newer than the service knows";
}

}  // namespace

namespace {

TEST_F(PostgresEngine, TheRegisteredSchemaAppliesOnceAndStaysAsItWas) {
    const auto all = store::registered_migrations();
    EXPECT_EQ(store::apply_migrations(*db).applied.size(), all.size());
    EXPECT_TRUE(store::apply_migrations(*db).applied.empty());
    EXPECT_EQ(postgres_table_count(*db, "users"), 1);
    EXPECT_EQ(postgres_table_count(*db, "channel_messages"), 1);
    EXPECT_EQ(postgres_table_count(*db, "server_emojis"), 1);
}

}  // namespace

namespace {

// Two writers number rows of a scope: the second waits for the first to commit, so numbers
// commit in order; writers of other scopes do not wait.
TEST_F(PostgresEngine, WritersOfOneScopeCommitInTheOrderTheyNumbered) {
    db->exec_script(
        "CREATE TABLE numbered (seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
        "who TEXT NOT NULL)");
    struct Case {
        const char* second_scope;
        bool waits;
    };
    const Case cases[] = {{"channel:1", true}, {"channel:2", false}};
    for (const auto& c : cases) {
        auto other = Database::connect(url);
        store::Transaction first(*db);
        db->lock_scope("channel:1");
        db->prepare("INSERT INTO numbered(who) VALUES ('first')").run();
        std::atomic<bool> second_done = false;
        std::thread second([&] {
            store::Transaction tx(*other);
            other->lock_scope(c.second_scope);
            other->prepare("INSERT INTO numbered(who) VALUES ('second')").run();
            tx.commit();
            second_done = true;
        });
        // A writer that waits is still waiting a while later; one that does not finishes soon.
        const auto deadline = std::chrono::steady_clock::now() +
                              (c.waits ? std::chrono::milliseconds(300) : std::chrono::seconds(10));
        while (!second_done && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(second_done.load(), !c.waits) << c.second_scope;
        first.commit();
        second.join();
        auto rows = db->prepare("SELECT string_agg(who, ',' ORDER BY seq) FROM numbered");
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.text(0), "first,second") << c.second_scope;
        db->exec_script("DELETE FROM numbered");
    }
}

}  // namespace

namespace {

// Two writers take the same two rows in opposite orders: PostgreSQL ends one of them as
// deadlocked, and run_in_transaction runs that one again, so both increments land.
TEST_F(PostgresEngine, ADeadlockedWriterRunsAgainAndBothWritesLand) {
    db->exec_script("INSERT INTO things(id, score) VALUES (1, 0), (2, 0)");
    auto other = Database::connect(url);
    std::latch both_hold_their_first_row(2);
    std::atomic<int> runs = 0;
    const auto writer = [&](Database& on, int first, int second, std::string& failure) {
        bool waited = false;
        try {
            store::run_in_transaction(on, [&] {
                ++runs;
                on.prepare("UPDATE things SET score = score + 1 WHERE id = ?").bind(1, first).run();
                if (!waited) {
                    waited = true;
                    both_hold_their_first_row.arrive_and_wait();
                }
                on.prepare("UPDATE things SET score = score + 1 WHERE id = ?")
                    .bind(1, second)
                    .run();
            });
        } catch (const DatabaseError& error) {
            failure = error.what();
        }
    };
    // The deadlock check runs after this long of waiting; the default second only slows the test.
    for (auto* each : {db.get(), other.get()}) each->exec_script("SET deadlock_timeout = '50ms'");
    std::string first_failure, second_failure;
    std::thread a([&] { writer(*db, 1, 2, first_failure); });
    std::thread b([&] { writer(*other, 2, 1, second_failure); });
    a.join();
    b.join();
    EXPECT_EQ(first_failure, "");
    EXPECT_EQ(second_failure, "");
    EXPECT_EQ(runs.load(), 3) << "one writer lost once and ran again";
    auto row = db->prepare("SELECT string_agg(score::text, ',' ORDER BY id) FROM things");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "2,2");
}

}  // namespace

namespace {

// Two nodes starting at once on one empty database: one migrates, the other waits for it and
// finds nothing left to do; neither fails.
TEST_F(PostgresEngine, TwoNodesStartingAtOnceMigrateOnce) {
    const auto empty = server->fresh_database();
    std::latch start(2);
    struct Node {
        std::unique_ptr<Database> db;
        std::size_t applied = 0;
        std::string failure;
    };
    Node nodes[2] = {{Database::connect(empty), 0, {}}, {Database::connect(empty), 0, {}}};
    std::vector<std::thread> threads;
    for (auto& node : nodes) {
        threads.emplace_back([&start, &node] {
            start.arrive_and_wait();
            try {
                node.applied = store::apply_migrations(*node.db).applied.size();
            } catch (const DatabaseError& error) {
                node.failure = error.what();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(nodes[0].failure, "");
    EXPECT_EQ(nodes[1].failure, "");
    EXPECT_EQ(nodes[0].applied + nodes[1].applied, store::registered_migrations().size());
    EXPECT_TRUE(nodes[0].applied == 0 || nodes[1].applied == 0) << "both migrated";
}

}  // namespace

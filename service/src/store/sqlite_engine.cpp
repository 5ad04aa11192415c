// The embedded engine: one SQLite connection with its compiled statements kept by text.

#include <sqlite3.h>

#include <functional>
#include <unordered_map>
#include <vector>

#include "store/database.hpp"

namespace murmika::store {
namespace {

// The text comes from the connection, which describes its latest failed call, so this must run
// before anything else is called on `db`.
[[noreturn]] void fail(sqlite3* db, int code, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw DatabaseError(std::move(message), code);
}

void check(sqlite3* db, int code, std::string_view what) {
    if (code != SQLITE_OK) fail(db, code, what);
}

struct Finalize {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, Finalize>;

struct Close {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using ConnectionPtr = std::unique_ptr<sqlite3, Close>;

class SqliteCache;

class SqliteCursor final : public Cursor {
  public:
    SqliteCursor(sqlite3* db, StmtPtr stmt, SqliteCache* cache, std::string_view sql)
        : db_(db), stmt_(std::move(stmt)), cache_(cache), sql_(sql) {}

    void bind_text(int index, std::string_view value) override {
        check(db_,
              sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT),
              "bind text");
    }
    void bind_integer(int index, std::int64_t value) override {
        check(db_, sqlite3_bind_int64(stmt_.get(), index, value), "bind integer");
    }
    void bind_real(int index, double value) override {
        check(db_, sqlite3_bind_double(stmt_.get(), index, value), "bind real");
    }
    void bind_null(int index) override {
        check(db_, sqlite3_bind_null(stmt_.get(), index), "bind null");
    }
    bool step() override {
        const int code = sqlite3_step(stmt_.get());
        if (code == SQLITE_ROW) return true;
        if (code == SQLITE_DONE) return false;
        // Extended codes tell a UNIQUE violation apart from other constraint failures.
        fail(db_, sqlite3_extended_errcode(db_), "step");
    }
    // Both calls are needed: sqlite3_reset keeps the bindings, and a statement that is still
    // stepping cannot be bound again. The result of sqlite3_reset is ignored because it only
    // repeats the error of the last step.
    void reset() override {
        sqlite3_reset(stmt_.get());
        sqlite3_clear_bindings(stmt_.get());
    }
    bool is_null(int column) const override {
        return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
    }
    std::string text(int column) const override {
        // The text is fetched before its length, since sqlite3_column_text may convert the value
        // and sqlite3_column_bytes then counts the converted form. Building from the length keeps
        // zero bytes inside the text; NULL gives an empty string.
        const auto* data = sqlite3_column_text(stmt_.get(), column);
        if (!data) return {};
        return std::string(reinterpret_cast<const char*>(data),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
    }
    std::int64_t integer(int column) const override {
        return sqlite3_column_int64(stmt_.get(), column);
    }
    double real(int column) const override { return sqlite3_column_double(stmt_.get(), column); }
    void release() noexcept override;

  private:
    sqlite3* db_;
    StmtPtr stmt_;
    SqliteCache* cache_;
    std::string_view sql_;  // the cache's own copy of the text (stable while the cache lives)
};

// Compiled statements of one connection by SQL text. Several copies of one text can exist when
// a statement is still stepping while the same text is prepared again (nested queries).
class SqliteCache {
  public:
    explicit SqliteCache(sqlite3* db) : db_(db) {}

    // Lends a cursor for `sql`: a spare one if there is one, else a newly compiled one. The text
    // gets its map entry before compiling, because a new cursor keeps a view of that entry's key.
    CursorHandle take(std::string_view sql) {
        auto found = idle_.find(sql);
        if (found == idle_.end())
            found =
                idle_.emplace(std::string(sql), std::vector<std::unique_ptr<SqliteCursor>>{}).first;
        auto& spare = found->second;
        if (!spare.empty()) {
            CursorHandle cursor(spare.back().release());
            spare.pop_back();
            return cursor;
        }
        sqlite3_stmt* raw = nullptr;
        const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                            SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        StmtPtr stmt(raw);
        if (code != SQLITE_OK) fail(db_, code, "prepare");
        return CursorHandle(
            std::make_unique<SqliteCursor>(db_, std::move(stmt), this, found->first).release());
    }

    // Resets first, so a spare carries no bindings and holds no read open while it waits. A cursor
    // that is not stored is destroyed on return, which finalises its statement: of six copies of
    // one text given back in turn, four are kept and the last two finalised.
    void give_back(std::string_view sql, std::unique_ptr<SqliteCursor> cursor) noexcept {
        cursor->reset();
        const auto found = idle_.find(sql);
        if (found == idle_.end() || found->second.size() >= kMaxIdlePerText) return;
        found->second.push_back(std::move(cursor));
    }

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    // Spare copies kept per text; more are finalised when returned.
    static constexpr std::size_t kMaxIdlePerText = 4;

    sqlite3* db_;
    // Holds only cursors that are not lent out. Entries are never erased, and a rehash does not
    // move the keys of an unordered_map, so the views in SqliteCursor::sql_ stay valid.
    std::unordered_map<std::string, std::vector<std::unique_ptr<SqliteCursor>>, TextHash,
                       std::equal_to<>>
        idle_;
};

// Takes ownership of itself, so the cursor may be destroyed inside the call and must not be used
// afterwards. The cache must still exist, so cursors have to be released before their database is
// destroyed.
void SqliteCursor::release() noexcept {
    cache_->give_back(sql_, std::unique_ptr<SqliteCursor>(this));
}

class SqliteDatabase final : public Database {
  public:
    explicit SqliteDatabase(ConnectionPtr db)
        : db_(std::move(db)), statements_(std::make_unique<SqliteCache>(db_.get())) {}
    ~SqliteDatabase() override {
        statements_.reset();  // finalise cached statements before the connection closes
    }

    Engine engine() const override { return Engine::sqlite; }
    Statement prepare(std::string_view sql) override { return Statement(statements_->take(sql)); }

    void exec_script(const char* sql) override {
        char* error = nullptr;
        const int code = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &error);
        if (code != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errstr(code);
            sqlite3_free(error);
            throw DatabaseError("script: " + message, code);
        }
    }

    std::int64_t changes() const override { return sqlite3_changes64(db_.get()); }
    // begin() already admits one writer at a time to the whole database, so a narrower lock would
    // add nothing.
    void lock_scope(std::string_view) override {}

    void copy_to(Database& target_db) const override {
        auto* target = dynamic_cast<SqliteDatabase*>(&target_db);
        if (!target) throw DatabaseError("copy: the target is not an SQLite database", 0);
        sqlite3* to = target->db_.get();
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", db_.get(), "main");
        if (backup == nullptr) throw DatabaseError(sqlite3_errmsg(to), sqlite3_errcode(to));
        // -1 copies all remaining pages in one call. sqlite3_backup_finish must run even after a
        // failed step, to free the backup, and both codes are checked because it does not report a
        // busy or locked step.
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
            throw DatabaseError(sqlite3_errmsg(to), stepped != SQLITE_DONE ? stepped : finished);
        }
    }

  private:
    // IMMEDIATE takes the write lock at once, so a competing writer waits here, within the busy
    // timeout, instead of failing midway when a read turns into a write.
    void begin() override { exec_script("BEGIN IMMEDIATE"); }
    void commit() override { exec_script("COMMIT"); }
    void rollback() noexcept override {
        try {
            exec_script("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing more can be done here; SQLite has already undone the work.
        }
    }

    ConnectionPtr db_;
    std::unique_ptr<SqliteCache> statements_;
};

std::unique_ptr<Database> open_connection(const char* name, int flags, int busy_timeout_ms) {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(name, &raw, flags, nullptr);
    ConnectionPtr connection(raw);  // owns raw even when open failed
    check(raw, code, "open database");
    // From here on calls return extended codes, such as SQLITE_CONSTRAINT_UNIQUE instead of plain
    // SQLITE_CONSTRAINT, so the errors of exec_script carry them too.
    sqlite3_extended_result_codes(raw, 1);
    if (busy_timeout_ms > 0) sqlite3_busy_timeout(raw, busy_timeout_ms);
    return std::make_unique<SqliteDatabase>(std::move(connection));
}

}  // namespace

// WAL lets readers go on while one writer writes; with it, NORMAL may lose the latest commits on a
// power cut but does not corrupt the file. Foreign keys are a setting of the connection, not of
// the file, so each opening must turn them on.
std::unique_ptr<Database> Database::open(const std::filesystem::path& file) {
    auto db = open_connection(file.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 5000);
    db->exec_script(
        "PRAGMA journal_mode = WAL;"
        "PRAGMA synchronous = NORMAL;"
        "PRAGMA foreign_keys = ON;");
    return db;
}

// Each call makes a separate, empty database that ends with its connection. No other connection
// can lock it, so it needs no busy timeout.
std::unique_ptr<Database> Database::open_in_memory() {
    auto db = open_connection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    db->exec_script("PRAGMA foreign_keys = ON;");
    return db;
}

}  // namespace murmika::store

#pragma once

// The store's one seam: prepared statements only, rows, a transaction guard and the store's
// error kinds, over an engine (SQLite embedded, PostgreSQL for larger sites). Every value from
// outside reaches SQL through bind(), never through string building. Engines keep compiled
// statements per connection by text, so hot paths do not pay the parser on every call.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace murmika::store {

// What went wrong, in the store's terms, whichever engine reported it.
enum class Fault {
    other,
    unique_violation,       // a UNIQUE / PRIMARY KEY constraint
    storage_full,           // disk or size limit; the statement changed nothing
    serialization_failure,  // a concurrent transaction won; running it again may succeed
    connection_lost,        // the database went away; nothing of the statement was committed
};

// Raised for failures of the database itself (disk, corruption, constraint slips that the
// calling area did not expect). The HTTP layer answers these with a plain 500.
class DatabaseError : public std::runtime_error {
  public:
    // From an SQLite (extended) result code; 0 when the error is the store's own.
    DatabaseError(std::string message, int sqlite_code);
    DatabaseError(std::string message, Fault fault)
        : std::runtime_error(std::move(message)), fault_(fault) {}
    int sqlite_code() const { return code_; }
    Fault fault() const { return fault_; }
    // True for UNIQUE / PRIMARY KEY violations, which areas often turn into "already taken".
    bool is_unique_violation() const { return fault_ == Fault::unique_violation; }
    // True when the disk (or the database's size limit) is full; the statement changed nothing.
    bool is_storage_full() const { return fault_ == Fault::storage_full; }
    bool is_serialization_failure() const { return fault_ == Fault::serialization_failure; }
    bool is_connection_lost() const { return fault_ == Fault::connection_lost; }

  private:
    int code_ = 0;
    Fault fault_ = Fault::other;
};

// One compiled statement inside an engine. Statement owns one while it is in use and hands it
// back through release(), which may keep it for the next prepare of the same text.
class Cursor {
  public:
    Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    virtual ~Cursor() = default;

    virtual void bind_text(int index, std::string_view value) = 0;
    virtual void bind_integer(int index, std::int64_t value) = 0;
    virtual void bind_real(int index, double value) = 0;
    virtual void bind_null(int index) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual bool is_null(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // Ends this use: the engine resets and keeps the cursor, or destroys it.
    virtual void release() noexcept = 0;

    struct Release {
        void operator()(Cursor* cursor) const noexcept { cursor->release(); }
    };
};

using CursorHandle = std::unique_ptr<Cursor, Cursor::Release>;

class Statement {
  public:
    explicit Statement(CursorHandle cursor) : cursor_(std::move(cursor)) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept = default;
    Statement& operator=(Statement&& other) noexcept = default;
    ~Statement() = default;

    // Parameters are 1-based as in SQLite. Each returns *this so calls can chain.
    Statement& bind(int index, std::string_view value) {
        cursor_->bind_text(index, value);
        return *this;
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bind(int index, std::int64_t value) {
        cursor_->bind_integer(index, value);
        return *this;
    }
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value) {
        cursor_->bind_real(index, value);
        return *this;
    }
    Statement& bind_null(int index) {
        cursor_->bind_null(index);
        return *this;
    }
    Statement& bind(int index, const std::optional<std::string>& value) {
        return value ? bind(index, std::string_view(*value)) : bind_null(index);
    }

    // Binds all arguments in order starting at parameter 1.
    template <typename... Args>
    Statement& bind_all(const Args&... args) {
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // Advances to the next row; false when the statement is done.
    bool step() { return cursor_->step(); }
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }
    void reset() { cursor_->reset(); }

    bool is_null(int column) const { return cursor_->is_null(column); }
    std::string text(int column) const { return cursor_->text(column); }
    std::optional<std::string> optional_text(int column) const {
        if (is_null(column)) return std::nullopt;
        return text(column);
    }
    std::int64_t integer(int column) const { return cursor_->integer(column); }
    double real(int column) const { return cursor_->real(column); }
    bool boolean(int column) const { return integer(column) != 0; }

  private:
    CursorHandle cursor_;
};

enum class Engine { sqlite, postgresql };

class Database {
  public:
    // Opens (creating if needed) an SQLite database in WAL mode with foreign keys on and a busy
    // timeout, so a second reader such as a backup tool never makes a request fail at once.
    static std::unique_ptr<Database> open(const std::filesystem::path& file);
    static std::unique_ptr<Database> open_in_memory();
    // Connects to PostgreSQL at a libpq URI, postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME.
    // Throws DatabaseError (connection lost) naming host, port and database, never the password.
    static std::unique_ptr<Database> connect(const std::string& url);

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    virtual ~Database() = default;

    virtual Engine engine() const = 0;
    virtual Statement prepare(std::string_view sql) = 0;
    // For fixed schema text only (migrations); never for anything built from input.
    virtual void exec_script(const char* sql) = 0;
    // Rows changed by the last statement that ran.
    virtual std::int64_t changes() const = 0;
    // Within a transaction: holds `scope` until the transaction ends, waiting while another
    // connection's transaction holds it. Writers that number rows of one scope (the next
    // position, a channel's next message) take it first, so they commit in the order they
    // numbered and a reader paging by number never misses a late commit. SQLite runs one write
    // transaction at a time already and needs nothing here.
    virtual void lock_scope(std::string_view scope) = 0;
    // Replaces the target's content with a copy of this database, for snapshots that a test or
    // tool restores between runs. Both must be of the same engine.
    virtual void copy_to(Database& target) const = 0;

  private:
    friend class Transaction;
    // A write transaction: SQLite takes its write lock at once so two writers never deadlock.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
};

// Commits on commit(); rolls back when left without it (early return or exception).
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (!done_) db_.rollback();
    }
    void commit() {
        db_.commit();
        done_ = true;
    }

  private:
    Database& db_;
    bool done_ = false;
};

}  // namespace murmika::store

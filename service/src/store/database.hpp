#pragma once

// A thin RAII layer over SQLite: one connection, prepared statements only, and a transaction
// guard. Every value from outside reaches SQL through bind(), never through string building.
// Statements are kept per connection once compiled: preparing the same text again takes a
// compiled one from the cache, so hot paths do not pay SQLite's parser on every call.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace murmika::store {

class StatementCache;

// Raised for failures of the database itself (disk, corruption, constraint slips that the
// calling area did not expect). The HTTP layer answers these with a plain 500.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(std::string message, int sqlite_code)
        : std::runtime_error(std::move(message)), code_(sqlite_code) {}
    int sqlite_code() const { return code_; }
    // True for UNIQUE / PRIMARY KEY violations, which areas often turn into "already taken".
    bool is_unique_violation() const;
    // True when the disk (or the database's size limit) is full; the statement changed nothing.
    bool is_storage_full() const;

  private:
    int code_;
};

class Statement {
  public:
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    // A cached statement goes back to its connection's cache, reset and unbound.
    ~Statement();

    // Parameters are 1-based as in SQLite. Each returns *this so calls can chain.
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind_null(int index);
    Statement& bind(int index, const std::optional<std::string>& value);

    // Binds all arguments in order starting at parameter 1.
    template <typename... Args>
    Statement& bind_all(const Args&... args) {
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    bool is_null(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optional_text(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    bool boolean(int column) const { return integer(column) != 0; }

  private:
    friend class StatementCache;
    Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache* cache, std::string_view sql);
    void release() noexcept;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    // Set when the statement came from (and returns to) a connection's cache.
    StatementCache* cache_ = nullptr;
    std::string_view sql_;  // the cache's own copy of the text (stable while the cache lives)
};

// Compiled statements of one connection by SQL text. Several copies of one text can exist when
// a statement is still stepping while the same text is prepared again (nested queries).
class StatementCache {
  public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache();

    Statement take(std::string_view sql);
    void give_back(std::string_view sql, sqlite3_stmt* stmt) noexcept;

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    // Spare copies kept per text; more are finalised when returned.
    static constexpr std::size_t max_idle_per_text = 4;

    sqlite3* db_;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> idle_;
};

class Database {
  public:
    // Opens (creating if needed) the database in WAL mode with foreign keys on and a busy
    // timeout, so a second reader such as a backup tool never makes a request fail at once.
    static std::unique_ptr<Database> open(const std::filesystem::path& file);
    static std::unique_ptr<Database> open_in_memory();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    Statement prepare(std::string_view sql);
    // For fixed schema text only (migrations); never for anything built from input.
    void exec_script(const char* sql);
    std::int64_t changes() const;
    // Replaces the target's content with a copy of this database (SQLite's online backup), for
    // snapshots that a test or tool restores between runs.
    void copy_to(Database& target) const;

  private:
    explicit Database(sqlite3* db);
    sqlite3* db_;
    std::unique_ptr<StatementCache> statements_;
};

// Commits on commit(); rolls back when left without it (early return or exception).
class Transaction {
  public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

  private:
    Database& db_;
    bool done_ = false;
};

}  // namespace murmika::store

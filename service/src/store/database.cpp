#include "store/database.hpp"

namespace murmika::store {
namespace {

[[noreturn]] void fail(sqlite3* db, int code, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw DatabaseError(std::move(message), code);
}

void check(sqlite3* db, int code, std::string_view what) {
    if (code != SQLITE_OK) fail(db, code, what);
}

}  // namespace

bool DatabaseError::is_storage_full() const {
    return (code_ & 0xff) == SQLITE_FULL;
}

bool DatabaseError::is_unique_violation() const {
    return code_ == SQLITE_CONSTRAINT_UNIQUE || code_ == SQLITE_CONSTRAINT_PRIMARYKEY;
}

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache* cache, std::string_view sql)
    : db_(db), stmt_(stmt), cache_(cache), sql_(sql) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), cache_(other.cache_), sql_(other.sql_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        release();
        db_ = other.db_;
        stmt_ = other.stmt_;
        cache_ = other.cache_;
        sql_ = other.sql_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    release();
}

void Statement::release() noexcept {
    if (!stmt_) return;
    if (cache_) {
        cache_->give_back(sql_, stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
}

StatementCache::~StatementCache() {
    for (auto& [text, statements] : idle_) {
        for (auto* stmt : statements) sqlite3_finalize(stmt);
    }
}

Statement StatementCache::take(std::string_view sql) {
    auto found = idle_.find(sql);
    if (found == idle_.end())
        found = idle_.emplace(std::string(sql), std::vector<sqlite3_stmt*>{}).first;
    auto& spare = found->second;
    if (!spare.empty()) {
        auto* stmt = spare.back();
        spare.pop_back();
        return Statement(db_, stmt, this, found->first);
    }
    sqlite3_stmt* stmt = nullptr;
    const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(db_, code, "prepare");
    }
    return Statement(db_, stmt, this, found->first);
}

void StatementCache::give_back(std::string_view sql, sqlite3_stmt* stmt) noexcept {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const auto found = idle_.find(sql);
    if (found == idle_.end() || found->second.size() >= max_idle_per_text) {
        sqlite3_finalize(stmt);
        return;
    }
    found->second.push_back(stmt);
}

Statement& Statement::bind(int index, std::string_view value) {
    check(db_,
          sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT),
          "bind text");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(stmt_, index, value), "bind integer");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(db_, sqlite3_bind_double(stmt_, index, value), "bind real");
    return *this;
}

Statement& Statement::bind_null(int index) {
    check(db_, sqlite3_bind_null(stmt_, index), "bind null");
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
    return value ? bind(index, std::string_view(*value)) : bind_null(index);
}

bool Statement::step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Extended codes tell a UNIQUE violation apart from other constraint failures.
    fail(db_, sqlite3_extended_errcode(db_), "step");
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
    const auto* data = sqlite3_column_text(stmt_, column);
    if (!data) return {};
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

Database::Database(sqlite3* db) : db_(db), statements_(std::make_unique<StatementCache>(db)) {}

Database::~Database() {
    statements_.reset();  // finalise cached statements before the connection closes
    sqlite3_close_v2(db_);
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int code =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<Database> db(new Database(raw));  // owns raw even when open failed
    check(raw, code, "open database");
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    db->exec_script(
        "PRAGMA journal_mode = WAL;"
        "PRAGMA synchronous = NORMAL;"
        "PRAGMA foreign_keys = ON;");
    return db;
}

std::unique_ptr<Database> Database::open_in_memory() {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open(":memory:", &raw);
    std::unique_ptr<Database> db(new Database(raw));
    check(raw, code, "open database");
    sqlite3_extended_result_codes(raw, 1);
    db->exec_script("PRAGMA foreign_keys = ON;");
    return db;
}

Statement Database::prepare(std::string_view sql) {
    return statements_->take(sql);
}

void Database::exec_script(const char* sql) {
    char* error = nullptr;
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(code);
        sqlite3_free(error);
        throw DatabaseError("script: " + message, code);
    }
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(db_);
}

void Database::copy_to(Database& target) const {
    sqlite3_backup* backup = sqlite3_backup_init(target.db_, "main", db_, "main");
    if (backup == nullptr) {
        throw DatabaseError(sqlite3_errmsg(target.db_), sqlite3_errcode(target.db_));
    }
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(target.db_),
                            stepped != SQLITE_DONE ? stepped : finished);
    }
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.exec_script("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.exec_script("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing more can be done in a destructor; SQLite has already undone the work.
        }
    }
}

void Transaction::commit() {
    db_.exec_script("COMMIT");
    done_ = true;
}

}  // namespace murmika::store

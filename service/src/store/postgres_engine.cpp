// The engine for sites that outgrow one machine: one libpq connection, named prepared
// statements kept per SQL text, rows read as text and converted like SQLite converts them.

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <vector>

#include "store/database.hpp"
#include "store/placeholders.hpp"

namespace murmika::store {
namespace {

struct Finish {
    void operator()(PGconn* conn) const noexcept { PQfinish(conn); }
};
using ConnectionPtr = std::unique_ptr<PGconn, Finish>;

struct Clear {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, Clear>;

constexpr Oid kBoolOid = 16;

Fault fault_of(std::string_view state) {
    if (state == "23505") return Fault::unique_violation;
    if (state == "40001" || state == "40P01") return Fault::serialization_failure;
    if (state == "53100") return Fault::storage_full;
    // Connection exceptions, and the server shutting down or restarting under us.
    if (state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03")
        return Fault::connection_lost;
    return Fault::other;
}

[[noreturn]] void fail(PGconn* conn, const PGresult* result, std::string_view what) {
    std::string message(what);
    message += ": ";
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    message += text && *text ? text : PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    Fault fault = state ? fault_of(state) : Fault::other;
    if (PQstatus(conn) == CONNECTION_BAD) fault = Fault::connection_lost;
    throw DatabaseError(std::move(message), fault);
}

// Runs `result`'s check: a command or rows, else the error it carries.
ResultPtr checked(PGconn* conn, PGresult* raw, std::string_view what) {
    ResultPtr result(raw);
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn, result.get(), what);
    return result;
}

// PostgreSQL warns about things such as "already exists, skipping"; the store has no use for
// them on standard error.
void ignore_notice(void*, const char*) {}

class PostgresDatabase;

class PostgresCursor final : public Cursor {
  public:
    PostgresCursor(PostgresDatabase& db, const std::string& name, int parameters)
        : db_(db), name_(name), values_(static_cast<std::size_t>(parameters)) {}

    void bind_text(int index, std::string_view value) override { slot(index) = std::string(value); }
    void bind_integer(int index, std::int64_t value) override {
        slot(index) = std::to_string(value);
    }
    void bind_real(int index, double value) override {
        char buffer[32];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        slot(index) = std::string(buffer, written.ptr);
    }
    void bind_null(int index) override { slot(index).reset(); }
    bool step() override;
    void reset() override {
        result_.reset();
        row_ = -1;
        for (auto& value : values_) value.reset();
    }
    bool is_null(int column) const override {
        return !in_row(column) || PQgetisnull(result_.get(), row_, column) != 0;
    }
    std::string text(int column) const override {
        if (is_null(column)) return {};
        return std::string(PQgetvalue(result_.get(), row_, column),
                           static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
    }
    std::int64_t integer(int column) const override {
        if (is_null(column)) return 0;
        const char* value = PQgetvalue(result_.get(), row_, column);
        if (PQftype(result_.get(), column) == kBoolOid) return value[0] == 't' ? 1 : 0;
        std::int64_t number = 0;
        const auto* end = value + PQgetlength(result_.get(), row_, column);
        const auto parsed = std::from_chars(value, end, number);
        if (parsed.ec == std::errc() && parsed.ptr == end) return number;
        return static_cast<std::int64_t>(real(column));  // a real or numeric, as SQLite truncates
    }
    double real(int column) const override {
        if (is_null(column)) return 0;
        return std::strtod(PQgetvalue(result_.get(), row_, column), nullptr);
    }
    void release() noexcept override { std::unique_ptr<PostgresCursor> self(this); }

  private:
    std::optional<std::string>& slot(int index) {
        if (index < 1 || static_cast<std::size_t>(index) > values_.size())
            throw DatabaseError("bind: no parameter " + std::to_string(index), Fault::other);
        return values_[static_cast<std::size_t>(index - 1)];
    }
    bool in_row(int column) const {
        return result_ && row_ >= 0 && column >= 0 && column < PQnfields(result_.get());
    }

    PostgresDatabase& db_;
    std::string name_;
    std::vector<std::optional<std::string>> values_;
    ResultPtr result_;
    int row_ = -1;
};

class PostgresDatabase final : public Database {
  public:
    explicit PostgresDatabase(ConnectionPtr conn) : conn_(std::move(conn)) {
        PQsetNoticeProcessor(conn_.get(), ignore_notice, nullptr);
    }

    Engine engine() const override { return Engine::postgresql; }

    Statement prepare(std::string_view sql) override {
        recover_connection();
        auto found = prepared_.find(sql);
        if (found == prepared_.end()) {
            const auto numbered = number_parameters(sql);
            Prepared entry{"s" + std::to_string(++statements_made_), numbered.parameters};
            // Types are left to the server, which infers each from where the parameter stands.
            checked(conn_.get(),
                    PQprepare(conn_.get(), entry.name.c_str(), numbered.text.c_str(),
                              entry.parameters, nullptr),
                    "prepare");
            found = prepared_.emplace(std::string(sql), std::move(entry)).first;
        }
        return Statement(CursorHandle(
            std::make_unique<PostgresCursor>(*this, found->second.name, found->second.parameters)
                .release()));
    }

    void exec_script(const char* sql) override {
        command(sql, "script");
        // The script may have changed tables under the prepared statements, which PostgreSQL
        // then refuses to run ("cached plan must not change result type"): prepare anew. The
        // old ones end with the session; schema scripts run only at start-up.
        prepared_.clear();
    }

    std::int64_t changes() const override { return changes_; }

    void lock_scope(std::string_view scope) override {
        // A transaction-scoped advisory lock on the scope's 64-bit hash: two scopes sharing a
        // hash only wait for each other.
        prepare("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))").bind(1, scope).run();
    }

    void copy_to(Database&) const override {
        throw DatabaseError("copy: only SQLite databases can be copied this way", Fault::other);
    }

    ResultPtr execute(const std::string& name,
                      const std::vector<std::optional<std::string>>& values) {
        std::vector<const char*> pointers;
        pointers.reserve(values.size());
        for (const auto& value : values) pointers.push_back(value ? value->c_str() : nullptr);
        auto result =
            checked(conn_.get(),
                    PQexecPrepared(conn_.get(), name.c_str(), static_cast<int>(pointers.size()),
                                   pointers.data(), nullptr, nullptr, 0),
                    "step");
        // Like SQLite's changes(): only writes count, reads leave the last figure alone.
        const std::string_view command = PQcmdStatus(result.get());
        if (command.starts_with("INSERT") || command.starts_with("UPDATE") ||
            command.starts_with("DELETE")) {
            changes_ = std::atoll(PQcmdTuples(result.get()));
        }
        return result;
    }

  private:
    struct Prepared {
        std::string name;
        int parameters;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };

    void command(const char* sql, std::string_view what) {
        recover_connection();
        checked(conn_.get(), PQexec(conn_.get(), sql), what);
    }
    void begin() override { command("BEGIN", "begin"); }
    void commit() override { command("COMMIT", "commit"); }
    void rollback() noexcept override {
        // A lost connection has rolled back already; nothing else can fail here usefully.
        if (PQstatus(conn_.get()) != CONNECTION_OK) return;
        ResultPtr ignored(PQexec(conn_.get(), "ROLLBACK"));
    }

    // After the server went away, the next statement outside a transaction reconnects; the
    // named statements died with the old session.
    void recover_connection() {
        if (PQstatus(conn_.get()) == CONNECTION_OK) return;
        prepared_.clear();
        statements_made_ = 0;
        PQreset(conn_.get());
        if (PQstatus(conn_.get()) != CONNECTION_OK) fail(conn_.get(), nullptr, "reconnect");
    }

    ConnectionPtr conn_;
    std::unordered_map<std::string, Prepared, TextHash, std::equal_to<>> prepared_;
    std::int64_t changes_ = 0;
    std::int64_t statements_made_ = 0;  // names are never reused within one session
};

bool PostgresCursor::step() {
    if (!result_) {
        result_ = db_.execute(name_, values_);
        row_ = -1;
    }
    ++row_;
    return row_ < PQntuples(result_.get());
}

// Sorting, search and the members' sort keys answer as on SQLite only in a database that
// compares text by bytes and folds ASCII letters alone (collation and character type C, UTF-8
// text). Any other locale would quietly reorder lists and change what matches, so the service
// refuses it instead.
void require_byte_order_text(PGconn* conn) {
    ResultPtr result = checked(conn,
                               PQexec(conn,
                                      "SELECT datcollate, datctype, datlocprovider::text, "
                                      "pg_encoding_to_char(encoding) FROM pg_database "
                                      "WHERE datname = current_database()"),
                               "read the database's locale");
    if (PQntuples(result.get()) != 1) return;
    const std::string collate = PQgetvalue(result.get(), 0, 0);
    const std::string ctype = PQgetvalue(result.get(), 0, 1);
    const std::string provider = PQgetvalue(result.get(), 0, 2);
    const std::string encoding = PQgetvalue(result.get(), 0, 3);
    const auto byte_order = [](const std::string& locale) {
        return locale == "C" || locale == "POSIX";
    };
    if (provider == "c" && byte_order(collate) && byte_order(ctype) && encoding == "UTF8") return;
    const char* name = PQdb(conn);
    std::string message = "the PostgreSQL database ";
    message += name ? name : "";
    message += " compares text by ";
    if (provider == "i") {
        message += "an ICU locale";
    } else {
        message += "collation ";
        message += collate;
        message += ", character type ";
        message += ctype;
    }
    message += ", encoding ";
    message += encoding;
    message +=
        "; the service needs collation and character type C and encoding UTF8, so that lists "
        "sort and search matches as documented. Create the database with: createdb "
        "--template=template0 --locale=C --encoding=UTF8 NAME";
    throw DatabaseError(std::move(message), Fault::other);
}

}  // namespace

std::unique_ptr<Database> Database::connect(const std::string& url) {
    ConnectionPtr conn(PQconnectdb(url.c_str()));
    if (!conn) throw DatabaseError("cannot reach the database: out of memory", Fault::other);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn.get());
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        const char* host = PQhost(conn.get());
        const char* port = PQport(conn.get());
        const char* name = PQdb(conn.get());
        throw DatabaseError(std::string("cannot reach the PostgreSQL database ") +
                                (name ? name : "") + " at " + (host ? host : "") + ":" +
                                (port ? port : "") + ": " + message,
                            Fault::connection_lost);
    }
    require_byte_order_text(conn.get());
    return std::make_unique<PostgresDatabase>(std::move(conn));
}

}  // namespace murmika::store

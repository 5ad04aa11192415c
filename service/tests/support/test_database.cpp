#include "test_database.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "private_postgres.hpp"
#include "store/migrations.hpp"

namespace murmika::test_support {
namespace {

PrivatePostgres& server() {
    std::string why_not;
    auto* server = PrivatePostgres::shared(why_not);
    // Asked for PostgreSQL explicitly: running on SQLite instead would pass for the wrong reason.
    if (!server)
        throw std::runtime_error("MURMIKA_TEST_DATABASE=postgresql, but no PostgreSQL: " + why_not);
    return *server;
}

// Migrated once per process; every test database is a copy of it, which takes a fraction of
// running the migrations again. No connection stays open on it, as a template needs.
const std::string& migrated_template() {
    static const std::string name = [] {
        const auto url = server().lasting_database();
        store::apply_migrations(*store::Database::connect(url));
        return PrivatePostgres::database_name(url);
    }();
    return name;
}

}  // namespace

store::Engine test_engine() {
    const char* chosen = std::getenv("MURMIKA_TEST_DATABASE");
    if (!chosen || !*chosen || std::string_view(chosen) == "sqlite") return store::Engine::sqlite;
    if (std::string_view(chosen) == "postgresql") return store::Engine::postgresql;
    throw std::runtime_error("MURMIKA_TEST_DATABASE is neither sqlite nor postgresql");
}

std::unique_ptr<store::Database> test_database() {
    if (test_engine() == store::Engine::postgresql) {
        return store::Database::connect(server().fresh_database(migrated_template()));
    }
    auto db = store::Database::open_in_memory();
    store::apply_migrations(*db);
    return db;
}

std::unique_ptr<store::Database> blank_test_database() {
    if (test_engine() == store::Engine::postgresql) {
        return store::Database::connect(server().fresh_database());
    }
    return store::Database::open_in_memory();
}

std::string fresh_database_location(const std::filesystem::path& dir) {
    if (test_engine() == store::Engine::postgresql) {
        return server().fresh_database(migrated_template());
    }
    const auto file = dir / "service.db";
    store::apply_migrations(*store::Database::open(file));
    return "sqlite:" + file.string();
}

}  // namespace murmika::test_support

#include "store/database_location.hpp"

#include <string>

namespace murmika::store {

std::unique_ptr<Database> open_database(std::string_view location,
                                        const std::filesystem::path& data_dir) {
    constexpr std::string_view kSqliteScheme = "sqlite:";
    if (location.empty() || location == kSqliteScheme)
        return Database::open(data_dir / "murmika.db");
    if (location.starts_with(kSqliteScheme)) {
        return Database::open(std::filesystem::path(location.substr(kSqliteScheme.size())));
    }
    if (location.starts_with("postgresql://") || location.starts_with("postgres://")) {
        return Database::connect(std::string(location));
    }
    // The text itself is not repeated: it may hold a password.
    throw DatabaseError(
        "the database location is neither sqlite:[PATH] nor postgresql://USER@HOST[:PORT]/DBNAME",
        Fault::other);
}

}  // namespace murmika::store

#include "store/database_location.hpp"

#include <string>

namespace murmika::store {

std::unique_ptr<Database> open_database(std::string_view location,
                                        const std::filesystem::path& data_dir) {
    constexpr std::string_view sqlite_scheme = "sqlite:";
    if (location.empty() || location == sqlite_scheme)
        return Database::open(data_dir / "murmika.db");
    if (location.starts_with(sqlite_scheme)) {
        return Database::open(std::filesystem::path(location.substr(sqlite_scheme.size())));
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

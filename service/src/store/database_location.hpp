#pragma once

// Where the service keeps its data: `sqlite:` (murmika.db in the data directory, the default),
// `sqlite:PATH`, or a PostgreSQL libpq URI `postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME`.

#include <filesystem>
#include <memory>
#include <string_view>

#include "store/database.hpp"

namespace murmika::store {

// Throws DatabaseError with a message fit for the terminal (never the location's password) when
// the location is not understood or the database cannot be reached.
std::unique_ptr<Database> open_database(std::string_view location,
                                        const std::filesystem::path& data_dir);

}  // namespace murmika::store

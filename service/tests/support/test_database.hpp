#pragma once

// The database a service test works on. SQLite in memory by default; with
// MURMIKA_TEST_DATABASE=postgresql, a new database on this process's private PostgreSQL server
// (see private_postgres.hpp), copied from one migrated there first, so each call stays quick.
// `make test-service` runs the whole suite both ways.

#include <filesystem>
#include <memory>
#include <string>

#include "store/database.hpp"

namespace murmika::test_support {

// The engine test_database() hands out in this run.
store::Engine test_engine();

// A fresh, empty database with every registered migration applied; nothing else shares it.
std::unique_ptr<store::Database> test_database();

// A fresh database without any schema, for tests of migrations themselves.
std::unique_ptr<store::Database> blank_test_database();

// Where a fresh, migrated database lives, as the service's --database takes it (sqlite:FILE in
// `dir`, or a PostgreSQL URI), for tests that close it and open it again as a restart would.
std::string fresh_database_location(const std::filesystem::path& dir);

}  // namespace murmika::test_support

#pragma once

// A copy of a test database's content taken once and put back many times, for tests that run
// many calls against one seeded community and want each call to see it untouched. SQLite copies
// through its online backup; PostgreSQL copies every table into a schema of the same database
// and back, so the Database object and everything holding it stay as they are.

#include <memory>

#include "store/database.hpp"

namespace murmika::test_support {

class DatabaseSnapshot {
  public:
    // Copies `db`'s content now.
    explicit DatabaseSnapshot(store::Database& db);
    DatabaseSnapshot(const DatabaseSnapshot&) = delete;
    DatabaseSnapshot& operator=(const DatabaseSnapshot&) = delete;
    ~DatabaseSnapshot() = default;

    // Puts the content back into the database it was taken from: rows, and the numbers its
    // counters hand out next.
    void restore();

  private:
    store::Database& db_;
    std::unique_ptr<store::Database> sqlite_copy_;  // null on PostgreSQL
};

}  // namespace murmika::test_support

#include "store/database.hpp"

namespace murmika::store {
namespace {

Fault sqlite_fault(int code) {
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        return Fault::unique_violation;
    if ((code & 0xff) == SQLITE_FULL) return Fault::storage_full;
    return Fault::other;
}

}  // namespace

DatabaseError::DatabaseError(std::string message, int sqlite_code)
    : std::runtime_error(std::move(message)),
      code_(sqlite_code),
      fault_(sqlite_fault(sqlite_code)) {}

}  // namespace murmika::store

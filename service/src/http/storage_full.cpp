/*
 * Sorts a caught exception by its dynamic type: a database error answers for itself, a system
 * error is judged by its code, and everything else counts as not full.
 */
#include "http/storage_full.hpp"

#include <cerrno>
#include <system_error>

#include "store/database.hpp"

namespace murmika::http {

bool is_storage_full(const std::exception& error) {
    if (const auto* db = dynamic_cast<const store::DatabaseError*>(&error)) {
        return db->is_storage_full();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const auto code = system->code();
        // A used-up quota counts as full too; std::errc has no name for it, so the raw value is
        // compared in both categories.
        return code == std::errc::no_space_on_device ||
               (code.category() == std::generic_category() && code.value() == EDQUOT) ||
               (code.category() == std::system_category() && code.value() == EDQUOT);
    }
    return false;
}

}  // namespace murmika::http

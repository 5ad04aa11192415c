#pragma once

// The store's SQL uses SQLite's parameters: `?` (the next number) and `?N`. PostgreSQL wants
// `$N`; this rewrites them outside quoted text, identifiers and comments.

#include <string>
#include <string_view>

namespace murmika::store {

struct NumberedSql {
    std::string text;    // with `$N` parameters
    int parameters = 0;  // the highest parameter number used
};

NumberedSql number_parameters(std::string_view sql);

}  // namespace murmika::store

#pragma once

// The legal documents a new account accepts. Built in: the service ships its own terms.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace murmika::legal {

struct RequiredDocument {
    std::string slug;
    std::string version;
};

// The catalog as GET /api/legal/catalog answers it.
const nlohmann::json& catalog();

// Documents registration must accept, each at its current version.
std::vector<RequiredDocument> required_documents();

}  // namespace murmika::legal

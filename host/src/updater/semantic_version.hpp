#pragma once
// Release versions in semantic-versioning form (MAJOR.MINOR.PATCH[-pre][+build]) and their order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace murmika::updater {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
    std::string build;                    // ignored when comparing
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Negative, zero or positive as a precedes, equals or follows b.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace murmika::updater

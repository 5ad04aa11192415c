/*
 * Joins each path in a fixed table to the runtime root and returns the name and value pairs that
 * apply, leaving the environment itself unchanged.
 */
#include "app/engine_locations.hpp"

#include <array>
#include <system_error>

namespace murmika::app {

namespace {

struct EngineLocation {
    std::string_view variable;
    std::string_view relative_path;
};

constexpr std::array<EngineLocation, 3> kEngineLocations{{
    {"QTWEBENGINEPROCESS_PATH", "libexec/QtWebEngineProcess"},
    {"QTWEBENGINE_RESOURCES_PATH", "resources"},
    {"QTWEBENGINE_LOCALES_PATH", "translations/qtwebengine_locales"},
}};

}  // namespace

std::vector<EngineVariable> engine_variables_to_set(
    const std::filesystem::path& runtime_root,
    const std::function<bool(std::string_view name)>& is_set) {
    std::vector<EngineVariable> variables;
    for (const auto& location : kEngineLocations) {
        if (is_set(location.variable)) continue;
        const auto path = runtime_root / location.relative_path;
        std::error_code error;
        // With the error code, a path that cannot be examined counts as absent instead of
        // throwing, so one unreadable entry does not stop the others.
        if (!std::filesystem::exists(path, error)) continue;
        variables.push_back({std::string(location.variable), path.string()});
    }
    return variables;
}

}  // namespace murmika::app

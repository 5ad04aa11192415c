/*
 * Picks the platform names by preprocessor checks at build time and joins them into manifest
 * lookup keys.
 */
#include "updater/update_target.hpp"

namespace murmika::updater {

UpdateTarget current_update_target() {
    UpdateTarget target;
#if defined(__APPLE__)
    target.os = "darwin";
    target.package_kind = "app";
#elif defined(_WIN32)
    target.os = "windows";
#else
    target.os = "linux";
#endif
#if defined(__aarch64__)
    target.arch = "aarch64";
#elif defined(__x86_64__)
    target.arch = "x86_64";
#elif defined(__i386__)
    target.arch = "i686";
#else
    target.arch = "unknown";
#endif
    return target;
}

std::vector<std::string> platform_keys(const UpdateTarget& target) {
    const std::string plain = target.os + "-" + target.arch;
    // "darwin", "aarch64" and "app" give "darwin-aarch64-app", then "darwin-aarch64" as the
    // fallback for manifests without package kinds.
    if (target.package_kind) return {plain + "-" + *target.package_kind, plain};
    return {plain};
}

}  // namespace murmika::updater

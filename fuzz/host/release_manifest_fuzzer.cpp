// The update manifest parser: whatever the update server (or someone in its place) sends.
// Malformed documents must come back as failures, never as crashes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "updater/release_manifest.hpp"

using namespace murmika::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<std::string> keys = {"linux-x86_64", "linux"};
    const auto release = parse_release_manifest(text, keys);
    if (release) (void)release->parsed_version;
    (void)is_rfc3339_date_time(text);
    (void)parse_semantic_version(text);
    return 0;
}

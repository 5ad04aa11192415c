#include "updater/built_in_update_settings.hpp"

#include <cstring>

// The markers appear only inside the blocks (sizeof does not emit them), so each is unique.
#define MURMIKA_ENDPOINT_MARKER "murmika-built-in-update-endpoint:"
#define MURMIKA_PUBLIC_KEY_MARKER "murmika-built-in-update-public-key:"

// Writable, externally visible blocks: the compiler cannot fold their content into the code that
// reads them, so a stamped program reads what was stamped.
extern "C" {
[[gnu::used]] char murmika_update_endpoint_block[1024] =
    MURMIKA_ENDPOINT_MARKER MURMIKA_UPDATE_MANIFEST_URL;
[[gnu::used]] char murmika_update_public_key_block[1024] =
    MURMIKA_PUBLIC_KEY_MARKER MURMIKA_UPDATE_PUBLIC_KEY;
}

namespace murmika::updater {
namespace {

std::string value_after(const char* block, std::size_t size, std::size_t marker_length) {
    return std::string(block + marker_length,
                       ::strnlen(block + marker_length, size - marker_length));
}

}  // namespace

std::string built_in_update_endpoint() {
    return value_after(murmika_update_endpoint_block, sizeof murmika_update_endpoint_block,
                       sizeof MURMIKA_ENDPOINT_MARKER - 1);
}

std::string built_in_update_public_key() {
    return value_after(murmika_update_public_key_block, sizeof murmika_update_public_key_block,
                       sizeof MURMIKA_PUBLIC_KEY_MARKER - 1);
}

}  // namespace murmika::updater

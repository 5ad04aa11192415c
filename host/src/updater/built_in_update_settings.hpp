#pragma once
// The update endpoint and public key built into the program (build settings
// MURMIKA_UPDATE_MANIFEST_URL and MURMIKA_UPDATE_PUBLIC_KEY). Each is kept in a 1024-byte block
// that starts with a marker found nowhere else in the program ("murmika-built-in-update-endpoint:",
// "murmika-built-in-update-public-key:") and holds the value after it up to the first zero byte,
// so that a packaging step can stamp another release channel's endpoint and key into a built
// program without compiling it again; the end-to-end tests stamp a key they made.
#include <string>

namespace murmika::updater {

std::string built_in_update_endpoint();
std::string built_in_update_public_key();

}  // namespace murmika::updater

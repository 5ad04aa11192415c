#pragma once
// Unguessable names: byte-drop tokens and handles, temporary files beside a download or an
// update, multipart boundaries.
#include <cstddef>
#include <string>

namespace murmika {

// `bytes` random bytes from the system's secure source, as 2 × `bytes` lower-case hex digits.
std::string random_hex(std::size_t bytes);

}  // namespace murmika

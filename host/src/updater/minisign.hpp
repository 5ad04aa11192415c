#pragma once
// minisign signatures over update archives (Ed25519 through libsodium). Both signature kinds are
// accepted: the current one over the BLAKE2b-512 hash of the file ("ED") and the legacy one over
// the file itself ("Ed"). The trusted comment is signed too and is checked as well.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace murmika::updater {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// The key as configured: base64 of the public-key file (two lines), or the key line itself.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// Checks `signature_text` (base64 of the signature file) over `data`; answers the signed trusted
// comment.
Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_text,
                                    std::span<const std::byte> data);

}  // namespace murmika::updater

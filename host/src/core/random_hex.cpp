#include "core/random_hex.hpp"

#include <sodium.h>

#include <vector>

namespace murmika {

std::string random_hex(std::size_t bytes) {
    // randombytes works before sodium_init too; the init only picks the best source once.
    static const bool sodium_ready = sodium_init() >= 0;
    static_cast<void>(sodium_ready);
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

}  // namespace murmika

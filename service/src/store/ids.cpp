/*
 * Builds the random identifiers and UTC timestamps as fixed-layout text, from libsodium's random
 * bytes and the system clock.
 */
#include "store/ids.hpp"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <ctime>

namespace murmika::store {

std::string new_id() {
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The high four bits become the version, so 0xab turns into 0x4b; in byte 8 the top two bits
    // become the variant, so 0xff turns into 0xbf.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    // 32 hex digits, four hyphens and the closing zero.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return out;
}

std::string iso_timestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // Anything finer than a millisecond is dropped. A count of 1234567 splits into 1234 seconds
    // and 567 milliseconds.
    const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return out;
}

std::string now_timestamp() {
    return iso_timestamp(std::chrono::system_clock::now());
}

}  // namespace murmika::store

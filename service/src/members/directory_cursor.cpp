/*
 * Turns a position in the directory into a text cursor and back. encode() joins the three fields,
 * appends an authentication tag made with the codec's key and writes both as base64url; decode()
 * undoes this and checks the tag before it splits the fields. The fields are authenticated, not
 * encrypted, so whoever holds a cursor can read them.
 */
#include "members/directory_cursor.hpp"

#include <sodium.h>

#include <vector>

namespace murmika::members {
namespace {

// Limits the encoded text: 2048 characters decode to 1536 bytes, which leaves 1504 for the fields
// and separators after the 32-byte tag.
constexpr std::size_t kMaxCursorLength = 2048;
constexpr char kSeparator = '\n';

std::string to_base64url(const unsigned char* data, std::size_t size) {
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string out(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, variant);
    // The encoded length counts a terminating NUL, which is cut here: 3 bytes need a buffer of 5
    // for 4 characters.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::vector<unsigned char>> from_base64url(std::string_view text) {
    // Base64 shrinks when decoded (4 characters give 3 bytes), so the text's own size is always
    // enough.
    std::vector<unsigned char> out(text.size());
    std::size_t length = 0;
    // With no characters to ignore and no end pointer, a stray character anywhere fails the whole
    // text.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace

// Cursors from this codec are refused by one holding a different key.
DirectoryCursorCodec DirectoryCursorCodec::with_random_key() {
    Key key{};
    randombytes_buf(key.data(), key.size());
    return DirectoryCursorCodec(key);
}

std::string DirectoryCursorCodec::encode(const DirectoryPosition& position) const {
    // Ids and names never contain a newline (names are single-line by validation), so the
    // separator is unambiguous; decode() still rejects any extra field.
    const std::string payload =
        position.server_id + kSeparator + position.sort_name + kSeparator + position.user_id;
    std::array<unsigned char, crypto_auth_BYTES> mac{};
    crypto_auth(mac.data(), reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                key_.data());
    std::vector<unsigned char> blob(payload.begin(), payload.end());
    blob.insert(blob.end(), mac.begin(), mac.end());
    return to_base64url(blob.data(), blob.size());
}

std::optional<DirectoryPosition> DirectoryCursorCodec::decode(std::string_view cursor) const {
    if (cursor.empty() || cursor.size() > kMaxCursorLength) return std::nullopt;
    auto blob = from_base64url(cursor);
    // Also keeps the subtraction below from wrapping around.
    if (!blob || blob->size() < crypto_auth_BYTES) return std::nullopt;
    const std::size_t payload_size = blob->size() - crypto_auth_BYTES;
    if (crypto_auth_verify(blob->data() + payload_size, blob->data(), payload_size, key_.data()) !=
        0) {
        return std::nullopt;
    }
    const std::string payload(blob->begin(), blob->begin() + static_cast<long>(payload_size));
    const auto first = payload.find(kSeparator);
    // A missing first separator carries npos over, so the next test covers both.
    const auto second = first == std::string::npos ? first : payload.find(kSeparator, first + 1);
    if (second == std::string::npos || payload.find(kSeparator, second + 1) != std::string::npos) {
        return std::nullopt;
    }
    // For "s1\nann\nu7" the separators are at 2 and 6, giving "s1", "ann" (3 characters from 3)
    // and "u7". Empty fields are accepted.
    return DirectoryPosition{payload.substr(0, first),
                             payload.substr(first + 1, second - first - 1),
                             payload.substr(second + 1)};
}

}  // namespace murmika::members

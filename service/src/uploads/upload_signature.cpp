/*
 * Encodes an upload policy as base64url JSON, signs that text with a keyed HMAC, and on the way
 * back decodes it only after the signature matches. Download links take the same route with object
 * key and expiry as the text. Checking means signing again and comparing, so no issued signature
 * is stored.
 */
#include "uploads/upload_signature.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "auth/base64url.hpp"
#include "auth/hmac.hpp"

namespace murmika::uploads {

std::string UploadSigner::sign(std::string_view text) const {
    const auto mac = auth::hmac_sha256(key_, text);
    // Two hex digits per MAC byte plus the closing NUL: 32 * 2 + 1 = 65.
    char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
    return hex;
}

bool UploadSigner::same(std::string_view expected_hex, std::string_view given_hex) const {
    // Lengths go first because sodium_memcmp reads the same count from both sides; its time does
    // not depend on where they differ.
    return expected_hex.size() == given_hex.size() &&
           sodium_memcmp(expected_hex.data(), given_hex.data(), expected_hex.size()) == 0;
}

std::string UploadSigner::sign_policy(std::string_view encoded_policy) const {
    // The prefix keeps a policy signature from passing as an "access:" one under the same key.
    return sign("upload:" + std::string(encoded_policy));
}

std::string UploadSigner::encode_policy(const UploadPolicy& policy) const {
    const nlohmann::json body = {{"key", policy.object_key},
                                 {"contentType", policy.content_type},
                                 {"maxBytes", policy.max_bytes},
                                 {"expires", policy.expires_at}};
    return auth::base64url_encode(body.dump());
}

std::optional<UploadPolicy> UploadSigner::verify_policy(std::string_view encoded_policy,
                                                        std::string_view signature) const {
    if (!same(sign_policy(encoded_policy), signature)) {
        return std::nullopt;
    }
    const auto text = auth::base64url_decode(encoded_policy);
    if (!text) return std::nullopt;
    // With exceptions off, malformed JSON yields a discarded value, which is_object() rejects.
    const auto body = nlohmann::json::parse(*text, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    UploadPolicy policy;
    // at() throws on a missing field, get() on a wrong type.
    try {
        policy.object_key = body.at("key").get<std::string>();
        policy.content_type = body.at("contentType").get<std::string>();
        policy.max_bytes = body.at("maxBytes").get<std::int64_t>();
        policy.expires_at = body.at("expires").get<std::int64_t>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return policy;
}

std::string UploadSigner::sign_access(std::string_view object_key, std::int64_t expires_at) const {
    return sign("access:" + std::string(object_key) + ":" + std::to_string(expires_at));
}

bool UploadSigner::verify_access(std::string_view object_key, std::int64_t expires_at,
                                 std::string_view signature) const {
    return same(sign_access(object_key, expires_at), signature);
}

}  // namespace murmika::uploads

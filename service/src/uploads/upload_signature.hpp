#pragma once

// HMAC-SHA256 signatures for the two things the service hands out and later accepts without a
// bearer token: the presigned upload form and short-lived links to stored files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace murmika::uploads {

struct UploadPolicy {
    std::string object_key;
    std::string content_type;
    std::int64_t max_bytes = 0;
    std::int64_t expires_at = 0;  // seconds since the epoch
};

class UploadSigner {
  public:
    explicit UploadSigner(std::string key) : key_(std::move(key)) {}

    // The `policy` form field (base64url JSON) and its `signature` (hex).
    std::string encode_policy(const UploadPolicy& policy) const;
    std::string sign_policy(std::string_view encoded_policy) const;
    // The policy when the signature is ours; expiry is the caller's check.
    std::optional<UploadPolicy> verify_policy(std::string_view encoded_policy,
                                              std::string_view signature) const;

    // Signature of a download link for `object_key` valid until `expires_at`.
    std::string sign_access(std::string_view object_key, std::int64_t expires_at) const;
    bool verify_access(std::string_view object_key, std::int64_t expires_at,
                       std::string_view signature) const;

  private:
    std::string sign(std::string_view text) const;
    bool same(std::string_view expected_hex, std::string_view given_hex) const;
    std::string key_;
};

}  // namespace murmika::uploads

#pragma once

// A browser POST policy for one upload: the exact key, the exact content type, the size range
// (1 byte to the size announced for the session) and the expiry, signed with SigV4. The form
// fields are what the client posts before the file.

#include <cstdint>
#include <string>

#include "objects/sigv4.hpp"

namespace murmika::objects {

struct PostPolicyTerms {
    std::string bucket;
    std::string key;
    std::string content_type;
    std::int64_t max_bytes = 0;
    std::int64_t expires_at = 0;  // seconds since the epoch
};

// "2027-01-02T15:00:00.000Z"
std::string iso8601(std::int64_t unix_seconds);

// The policy document (JSON, before base64) for these terms.
std::string post_policy_document(const PostPolicyTerms& terms, const SigningKey& key,
                                 std::string_view timestamp);

// The form fields: key, Content-Type, policy, x-amz-algorithm, -credential, -date, -signature.
Pairs post_policy_fields(const PostPolicyTerms& terms, const SigningKey& key,
                         std::string_view timestamp);

}  // namespace murmika::objects

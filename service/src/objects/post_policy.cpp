/*
 * Builds the signed fields of a form that uploads straight to an S3 bucket. post_policy_document
 * states the conditions as JSON, and post_policy_fields encodes and signs that text. Key, type,
 * credential and date appear both as conditions and as fields; the two must agree or the store
 * refuses the post.
 */
#include "objects/post_policy.hpp"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace murmika::objects {
namespace {

std::string base64(std::string_view bytes) {
    // Four characters for every three bytes begun, plus the null that EVP_EncodeBlock adds: 10
    // bytes need 4 * 4 + 1 = 17, and the returned length is 16.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length =
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    return {reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length)};
}

}  // namespace

std::string iso8601(std::int64_t unix_seconds) {
    return utc_text(unix_seconds, "%Y-%m-%dT%H:%M:%S.000Z");
}

std::string post_policy_document(const PostPolicyTerms& terms, const SigningKey& key,
                                 std::string_view timestamp) {
    // The length range starts at 1, so an empty file is refused; the one-member objects each
    // demand an exact match.
    const nlohmann::json policy = {
        {"expiration", iso8601(terms.expires_at)},
        {"conditions", nlohmann::json::array({
                           {{"bucket", terms.bucket}},
                           {{"key", terms.key}},
                           {{"Content-Type", terms.content_type}},
                           nlohmann::json::array({"content-length-range", 1, terms.max_bytes}),
                           {{"x-amz-algorithm", "AWS4-HMAC-SHA256"}},
                           {{"x-amz-credential", key.credential()}},
                           {{"x-amz-date", std::string(timestamp)}},
                       })},
    };
    return policy.dump();
}

Pairs post_policy_fields(const PostPolicyTerms& terms, const SigningKey& key,
                         std::string_view timestamp) {
    // The signature is made over the base64 text, not the JSON, so the policy field must be this
    // very string.
    const auto policy = base64(post_policy_document(terms, key, timestamp));
    return {{"key", terms.key},
            {"Content-Type", terms.content_type},
            {"policy", policy},
            {"x-amz-algorithm", "AWS4-HMAC-SHA256"},
            {"x-amz-credential", key.credential()},
            {"x-amz-date", std::string(timestamp)},
            {"x-amz-signature", key.sign(policy)}};
}

}  // namespace murmika::objects

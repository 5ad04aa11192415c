#pragma once

// AWS Signature Version 4 for the S3 object store: the signing key, the canonical request, the
// Authorization header of the service's own requests, presigned URLs for downloads and the
// signature of browser POST policies. HMAC and SHA-256 come from OpenSSL.
//
//   objects::SigningKey key(credentials, "20130524", "us-east-1");
//   auto url_query = objects::presign_query(key, request, "20130524T000000Z", 86400);

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace murmika::objects {

struct Credentials {
    std::string access_key;
    std::string secret_key;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string sha256_hex(std::string_view bytes);
// Raw HMAC-SHA256 of data under key.
std::string hmac_sha256(std::string_view key, std::string_view data);
std::string hex(std::string_view bytes);

// RFC 3986 percent-encoding as SigV4 wants it: unreserved characters kept, everything else
// encoded, '/' kept only in paths.
std::string uri_encode(std::string_view text, bool keep_slash = false);

// Seconds since the epoch in UTC, written with a strftime format.
std::string utc_text(std::int64_t unix_seconds, const char* format);
// "YYYYMMDDTHHMMSSZ" for seconds since the epoch.
std::string amz_date(std::int64_t unix_seconds);

// A request as signed: the path is the unencoded object path ("/bucket/key"), headers hold at
// least host; names are matched without regard to case.
struct SignableRequest {
    std::string method;
    std::string path;
    Pairs query;
    Pairs headers;
    std::string payload_hash;
};

// The key for one day, region and service (always s3 here), derived once per signature.
class SigningKey {
  public:
    SigningKey(const Credentials& credentials, std::string_view date, std::string region,
               std::string service = "s3");

    // "<date>/<region>/s3/aws4_request"
    const std::string& scope() const { return scope_; }
    // "<access key>/<scope>"
    std::string credential() const { return access_key_ + "/" + scope_; }
    // Hex signature of a string to sign (or of a POST policy, which is signed as it is).
    std::string sign(std::string_view text) const;

  private:
    std::string access_key_;
    std::string scope_;
    std::string key_;
};

std::string canonical_request(const SignableRequest& request);
std::string string_to_sign(std::string_view timestamp, std::string_view scope,
                           std::string_view canonical);

// The Authorization header for a request whose headers already carry x-amz-date.
std::string authorization_header(const SigningKey& key, const SignableRequest& request,
                                 std::string_view timestamp);

// The query string of a presigned URL (X-Amz-* parameters first sorted with the request's own,
// the signature last) for a request that signs only its host header.
std::string presign_query(const SigningKey& key, const SignableRequest& request,
                          std::string_view timestamp, std::int64_t expires_seconds);

}  // namespace murmika::objects

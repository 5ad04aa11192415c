#pragma once

// The service's own requests to the S3 object store (HEAD, copy, DELETE, the bucket check),
// signed with SigV4 in the Authorization header, path-style (/bucket/key). Blocking, with short
// timeouts: each call is one small request to a store next to the service.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "objects/s3_location.hpp"
#include "objects/sigv4.hpp"

namespace murmika::objects {

struct S3Answer {
    bool reached = false;  // false: no answer at all (refused, timed out)
    long status = 0;
    Pairs headers;  // names in lower case
    std::string body;
    std::optional<std::string> header(std::string_view name) const;
};

class S3Client {
  public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    S3Client(S3Location location, Credentials credentials);

    const S3Location& location() const { return location_; }

    // method on "/bucket" or "/bucket/key" with the given extra headers (signed too) and, for
    // a PUT, the body (its hash signed).
    S3Answer send(const std::string& method, const std::string& path, const Pairs& headers = {},
                  std::string_view body = {}) const;

    // A GET anyone may follow until signed_at + lifetime; query carries response-* overrides.
    std::string presigned_get(const std::string& path, const Pairs& query, std::int64_t signed_at,
                              std::int64_t lifetime_seconds) const;

    SigningKey signing_key(std::int64_t at) const;

  private:
    S3Location location_;
    Credentials credentials_;
};

}  // namespace murmika::objects

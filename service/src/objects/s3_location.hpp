#pragma once

// Where stored files live when they are not in the local folder: `--objects
// s3://BUCKET?endpoint=http://HOST:PORT&region=REGION`. The keys never appear in it; they come
// from the environment.

#include <optional>
#include <string>
#include <string_view>

namespace murmika::objects {

struct S3Location {
    std::string bucket;
    std::string endpoint;  // scheme://host[:port], no path
    std::string host;      // host[:port], as the Host header carries it
    std::string region = "us-east-1";
};

struct ParsedLocation {
    std::optional<S3Location> location;
    std::string problem;  // set when location is not
};

ParsedLocation parse_s3_location(std::string_view url);

}  // namespace murmika::objects

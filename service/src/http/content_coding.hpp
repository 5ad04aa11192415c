#pragma once

// Content codings for static files: whether a client takes gzip, and the gzip coding itself.

#include <optional>
#include <string>
#include <string_view>

namespace murmika::http {

// Whether an Accept-Encoding value admits gzip (named or through "*", with a non-zero weight).
bool accepts_gzip(std::string_view accept_encoding);

// The gzip member for `data`; nullopt when zlib fails.
std::optional<std::string> gzip_compress(std::string_view data);

}  // namespace murmika::http

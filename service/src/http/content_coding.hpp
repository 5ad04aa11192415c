#pragma once

// Content codings for static files: which coding a client takes, and the codings themselves.

#include <optional>
#include <string>
#include <string_view>

namespace murmika::http {

enum class ContentCoding { identity, gzip, brotli };

// The coding to answer with under an Accept-Encoding value: the accepted one (named or through
// "*", with a non-zero weight) of the higher weight, Brotli on a tie as it packs smaller.
ContentCoding preferred_coding(std::string_view accept_encoding);

// The Content-Encoding token ("gzip", "br"); empty for identity.
std::string_view coding_token(ContentCoding coding);

// `data` in the coding (identity gives it back); nullopt when the library fails.
std::optional<std::string> encode(ContentCoding coding, std::string_view data);

// The gzip member for `data`; nullopt when zlib fails.
std::optional<std::string> gzip_compress(std::string_view data);

// The Brotli stream for `data`; nullopt when the encoder fails.
std::optional<std::string> brotli_compress(std::string_view data);

}  // namespace murmika::http

#pragma once
// multipart/form-data bodies (RFC 7578) as presigned storage posts expect them: the text fields
// first, then the file part.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace murmika::transfer {

// type "/" subtype with optional "; name=value" parameters, as in RFC 9110.
bool is_valid_media_type(std::string_view text);

struct MultipartForm {
    std::string content_type;  // "multipart/form-data; boundary=..."
    std::string body;
};

// The form for `fields` plus a last part named "file"; the file part carries `file_type` as its
// content type when given, no content-type line otherwise.
MultipartForm build_multipart_form(const std::map<std::string, std::string>& fields,
                                   std::string_view file_name,
                                   std::span<const std::uint8_t> file_bytes,
                                   const std::optional<std::string>& file_type);

}  // namespace murmika::transfer

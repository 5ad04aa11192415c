#pragma once
// multipart/form-data bodies (RFC 7578) as presigned storage posts expect them: the text fields
// first, then the file part.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace murmika::transfer {

// type "/" subtype with optional "; name=value" parameters, as in RFC 9110.
bool is_valid_media_type(std::string_view text);

// The form is sent as three consecutive pieces so that a large file is never copied into a
// second buffer: the fields and the file part's headers, the file's own bytes, the closing line.
struct MultipartForm {
    std::string content_type;  // "multipart/form-data; boundary=..."
    std::string head;
    std::span<const std::uint8_t> file;  // borrowed from the caller
    std::string tail;

    std::uint64_t size() const { return head.size() + file.size() + tail.size(); }
    // Views of head, file and tail; valid while this form and the file's bytes live.
    std::vector<std::span<const std::byte>> pieces() const;
};

// The form for `fields` plus a last part named "file"; the file part carries `file_type` as its
// content type when given, no content-type line otherwise.
MultipartForm build_multipart_form(const std::map<std::string, std::string>& fields,
                                   std::string_view file_name,
                                   std::span<const std::uint8_t> file_bytes,
                                   const std::optional<std::string>& file_type);

}  // namespace murmika::transfer

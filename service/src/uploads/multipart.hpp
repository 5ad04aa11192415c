#pragma once

// A multipart/form-data reader (RFC 7578) for the storage form post. Parts point into the body.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murmika::uploads {

struct FormPart {
    std::string name;
    std::optional<std::string> file_name;  // present for file parts
    std::string content_type;              // empty when the part has none
    std::string_view data;
};

// The boundary parameter of a multipart/form-data Content-Type, or nullopt.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// nullopt when the body is not well-formed multipart with that boundary.
std::optional<std::vector<FormPart>> parse_multipart(std::string_view body,
                                                     std::string_view boundary);

}  // namespace murmika::uploads

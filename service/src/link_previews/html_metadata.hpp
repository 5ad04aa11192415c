#pragma once

// The title and Open Graph fields of an HTML page, read with libxml2's forgiving HTML parser
// (broken markup still yields what can be read; the parser never touches the network).

#include <optional>
#include <string>
#include <string_view>

namespace murmika::link_previews {

struct PageMetadata {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> site_name;
    std::optional<std::string> image_url;
};

// `page_url` resolves a relative image address.
PageMetadata read_metadata(std::string_view html, const std::string& page_url);

}  // namespace murmika::link_previews

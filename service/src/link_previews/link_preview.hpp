#pragma once

// What a link preview is once the service has read the page: the address it ended at and the
// page's title, description, site name and image. Also the shape it is answered and stored in.

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "link_previews/html_metadata.hpp"
#include "link_previews/page_fetcher.hpp"

namespace murmika::link_previews {

struct LinkPreview {
    std::string url;  // where the page was found, after redirects
    PageMetadata metadata;
};

// A link's preview, or why there is none.
using Resolution = std::variant<LinkPreview, FetchFailure>;

// The resolve route's answer: every field present, absent ones null.
nlohmann::json answer_json(const LinkPreview& preview);
// As a message keeps it: `url` and only the fields the page had.
nlohmann::json stored_json(const LinkPreview& preview);

// Fetches and reads one link (blocking).
Resolution resolve_link(const std::string& link, const AddressPolicy& may_connect,
                        const FetchLimits& limits, std::stop_token stop);

}  // namespace murmika::link_previews

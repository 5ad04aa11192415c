// POST /api/link-previews/resolve: the title, description, site and image of a web page a user is
// about to share. The page is fetched by the service under the guards of page_fetcher.

#include "app/areas.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/router.hpp"
#include "link_previews/html_metadata.hpp"
#include "link_previews/page_fetcher.hpp"

namespace murmika::link_previews {
namespace {

using http::ApiError;

constexpr std::size_t kMaxUrlLength = 2048;

// An absent field is sent as null, so the response has the same keys for every page.
nlohmann::json optional_json(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Maps a fetch failure to the status and code the client sees. The default covers unresolvable
// hosts, network errors, error statuses and too many redirects, which all read as an unavailable
// page.
ApiError failure_error(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::invalid_url:
            return ApiError::bad_request("link_previews.url_invalid", "The link is not valid.");
        case FetchFailure::refused_target:
            return ApiError::bad_request("link_previews.target_refused",
                                         "This address cannot be previewed.");
        case FetchFailure::not_html:
            return ApiError(422, "link_previews.not_html", "The link does not lead to a web page.");
        case FetchFailure::timed_out:
            return ApiError(504, "link_previews.timed_out", "The page took too long to answer.");
        default:
            return ApiError(502, "link_previews.unavailable", "The page could not be loaded.");
    }
}

void install(app::ServiceContext& context) {
    // Built once at installation and copied into the handler, so the setting is not read again per
    // request.
    const auto policy = address_policy(context.config.allow_private_link_targets);
    context.router.post("/api/link-previews/resolve", [policy](http::Request& r) {
        const auto body = http::json_object_body(r);
        const auto url = http::optional_string(body, "url").value_or("");
        // A missing url is treated like a blank one, and both are refused before any network work.
        if (url.empty() || url.size() > kMaxUrlLength) {
            throw ApiError::bad_request("link_previews.url_invalid", "The link is not valid.");
        }
        auto result = fetch_page(url, policy);
        // The result holds either a failure or a page; this throw is what makes the std::get below
        // valid.
        if (const auto* failure = std::get_if<FetchFailure>(&result)) throw failure_error(*failure);
        const auto& page = std::get<FetchedPage>(result);
        const auto metadata = read_metadata(page.body, page.final_url);
        // This is the address after redirects, which may differ from the one the user sent. The
        // same address served as the base for a relative image.
        return http::Response::json({{"url", page.final_url},
                                     {"title", optional_json(metadata.title)},
                                     {"description", optional_json(metadata.description)},
                                     {"siteName", optional_json(metadata.site_name)},
                                     {"imageUrl", optional_json(metadata.image_url)}});
    });
}

// The initialiser runs during static initialisation, which registers the area without an explicit
// call.
const bool area_registered = app::register_area({"link-previews", &install});

}  // namespace
}  // namespace murmika::link_previews

/*
 * Builds a preview from a link and writes it as JSON in two shapes. resolve_link runs fetch_page
 * and then read_metadata, and hands a fetch failure on unchanged. Both JSON writers go through
 * kFields, so a field added there appears in the answer and in the stored form under the same
 * name.
 */
#include "link_previews/link_preview.hpp"

namespace murmika::link_previews {
namespace {

struct Field {
    const char* name;
    // A pointer to member: it names which field to read, and the preview to read it from is
    // supplied in the loops below.
    const std::optional<std::string> PageMetadata::*value;
};
constexpr Field kFields[] = {{"title", &PageMetadata::title},
                             {"description", &PageMetadata::description},
                             {"siteName", &PageMetadata::site_name},
                             {"imageUrl", &PageMetadata::image_url}};

}  // namespace

nlohmann::json answer_json(const LinkPreview& preview) {
    nlohmann::json out{{"url", preview.url}};
    for (const auto& field : kFields) {
        const auto& value = preview.metadata.*field.value;
        out[field.name] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    }
    return out;
}

nlohmann::json stored_json(const LinkPreview& preview) {
    nlohmann::json out{{"url", preview.url}};
    for (const auto& field : kFields) {
        // An absent field leaves no key at all, unlike the null in answer_json.
        if (const auto& value = preview.metadata.*field.value) out[field.name] = *value;
    }
    return out;
}

Resolution resolve_link(const std::string& link, const AddressPolicy& may_connect,
                        const FetchLimits& limits, std::stop_token stop) {
    auto fetched = fetch_page(link, may_connect, limits, std::move(stop));
    if (const auto* failure = std::get_if<FetchFailure>(&fetched)) return *failure;
    const auto& page = std::get<FetchedPage>(fetched);
    // Relative image addresses are resolved against the address the page was found at, not the
    // link that was given.
    return LinkPreview{page.final_url, read_metadata(page.body, page.final_url)};
}

}  // namespace murmika::link_previews

/*
 * Lets a link through only if it parses and has a web scheme, and returns the parser's rebuilt
 * href rather than the text given.
 */
#include "links/open_external_url.hpp"

#include "links/web_url.hpp"

namespace murmika::links {

Result<std::string> external_link_target(const std::string& url) {
    auto parsed = parse_web_url(url);
    if (!parsed) return fail(kInvalidLink);
    if (!parsed->is_web()) return fail(kOnlyWebLinks);
    return std::move(parsed->href);
}

}  // namespace murmika::links

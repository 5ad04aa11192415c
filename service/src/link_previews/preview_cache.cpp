/*
 * Keeps resolutions by link, with two more maps beside the main one: by_age_ finds the oldest
 * entry and links_by_url_ finds the links that led to a page. The three must change together,
 * which is why removals go through erase. Expired entries are dropped when find meets them, or
 * when store needs the room.
 */
#include "link_previews/preview_cache.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace murmika::link_previews {

PreviewCache::PreviewCache(CacheLimits limits) : limits_(limits) {}

void PreviewCache::erase(const std::string& link) {
    const auto it = by_link_.find(link);
    if (it == by_link_.end()) return;
    if (const auto* preview = std::get_if<LinkPreview>(&it->second.resolution)) {
        auto [first, last] = links_by_url_.equal_range(preview->url);
        for (auto at = first; at != last; ++at) {
            if (at->second == link) {
                links_by_url_.erase(at);
                break;
            }
        }
    }
    // Must come after the last use of `link`: store passes a reference to the string inside
    // by_age_, and this line destroys it.
    by_age_.erase(it->second.age);
    by_link_.erase(it);
}

void PreviewCache::store(const std::string& link, Resolution resolution, Clock::time_point now) {
    // With no room at all, the loop below would ask an empty map for its oldest entry.
    if (limits_.entries == 0) return;
    // Removing the old entry first gives the link a new age and avoids pushing out another entry
    // for a mere replacement.
    erase(link);
    while (by_link_.size() >= limits_.entries) erase(by_age_.begin()->second);
    const bool found = std::holds_alternative<LinkPreview>(resolution);
    // The url has to be read before the resolution is moved into its entry below.
    if (found) links_by_url_.emplace(std::get<LinkPreview>(resolution).url, link);
    const auto age = next_age_++;
    by_age_.emplace(age, link);
    by_link_.emplace(link, Entry{std::move(resolution),
                                 now + (found ? limits_.preview_kept : limits_.failure_kept), age});
}

std::optional<Resolution> PreviewCache::find(const std::string& link, Clock::time_point now) {
    const auto it = by_link_.find(link);
    if (it == by_link_.end()) return std::nullopt;
    if (it->second.expires <= now) {
        erase(link);
        return std::nullopt;
    }
    return it->second.resolution;
}

std::optional<LinkPreview> PreviewCache::find_for_message(const std::string& url,
                                                          std::string_view content,
                                                          Clock::time_point now) {
    // Copied first, because find may erase an expired entry and with it the element the range
    // stands on.
    std::vector<std::string> links{url};
    auto [first, last] = links_by_url_.equal_range(url);
    for (auto at = first; at != last; ++at) links.push_back(at->second);
    for (const auto& link : links) {
        if (!occurs_as_link(content, link)) continue;
        auto found = find(link, now);
        if (!found) continue;
        // The entry stored under `url` itself may have been redirected elsewhere, so the page's
        // address is compared as well.
        if (auto* preview = std::get_if<LinkPreview>(&*found); preview && preview->url == url) {
            return std::move(*preview);
        }
    }
    return std::nullopt;
}

bool occurs_as_link(std::string_view content, std::string_view link) {
    // An empty text would be found at every position.
    if (link.empty()) return false;
    const auto ends_link = [](char c) {
        return c == '<' || std::isspace(static_cast<unsigned char>(c));
    };
    for (auto at = content.find(link); at != std::string_view::npos;
         at = content.find(link, at + 1)) {
        // Glued to a letter or digit before it, so this is no link; the search goes on one
        // character further.
        if (at > 0 && std::isalnum(static_cast<unsigned char>(content[at - 1]))) continue;
        // What follows up to the end of the word may only be punctuation a link is cut before
        // ("see https://example.org/a)."), never more of an address.
        auto rest = content.substr(at + link.size());
        rest = rest.substr(0, std::find_if(rest.begin(), rest.end(), ends_link) - rest.begin());
        // Nothing left, or only closing punctuation, means a whole link. For a link ending in
        // "/a", the text "/abc" leaves "bc" and does not count.
        if (rest.find_first_not_of(".,!?;:)") == std::string_view::npos) return true;
    }
    return false;
}

}  // namespace murmika::link_previews

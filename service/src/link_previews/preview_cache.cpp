#include "link_previews/preview_cache.hpp"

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
    by_age_.erase(it->second.age);
    by_link_.erase(it);
}

void PreviewCache::store(const std::string& link, Resolution resolution, Clock::time_point now) {
    if (limits_.entries == 0) return;
    erase(link);
    while (by_link_.size() >= limits_.entries) erase(by_age_.begin()->second);
    const bool found = std::holds_alternative<LinkPreview>(resolution);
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

}  // namespace murmika::link_previews

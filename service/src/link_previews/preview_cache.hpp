#pragma once

// Links resolved recently, so the same page is not fetched again and again (a page that stalls
// costs one fetch a minute, not one per request) and so a sent message can carry the preview
// the service itself read. Bounded: the oldest entry goes when it is full. Not locked: its owner
// guards it.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "link_previews/link_preview.hpp"

namespace murmika::link_previews {

struct CacheLimits {
    std::size_t entries = 2048;
    // Long enough for a message being written to find the preview it showed.
    std::chrono::seconds preview_kept{3600};
    // A page that failed (stalled, refused, not a page) is tried again after this.
    std::chrono::seconds failure_kept{60};
};

class PreviewCache {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PreviewCache(CacheLimits limits = {});

    void store(const std::string& link, Resolution resolution,
               Clock::time_point now = Clock::now());
    std::optional<Resolution> find(const std::string& link, Clock::time_point now = Clock::now());

    // The preview of a link that occurs in `content` whose page is (or ended at) `url`.
    std::optional<LinkPreview> find_for_message(const std::string& url, std::string_view content,
                                                Clock::time_point now = Clock::now());

  private:
    struct Entry {
        Resolution resolution;
        Clock::time_point expires;
        std::uint64_t age;  // key in by_age_
    };
    void erase(const std::string& link);

    CacheLimits limits_;
    std::unordered_map<std::string, Entry> by_link_;
    std::multimap<std::string, std::string> links_by_url_;  // a preview's url → its links
    std::map<std::uint64_t, std::string> by_age_;           // oldest first
    std::uint64_t next_age_ = 0;
};

// True when `link` stands in `content` as a whole link: not glued to a word before it and not
// followed by more address (only by the punctuation a link is cut before).
bool occurs_as_link(std::string_view content, std::string_view link);

}  // namespace murmika::link_previews

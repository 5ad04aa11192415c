#pragma once

// Resolves link previews off the network thread. Pages are fetched on a few threads of their
// own, with limits on what is in flight: per user (one person cannot hold every fetch) and in
// all (a burst of slow pages costs previews, never other requests). A link already being fetched
// is not fetched twice: later askers wait for the same answer. Results are kept in the cache, so
// a sent message can take its preview from what the service read itself.
//
// Thread-safe: resolve() and preview_for_message() are called on the network thread, answers
// are given on the fetch threads.

#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "link_previews/address_policy.hpp"
#include "link_previews/link_preview.hpp"
#include "link_previews/preview_cache.hpp"

namespace murmika::link_previews {

struct ResolverLimits {
    std::size_t fetches = 8;   // pages fetched at once, by everyone together (one thread each)
    std::size_t per_user = 3;  // previews one user waits for at once
    FetchLimits fetch{};
    CacheLimits cache{};
};

class PreviewResolver {
  public:
    enum class Refusal {
        user_busy,     // this user already waits for per_user previews
        service_busy,  // every fetch thread is taken
    };
    using Done = std::function<void(const Resolution&)>;

    PreviewResolver(AddressPolicy may_connect, ResolverLimits limits = {});
    // Abandons the fetches in flight (their askers get an answer) and waits for the threads.
    ~PreviewResolver();
    PreviewResolver(const PreviewResolver&) = delete;
    PreviewResolver& operator=(const PreviewResolver&) = delete;

    // Calls `done` exactly once, unless refused: at once for a link in the cache, otherwise from
    // a fetch thread.
    std::optional<Refusal> resolve(const std::string& user, const std::string& link, Done done);

    // The preview the service resolved for a link of `content` whose page is `url`, if it is
    // still kept.
    std::optional<LinkPreview> preview_for_message(const std::string& url,
                                                   std::string_view content);

  private:
    struct Waiter {
        std::string user;
        Done done;
    };
    void fetch(const std::string& link);  // on a fetch thread

    const AddressPolicy may_connect_;
    const ResolverLimits limits_;
    std::mutex mutex_;
    PreviewCache cache_;
    std::unordered_map<std::string, std::vector<Waiter>> in_flight_;  // by link
    std::unordered_map<std::string, std::size_t> waiting_;            // by user
    std::stop_source stop_;
    boost::asio::thread_pool threads_;
};

}  // namespace murmika::link_previews

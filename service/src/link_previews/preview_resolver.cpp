/*
 * Answers a link from the cache or hands it to a thread pool, where one fetch serves everyone
 * queued under that link. One mutex guards the cache, the queues by link and the counts by user.
 * It is released before a callback runs, so a callback may call resolve() again without deadlock.
 */
#include "link_previews/preview_resolver.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>

namespace murmika::link_previews {

// The pool gets a thread even when `fetches` is 0, though resolve() then refuses each link that is
// not cached.
PreviewResolver::PreviewResolver(AddressPolicy may_connect, ResolverLimits limits)
    : may_connect_(std::move(may_connect)),
      limits_(limits),
      cache_(limits.cache),
      threads_(std::max<std::size_t>(1, limits.fetches)) {}

PreviewResolver::~PreviewResolver() {
    // Must precede join(), which waits for running and queued fetches alike; their waiters are
    // still answered while the members exist.
    stop_.request_stop();
    threads_.join();
}

std::optional<PreviewResolver::Refusal> PreviewResolver::resolve(const std::string& user,
                                                                 const std::string& link,
                                                                 Done done) {
    std::unique_lock lock(mutex_);
    if (auto known = cache_.find(link)) {
        lock.unlock();
        done(*known);
        return std::nullopt;
    }
    const auto waiting = waiting_.find(user);
    if (waiting != waiting_.end() && waiting->second >= limits_.per_user) {
        return Refusal::user_busy;
    }
    const auto joined = in_flight_.find(link);
    // Joining a running fetch needs no thread, so only a new link is refused here: with 8 in
    // flight, a ninth link fails but another asker for one of the eight gets in.
    if (joined == in_flight_.end() && in_flight_.size() >= limits_.fetches) {
        return Refusal::service_busy;
    }
    // Counted only after both refusals, since fetch() gives back places for queued waiters alone.
    ++waiting_[user];
    if (joined != in_flight_.end()) {
        joined->second.push_back({user, std::move(done)});
        return std::nullopt;
    }
    in_flight_[link].push_back({user, std::move(done)});
    boost::asio::post(threads_, [this, link] { fetch(link); });
    return std::nullopt;
}

void PreviewResolver::fetch(const std::string& link) {
    const auto resolution = resolve_link(link, may_connect_, limits_.fetch, stop_.get_token());
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(mutex_);
        const auto abandoned = std::holds_alternative<FetchFailure>(resolution) &&
                               std::get<FetchFailure>(resolution) == FetchFailure::abandoned;
        // An abandoned fetch says nothing about the link itself, so it must not be remembered as
        // its result.
        if (!abandoned) cache_.store(link, resolution);
        const auto it = in_flight_.find(link);
        if (it != in_flight_.end()) {
            waiters = std::move(it->second);
            in_flight_.erase(it);
        }
        // Places are freed before the callbacks run, so an asker can start another preview from
        // its own answer. Zero counts are erased to keep the map to users who are waiting.
        for (const auto& waiter : waiters) {
            const auto count = waiting_.find(waiter.user);
            if (count != waiting_.end() && --count->second == 0) waiting_.erase(count);
        }
    }
    for (const auto& waiter : waiters) {
        try {
            waiter.done(resolution);
        } catch (...) {
            // One asker whose answer cannot be made (out of memory) costs the others nothing.
        }
    }
}

std::optional<LinkPreview> PreviewResolver::preview_for_message(const std::string& url,
                                                                std::string_view content) {
    std::lock_guard lock(mutex_);
    return cache_.find_for_message(url, content);
}

}  // namespace murmika::link_previews

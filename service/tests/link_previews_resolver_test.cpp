/*
 * Checks how the preview resolver shares out, joins, caches and abandons page fetches, and how the
 * cache beneath expires and evicts entries. The resolver tests run against a local page server
 * that either stalls or answers slowly, and gather callbacks in Answers. A resolve call returns
 * nullopt when it is accepted and a Refusal otherwise; the outcome itself arrives later through
 * the callback. The cache test passes in its own times, so it needs no waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link_previews/preview_cache.hpp"
#include "link_previews/preview_resolver.hpp"
#include "support/test_page_server.hpp"

namespace {

using namespace murmika::link_previews;
using murmika::test_support::http_answer;
using murmika::test_support::TestServer;
using Refusal = PreviewResolver::Refusal;
using namespace std::chrono_literals;

// The test page server is local, so the policy has to let its address through.
const AddressPolicy kAnyAddress = [](const boost::asio::ip::address&) { return true; };

// The answers a test's resolves get, in the order they arrive.
class Answers {
  public:
    // The callback keeps a pointer to this object, so Answers must outlive every resolver given
    // one. It locks because answers may arrive on another thread.
    PreviewResolver::Done collect() {
        return [this](const Resolution& resolution) {
            std::lock_guard lock(mutex_);
            got_.push_back(resolution);
            arrived_.notify_all();
        };
    }
    // Returns whatever has arrived once count is reached or 10 seconds pass, so the result can be
    // short and callers must check its size before indexing.
    std::vector<Resolution> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, 10s, [&] { return got_.size() >= count; });
        return got_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Resolution> got_;
};

// Three fetches in all and two per user are small enough to hit with a few calls, and 400 ms lets
// a stalled page time out quickly.
ResolverLimits quick_limits() {
    ResolverLimits limits;
    limits.fetches = 3;
    limits.per_user = 2;
    limits.fetch.total_timeout = 400ms;
    return limits;
}

bool timed_out(const Resolution& resolution) {
    const auto* failure = std::get_if<FetchFailure>(&resolution);
    return failure && *failure == FetchFailure::timed_out;
}

TEST(LinkPreviewResolver, LimitsWhatIsInFlightPerUserAndInAll) {
    TestServer stalls([](const std::string&) { return std::string("HANG"); });
    Answers answers;  // outlives the resolver, which may still answer while it ends
    PreviewResolver resolver(kAnyAddress, quick_limits());
    EXPECT_EQ(resolver.resolve("ann", stalls.url("/1"), answers.collect()), std::nullopt);
    EXPECT_EQ(resolver.resolve("ann", stalls.url("/2"), answers.collect()), std::nullopt);
    // Ann already has two fetches running, her limit, although one of the three overall places is
    // still free. Bob then takes that one, so cid is refused for the service as a whole with none
    // of his own.
    EXPECT_EQ(resolver.resolve("ann", stalls.url("/3"), answers.collect()), Refusal::user_busy);
    EXPECT_EQ(resolver.resolve("bob", stalls.url("/4"), answers.collect()), std::nullopt);
    EXPECT_EQ(resolver.resolve("cid", stalls.url("/5"), answers.collect()), Refusal::service_busy);
    // A link already being fetched costs no fetch: its asker waits for the same answer.
    EXPECT_EQ(resolver.resolve("cid", stalls.url("/4"), answers.collect()), std::nullopt);
    // Four answers are due: two for ann, one for bob and one for cid, who joined /4. The two
    // refused calls add none.
    const auto got = answers.wait_for(4);
    ASSERT_EQ(got.size(), 4u);
    for (const auto& resolution : got) EXPECT_TRUE(timed_out(resolution));
    // Answered, the places are free again.
    EXPECT_EQ(resolver.resolve("ann", stalls.url("/6"), answers.collect()), std::nullopt);
}

TEST(LinkPreviewResolver, FetchesALinkOnceAndAnswersFromTheCacheAfter) {
    std::atomic<int> hits{0};
    TestServer pages([&hits](const std::string&) {
        ++hits;
        // Keeps the first fetch running while the other two users ask for the same link, so they
        // have to join it.
        std::this_thread::sleep_for(100ms);
        return http_answer("200 OK", "text/html", "<title>Once</title>");
    });
    Answers answers;
    Answers later;
    PreviewResolver resolver(kAnyAddress, quick_limits());
    for (const char* user : {"ann", "bob", "cid"}) {
        EXPECT_EQ(resolver.resolve(user, pages.url("/page"), answers.collect()), std::nullopt);
    }
    ASSERT_EQ(answers.wait_for(3).size(), 3u);
    // Asked after the fetch has ended, so only the cache can answer without raising hits to 2. A
    // separate collector keeps this answer apart from the first three.
    EXPECT_EQ(resolver.resolve("dan", pages.url("/page"), later.collect()), std::nullopt);
    const auto cached = later.wait_for(1);
    ASSERT_EQ(cached.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<LinkPreview>(cached[0]));
    EXPECT_EQ(std::get<LinkPreview>(cached[0]).metadata.title, "Once");
    EXPECT_EQ(hits.load(), 1);
}

TEST(LinkPreviewResolver, AbandonsFetchesInFlightWhenItEnds) {
    TestServer stalls([](const std::string&) { return std::string("HANG"); });
    auto limits = quick_limits();
    // Far longer than the test may take, so an early answer can't come from the timeout.
    limits.fetch.total_timeout = 30s;
    Answers answers;
    const auto started = std::chrono::steady_clock::now();
    {
        PreviewResolver resolver(kAnyAddress, limits);
        EXPECT_EQ(resolver.resolve("ann", stalls.url("/slow"), answers.collect()), std::nullopt);
        // Gives the fetch time to get under way before the block ends and destroys the resolver.
        std::this_thread::sleep_for(100ms);
    }
    const auto got = answers.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<FetchFailure>(got[0]), FetchFailure::abandoned);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// With room for two entries, storing c and then d pushes out a, the oldest. Looking a up at now,
// well inside its 60 seconds, shows that it went for lack of space and not by age.
TEST(LinkPreviewCache, KeepsPreviewsLongerThanFailuresAndDropsTheOldestWhenFull) {
    CacheLimits limits;
    limits.entries = 2;
    limits.preview_kept = 60s;
    limits.failure_kept = 5s;
    PreviewCache cache(limits);
    const auto now = PreviewCache::Clock::now();
    cache.store("https://a.example/", LinkPreview{"https://a.example/", {}}, now);
    cache.store("https://b.example/", FetchFailure::timed_out, now);
    EXPECT_TRUE(cache.find("https://b.example/", now + 4s));
    EXPECT_FALSE(cache.find("https://b.example/", now + 6s));
    EXPECT_TRUE(cache.find("https://a.example/", now + 59s));
    cache.store("https://c.example/", FetchFailure::not_html, now);
    cache.store("https://d.example/", FetchFailure::not_html, now);
    EXPECT_FALSE(cache.find("https://a.example/", now));
    EXPECT_TRUE(cache.find("https://d.example/", now));
}

}  // namespace

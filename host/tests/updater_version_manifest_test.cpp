/*
 * Pins down which version strings, dates and release manifests the updater accepts, and how two
 * versions are ordered. The version cases go through one helper that parses both strings before
 * comparing them, while the date and manifest cases hand literal text straight to the parser and
 * check acceptance or the fields that come out. The manifest cases also depend on the platform
 * keys being listed in order of preference. No state is shared between tests, so they may run in
 * any order.
 */
#include <gtest/gtest.h>

#include "updater/release_manifest.hpp"
#include "updater/semantic_version.hpp"
#include "updater/update_target.hpp"

namespace murmika::updater {
namespace {

// Only the sign of the result matters: negative when a comes first, zero when neither does. Both
// strings must be valid versions, since the parsed values are dereferenced for the comparison.
int compare(const char* a, const char* b) {
    auto x = parse_semantic_version(a);
    auto y = parse_semantic_version(b);
    EXPECT_TRUE(x && y) << a << " " << b;
    return compare_versions(*x, *y);
}

TEST(SemanticVersion, OrdersReleases) {
    // Each version precedes the next.
    const char* ordered[] = {"0.0.9",      "0.1.0-alpha",  "0.1.0-alpha.1", "0.1.0-alpha.beta",
                             "0.1.0-beta", "0.1.0-beta.2", "0.1.0-beta.11", "0.1.0-rc.1",
                             "0.1.0",      "0.1.1",        "0.2.0",         "0.10.0",
                             "1.0.0"};
    // Only neighbours are compared, so 13 entries give 12 pairs, and a new version must be
    // inserted at its exact place. Pairs such as beta.2 and beta.11, or 0.2.0 and 0.10.0, catch a
    // comparison done as text, which would reverse them.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(compare(ordered[i], ordered[i + 1]), 0) << ordered[i] << " < " << ordered[i + 1];
        // The swapped call catches a comparison that answers "less" whatever its arguments.
        EXPECT_GT(compare(ordered[i + 1], ordered[i]), 0);
    }
    // Build metadata after the plus sign takes no part in precedence.
    EXPECT_EQ(compare("1.2.3+build.5", "1.2.3"), 0);
}

TEST(SemanticVersion, RefusesOtherForms) {
    // Among these are leading zeros, both in the core and in a numeric pre-release part, and empty
    // identifiers after "-", after "+" or between two dots.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01",
                            "1.2.x", "1..3", "1.2.3-a..b", "1.2.3+"}) {
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    }
}

TEST(Rfc3339, AcceptsOnlyRealDateTimes) {
    for (const char* good : {"2026-01-02T03:04:05Z", "2026-01-02t03:04:05z",
                             "2024-02-29T23:59:60.123+03:00", "2026-12-31 00:00:00-05:30"}) {
        EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
    }
    // 2025 is not a leap year, so its 29 February fails while the 2024 one above passes. A dot
    // needs digits after it, and an offset needs its colon.
    for (const char* bad : {"2026-01-02", "2026-01-02T03:04:05", "2025-02-29T00:00:00Z",
                            "2026-13-01T00:00:00Z", "2026-01-02T24:00:00Z", "2026-01-02T03:04:05.Z",
                            "2026-01-02T03:04:05+0300", "Tue, 15 Dec 2026 07:00:00 GMT"}) {
        EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
    }
}

TEST(ReleaseManifest, PicksThisPlatformsEntry) {
    // The most specific key comes first. The check is an ASSERT because the expected addresses
    // below depend on this order.
    const std::vector<std::string> keys = platform_keys({"linux", "x86_64", "tar"});
    ASSERT_EQ(keys, (std::vector<std::string>{"linux-x86_64-tar", "linux-x86_64"}));
    struct Case {
        const char* json;
        const char* url;  // nullptr when the manifest must be refused
    };
    // The second case lists the general entry first and still expects u2, so the order of the keys
    // decides, not the order in the JSON.
    const Case cases[] = {
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u1","signature":"s"}}})", "u1"},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u1","signature":"s"},
             "linux-x86_64-tar":{"url":"u2","signature":"s"}}})",
         "u2"},
        {R"({"version":"0.2.0","url":"single","signature":"s"})", "single"},
        {R"({"version":"0.2.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
         nullptr},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u"}}})", nullptr},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})", nullptr},
        {R"({"version":"0.2.0","url":"single"})", nullptr},
        {R"({"version":"two","url":"u","signature":"s"})", nullptr},
        {R"({"url":"u","signature":"s"})", nullptr},
        {R"({"version":"0.2.0","pub_date":"yesterday","url":"u","signature":"s"})", nullptr},
        {R"({"version":"0.2.0","notes":5,"url":"u","signature":"s"})", nullptr},
        {R"(["version"])", nullptr},
        {"not json", nullptr},
    };
    for (const auto& c : cases) {
        auto release = parse_release_manifest(c.json, keys);
        EXPECT_EQ(release.has_value(), c.url != nullptr) << c.json;
        if (release && c.url) {
            EXPECT_EQ(release->url, c.url);
        }
    }
}

TEST(ReleaseManifest, CarriesNotesAndDate) {
    auto release = parse_release_manifest(
        R"({"version":"1.0.0","notes":"Yenilikler","pub_date":"2026-12-15T08:00:00Z",
            "url":"u","signature":"s"})",
        {"linux-x86_64"});
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->notes, "Yenilikler");
    EXPECT_EQ(release->pub_date, "2026-12-15T08:00:00Z");
    auto bare = parse_release_manifest(R"({"version":"1.0.0","url":"u","signature":"s"})",
                                       {"linux-x86_64"});
    ASSERT_TRUE(bare);
    // Missing optional fields stay empty and do not cause a refusal, unlike the malformed ones in
    // the table above.
    EXPECT_FALSE(bare->notes);
    EXPECT_FALSE(bare->pub_date);
}

}  // namespace
}  // namespace murmika::updater

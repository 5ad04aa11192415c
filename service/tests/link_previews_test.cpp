/*
 * Checks the steps that turn a link into preview data: judging addresses, fetching the page under
 * limits, and reading its metadata. Fetches run against a local server with scripted answers, and
 * fetch_page returns either a FetchedPage or a FetchFailure naming the reason. The body and final
 * URL of a fetched page go on to read_metadata, which needs that URL to resolve relative links.
 * Several tests tighten the size or time limits so that a cap is reached quickly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "link_previews/address_policy.hpp"
#include "link_previews/html_metadata.hpp"
#include "link_previews/page_fetcher.hpp"
#include "support/test_page_server.hpp"

namespace {

using namespace murmika::link_previews;
namespace asio = boost::asio;
using murmika::test_support::http_answer;
using murmika::test_support::TestServer;

// Admits the local test server and nothing else, so a redirect to any other address is still
// refused.
const AddressPolicy kLoopbackOnly = [](const asio::ip::address& address) {
    return address == asio::ip::make_address("127.0.0.1");
};

// Holds both a title element and an og:title so that a test can tell which wins, a relative image
// path, and unclosed markup the reader has to tolerate.
const char* kPage = R"(<!doctype html><html><head>
  <title>  Plain   title </title>
  <meta property="og:title" content="Open Graph title">
  <meta property="og:description" content="What the page is about">
  <meta property="og:site_name" content="Example">
  <meta property="og:image" content="/images/cover.png">
</head><body><p>Broken <b>markup</body>)";

TEST(LinkPreviewAddressPolicy, RefusesInternalAddresses) {
    // Covers loopback, private, link-local, shared, unspecified and multicast ranges. The last two
    // are IPv4 addresses mapped into IPv6, which must be judged by the IPv4 address inside or they
    // would pass as ordinary IPv6.
    for (const char* address : {"127.0.0.1", "10.1.2.3", "172.16.0.1", "192.168.1.1",
                                "169.254.169.254", "100.64.0.1", "0.0.0.0", "224.0.0.1", "::1",
                                "fe80::1", "fc00::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1"}) {
        EXPECT_FALSE(is_public_address(asio::ip::make_address(address))) << address;
    }
    for (const char* address : {"93.184.216.34", "8.8.8.8", "2606:4700::1111"}) {
        EXPECT_TRUE(is_public_address(asio::ip::make_address(address))) << address;
    }
}

TEST(LinkPreviewFetch, ReadsOpenGraphAndTitleFromAnHtmlPage) {
    TestServer server([](const std::string&) {
        return http_answer("200 OK", "text/html; charset=utf-8", kPage);
    });
    auto result = fetch_page(server.url("/article"), kLoopbackOnly);
    ASSERT_TRUE(std::holds_alternative<FetchedPage>(result));
    const auto& page = std::get<FetchedPage>(result);
    const auto metadata = read_metadata(page.body, page.final_url);
    EXPECT_EQ(metadata.title, "Open Graph title");
    EXPECT_EQ(metadata.description, "What the page is about");
    EXPECT_EQ(metadata.site_name, "Example");
    // The page gives only /images/cover.png; the full address comes from joining it to the page's
    // final URL.
    EXPECT_EQ(metadata.image_url, server.url("/images/cover.png"));
}

TEST(LinkPreviewMetadata, FallsBackToTheTitleElementAndIgnoresScriptUrls) {
    // No og:title or og:description is present, so the title element and the plain description are
    // used. Line breaks and runs of spaces in the title shrink to single spaces, giving "Only a
    // title". The javascript: image is dropped, leaving nullopt.
    const auto metadata = read_metadata(
        "<html><head><title>\n Only\n a title </title><meta property='og:image' "
        "content='javascript:alert(1)'>"
        "<meta name='description' content='plain description'></head></html>",
        "https://example.org/a");
    EXPECT_EQ(metadata.title, "Only a title");
    EXPECT_EQ(metadata.description, "plain description");
    EXPECT_EQ(metadata.image_url, std::nullopt);
}

TEST(LinkPreviewFetch, RefusesTargetsThePolicyRefuses) {
    // The failure must be refused_target and not a connection error, which shows that the policy
    // made the decision. The bracketed IPv6 loopback below has to be caught in the same way.
    EXPECT_EQ(std::get<FetchFailure>(fetch_page("http://127.0.0.1:9/", address_policy(false))),
              FetchFailure::refused_target);
    EXPECT_EQ(
        std::get<FetchFailure>(fetch_page("http://169.254.169.254/latest/", address_policy(false))),
        FetchFailure::refused_target);
    EXPECT_EQ(std::get<FetchFailure>(fetch_page("http://[::1]:9/", address_policy(false))),
              FetchFailure::refused_target);
}

TEST(LinkPreviewFetch, RefusesOtherSchemesAndMalformedUrls) {
    // The gopher link points at loopback yet must fail as invalid_url, so the scheme decides here
    // and not the address.
    for (const char* url :
         {"file:///etc/passwd", "ftp://example.org/", "gopher://127.0.0.1/", "not a url", ""}) {
        EXPECT_EQ(std::get<FetchFailure>(fetch_page(url, address_policy(true))),
                  FetchFailure::invalid_url)
            << url;
    }
}

TEST(LinkPreviewFetch, ChecksEveryRedirectTarget) {
    // Each path scripts one redirect outcome: a refused address, a refused scheme, an endless
    // loop, and a hop that arrives. The first request is allowed in all four, so a failure can
    // only come from checking what follows it.
    TestServer server([](const std::string& path) {
        if (path == "/to-metadata") {
            return http_answer("302 Found", "text/html", "",
                               "Location: http://169.254.169.254/latest/meta-data\r\n");
        }
        if (path == "/to-other-scheme")
            return http_answer("302 Found", "text/html", "", "Location: file:///etc/passwd\r\n");
        if (path == "/loop")
            return http_answer("302 Found", "text/html", "", "Location: /loop\r\n");
        if (path == "/hop")
            return http_answer("301 Moved", "text/html", "", "Location: /final\r\n");
        return http_answer("200 OK", "text/html", "<title>Arrived</title>");
    });
    EXPECT_EQ(std::get<FetchFailure>(fetch_page(server.url("/to-metadata"), kLoopbackOnly)),
              FetchFailure::refused_target);
    EXPECT_EQ(std::get<FetchFailure>(fetch_page(server.url("/to-other-scheme"), kLoopbackOnly)),
              FetchFailure::invalid_url);
    EXPECT_EQ(std::get<FetchFailure>(fetch_page(server.url("/loop"), kLoopbackOnly)),
              FetchFailure::too_many_redirects);
    auto hop = fetch_page(server.url("/hop"), kLoopbackOnly);
    ASSERT_TRUE(std::holds_alternative<FetchedPage>(hop));
    // The final URL is where the redirect ended, not the link asked for; relative images would
    // otherwise resolve against the wrong page.
    EXPECT_EQ(std::get<FetchedPage>(hop).final_url, server.url("/final"));
}

TEST(LinkPreviewFetch, RefusesWhatIsNotHtml) {
    TestServer server([](const std::string&) {
        // The literal is split because a hex escape takes every hex digit after it: written as one
        // string, the E of ELF would become part of the escape.
        return http_answer("200 OK", "application/octet-stream",
                           "\x7f"
                           "ELF");
    });
    EXPECT_EQ(std::get<FetchFailure>(fetch_page(server.url("/file"), kLoopbackOnly)),
              FetchFailure::not_html);
}

TEST(LinkPreviewFetch, StopsReadingAtTheSizeCap) {
    // The title sits at the very start, so it survives a cut at 64 KiB of a body slightly over 4
    // MiB.
    const std::string huge =
        "<html><head><title>Big page</title></head><body>" + std::string(4 * 1024 * 1024, 'x');
    TestServer server(
        [&huge](const std::string&) { return http_answer("200 OK", "text/html", huge); });
    FetchLimits limits;
    limits.max_bytes = 64 * 1024;
    auto result = fetch_page(server.url("/big"), kLoopbackOnly, limits);
    // Reaching the cap counts as success with a shortened body, not as a failure, so a preview can
    // still be made from a very large page.
    ASSERT_TRUE(std::holds_alternative<FetchedPage>(result));
    const auto& page = std::get<FetchedPage>(result);
    EXPECT_LE(page.body.size(), limits.max_bytes);
    EXPECT_EQ(read_metadata(page.body, page.final_url).title, "Big page");
}

TEST(LinkPreviewFetch, GivesUpOnAPageThatNeverAnswers) {
    TestServer server([](const std::string&) { return std::string("HANG"); });
    FetchLimits limits;
    // Replaces the default so that a server which never answers costs the test about 300 ms.
    limits.total_timeout = std::chrono::milliseconds(300);
    EXPECT_EQ(std::get<FetchFailure>(fetch_page(server.url("/slow"), kLoopbackOnly, limits)),
              FetchFailure::timed_out);
}

TEST(LinkPreviewFetch, OneDeadlineCoversEveryRedirect) {
    // Each hop answers within the deadline on its own; together they do not.
    TestServer server([](const std::string& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Starting at /x, each redirect adds one x until the path has six characters: /x, /xx,
        // /xxx and /xxxx redirect, and /xxxxx serves the page. That makes five requests of at
        // least 200 ms, a second in all.
        if (path.size() < 6) {
            return http_answer("302 Found", "text/html", "", "Location: " + path + "x\r\n");
        }
        return http_answer("200 OK", "text/html", "<title>Arrived</title>");
    });
    FetchLimits limits;
    // Longer than one 200 ms hop but shorter than three. If the clock restarted at each redirect,
    // the fetch would arrive and this test would fail.
    limits.total_timeout = std::chrono::milliseconds(500);
    EXPECT_EQ(std::get<FetchFailure>(fetch_page(server.url("/x"), kLoopbackOnly, limits)),
              FetchFailure::timed_out);
}

}  // namespace

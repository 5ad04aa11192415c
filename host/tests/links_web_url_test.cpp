#include <gtest/gtest.h>

#include "links/open_external_url.hpp"
#include "links/web_url.hpp"

namespace murmika::links {
namespace {

struct NormalisationCase {
    const char* input;
    const char* href;
};

TEST(WebUrl, NormalisesAddressesTheWayBrowsersDo) {
    const NormalisationCase cases[] = {
        {"HTTPS://Example.COM", "https://example.com/"},
        {"http://example.com/a b", "http://example.com/a%20b"},
        {"http://example.com:80/x", "http://example.com/x"},
        {"https://example.com:8443", "https://example.com:8443/"},
        {"https://example.com/a/../b/./c", "https://example.com/b/c"},
        {"http://[0:0::1]:8080", "http://[::1]:8080/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"https://ex.com/?q=a b#frag x", "https://ex.com/?q=a%20b#frag%20x"},
        {"https://ex.com/%41%zz", "https://ex.com/%41%zz"},
        {"  https://ex.com/ü  ", "https://ex.com/%C3%BC"},
        {"https://user:pa ss@ex.com/", "https://user:pa%20ss@ex.com/"},
        {"http:\\\\ex.com\\a\\b", "http://ex.com/a/b"},
    };
    for (const auto& c : cases) {
        auto url = parse_web_url(c.input);
        ASSERT_TRUE(url) << c.input << ": " << url.error();
        EXPECT_EQ(url->href, c.href) << c.input;
    }
}

TEST(WebUrl, RefusesWhatIsNotAnAbsoluteAddress) {
    for (const char* input :
         {"", "/relative/path", "example.com/x", "1http://x", "http://", "http://exa mple.com/",
          "http://host:99999/", "http://[::1/", "http://256.1.1.1/", "https://bücher.example/"}) {
        EXPECT_FALSE(parse_web_url(input)) << input;
    }
}

TEST(WebUrl, KeepsOtherSchemesAsTheyAre) {
    auto mail = parse_web_url("MAILTO:someone@example.com");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme, "mailto");
    EXPECT_FALSE(mail->is_web());
}

TEST(ExternalLink, AcceptsOnlyWebAddresses) {
    struct Case {
        const char* input;
        const char* expected;  // normalised target, or the refusal
        bool accepted;
    };
    const Case cases[] = {
        {"HTTPS://Example.COM/Path", "https://example.com/Path", true},
        {"https://example.com/a b", "https://example.com/a%20b", true},
        {"murmika://invite/abc", kOnlyWebLinks, false},
        {"mailto:someone@example.com", kOnlyWebLinks, false},
        {"file:///etc/passwd", kOnlyWebLinks, false},
        {"ftp://example.com/", kOnlyWebLinks, false},
        {"/just/a/path", kInvalidLink, false},
        {"not a url", kInvalidLink, false},
    };
    for (const auto& c : cases) {
        auto target = external_link_target(c.input);
        EXPECT_EQ(target.has_value(), c.accepted) << c.input;
        EXPECT_EQ(target ? *target : target.error(), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace murmika::links

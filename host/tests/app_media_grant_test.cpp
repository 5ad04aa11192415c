/*
 * Checks that capture is granted for one exact pair of scheme and host, murmika-app and localhost;
 * refused rows include ones where just one half matches, and the empty pair.
 */
#include <gtest/gtest.h>

#include "app/media_grant.hpp"

namespace {

struct GrantCase {
    const char* scheme;
    const char* host;
    bool granted;
};

TEST(MediaGrant, OnlyTheAppsOwnDocumentsMayCapture) {
    const GrantCase cases[] = {
        {"murmika-app", "localhost", true}, {"murmika-app", "evil.example", false},
        {"https", "localhost", false},      {"http", "127.0.0.1", false},
        {"murmika", "localhost", false},    {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(murmika::app::may_capture_media(c.scheme, c.host), c.granted)
            << c.scheme << "://" << c.host;
    }
}

}  // namespace

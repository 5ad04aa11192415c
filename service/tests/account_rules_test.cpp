/*
 * Pins the edges of the username, email and password rules with accepted and refused samples, each
 * printed on failure.
 */
#include "accounts/account_rules.hpp"

#include <gtest/gtest.h>

using namespace murmika::accounts;

TEST(AccountRules, Usernames) {
    for (const auto* ok : {"abc", "alice", "a.b", "a_b-c", "user123", "a1.b2_c3"}) {
        EXPECT_TRUE(is_valid_username(ok)) << ok;
    }
    // Two characters are too few and the last long sample, at 33, is too many; separators may not
    // lead, trail or touch each other.
    for (const auto* bad : {"ab", "Alice", ".abc", "abc.", "a..b", "a._b", "a b", "ålice",
                            "abcdefghijklmnopqrstuvwxyz0123456", ""}) {
        EXPECT_FALSE(is_valid_username(bad)) << bad;
    }
}

TEST(AccountRules, Emails) {
    for (const auto* ok : {"a@b.co", "first.last+tag@example.test"}) {
        EXPECT_TRUE(is_valid_email(ok)) << ok;
    }
    // The domain needs a dot and no empty label, so "a@b" and "a@b..co" both fail.
    for (const auto* bad : {"plain", "@example.test", "a@b", "a@@b.co", "a b@c.de", "a@b..co",
                            "a@.b.co", "a@b.co."}) {
        EXPECT_FALSE(is_valid_email(bad)) << bad;
    }
}

TEST(AccountRules, PasswordsCountCharactersNotBytes) {
    EXPECT_FALSE(is_valid_password("1234567"));
    EXPECT_TRUE(is_valid_password("12345678"));
    EXPECT_TRUE(is_valid_password("ğüşıöçĞÜ"));  // 8 characters, 16 bytes
    // Seven characters but 14 bytes: a byte count would accept it.
    EXPECT_FALSE(is_valid_password("ğüşıöçĞ"));
    EXPECT_FALSE(is_valid_password(std::string(2000, 'a')));
}

#include <gtest/gtest.h>

#include "messages/mentions.hpp"

namespace {

using murmika::messages::Mentions;
using murmika::messages::parse_mentions;

struct Case {
    const char* content;
    std::set<std::string> users;
    std::set<std::string> roles;
};

TEST(Mentions, TableOfContents) {
    const Case cases[] = {
        {"", {}, {}},
        {"hello <@u1>", {"u1"}, {}},
        {"<@&r1> and <@u2> and <@u2>", {"u2"}, {"r1"}},
        {"<@> <@&> <@ u1> <@u1", {}, {}},
        {"<@<@u3>>", {"u3"}, {}},
        {"<@u1'); DROP TABLE x;--> <@&r-2_b>", {}, {"r-2_b"}},
        {"email a<@b.c> <@12345678-aaaa-bbbb-cccc-1234567890ab>",
         {"12345678-aaaa-bbbb-cccc-1234567890ab"},
         {}},
    };
    for (const Case& c : cases) {
        const Mentions got = parse_mentions(c.content);
        EXPECT_EQ(got.user_ids, c.users) << c.content;
        EXPECT_EQ(got.role_ids, c.roles) << c.content;
    }
    EXPECT_TRUE(parse_mentions("<@" + std::string(100, 'a') + ">").user_ids.empty());
}

}  // namespace

#include <gtest/gtest.h>

#include "http/client_address.hpp"

using murmika::http::client_address;
using murmika::http::TrustedProxies;

TEST(ClientAddress, OnlyTrustedPeersSpeakForOthers) {
    TrustedProxies trusted;
    ASSERT_TRUE(trusted.add("127.0.0.9"));
    ASSERT_TRUE(trusted.add("::1"));
    ASSERT_FALSE(trusted.add("balancer.example"));
    ASSERT_FALSE(trusted.add(""));

    struct Case {
        const char* peer;
        const char* forwarded_for;
        const char* client;
    };
    const Case cases[] = {
        // The balancer appends the client it saw: the last entry is the one to believe.
        {"127.0.0.9", "203.0.113.7", "203.0.113.7"},
        {"127.0.0.9", "10.0.0.1, 198.51.100.4", "198.51.100.4"},
        {"127.0.0.9", "198.51.100.4 ,  203.0.113.7 ", "203.0.113.7"},
        {"::1", "2001:db8::5", "2001:db8::5"},
        {"127.0.0.9", "::ffff:203.0.113.7", "203.0.113.7"},
        // A trusted peer without a usable entry is itself the client.
        {"127.0.0.9", "", "127.0.0.9"},
        {"127.0.0.9", "unknown", "127.0.0.9"},
        {"127.0.0.9", "203.0.113.7, ", "127.0.0.9"},
        // Anyone else cannot name a client by sending the header.
        {"127.0.0.8", "203.0.113.7", "127.0.0.8"},
        {"198.51.100.4", "127.0.0.9", "198.51.100.4"},
        // One client, one key, however the socket saw it.
        {"::ffff:127.0.0.9", "203.0.113.7", "203.0.113.7"},
        {"::ffff:198.51.100.4", "", "198.51.100.4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(client_address(c.peer, c.forwarded_for, trusted), c.client)
            << c.peer << " / " << c.forwarded_for;
    }
}

TEST(ClientAddress, WithoutTrustedProxiesTheHeaderIsIgnored) {
    const TrustedProxies none;
    EXPECT_EQ(client_address("127.0.0.1", "203.0.113.7", none), "127.0.0.1");
}

/*
 * Checks how an Authenticator turns a request into a user id or a refusal. Tokens are issued and
 * verified with the same AccessTokens object, and the users sit in a test database, so a correctly
 * issued token can still be refused for what the database says about its user.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "auth/access_tokens.hpp"
#include "auth/authenticator.hpp"
#include "http/api_error.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

using namespace murmika;

namespace {

struct Outcome {
    int status = 200;
    std::string code;
    std::string message;
    std::string user_id;
};

// Turns the ApiError that authenticate() throws into a plain value, so accepted and refused
// requests are compared alike. The 200 only marks a normal return.
Outcome ask(const auth::Authenticator& authenticator, const http::Request& request,
            bool allow_query = false) {
    try {
        return {200, "", "", authenticator.authenticate(request, allow_query)};
    } catch (const http::ApiError& error) {
        return {error.status(), error.code(), error.what(), ""};
    }
}

http::Request with_header(const std::string& value) {
    http::Request request;
    request.headers["authorization"] = value;
    return request;
}

}  // namespace

TEST(Authenticator, DecidesWhoAsks) {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    ASSERT_GE(sodium_init(), 0);
    auto db = test_support::test_database();
    users::UserRepository users(*db);
    const auto alice = users.create({"alice", "a@example.test", "", std::nullopt});
    const auto banned = users.create({"mallory", "m@example.test", "", std::nullopt});
    users.set_platform_banned(banned.id, true);
    const auth::AccessTokens tokens(std::string(32, 'k'));
    const auth::Authenticator authenticator(*db, tokens);

    const auto good = tokens.issue(alice.id, alice.username);
    EXPECT_EQ(ask(authenticator, with_header("Bearer " + good)).user_id, alice.id);
    EXPECT_EQ(ask(authenticator, with_header("bearer " + good)).user_id, alice.id);

    // Properly issued, but for an id that has no user. It therefore gets its own code below,
    // unlike a malformed or altered token.
    const auto ghost = tokens.issue("no-such-user", "ghost");
    const auto refused = ask(authenticator, with_header("Bearer " + tokens.issue(banned.id, "m")));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.code, "auth.platform_banned");
    // Clients sign out when a 403 message says the refusal is platform-wide.
    EXPECT_NE(refused.message.find("platform-wide"), std::string::npos);

    // In order: an empty header, a scheme without a token, the wrong scheme, a good token spoiled
    // by one extra character, and a good token without a user.
    const std::vector<std::pair<std::string, std::string>> unauthorised = {
        {"", "auth.authentication_required"},
        {"Bearer", "auth.authentication_required"},
        {"Basic " + good, "auth.authentication_required"},
        {"Bearer " + good + "x", "auth.authentication_required"},
        {"Bearer " + ghost, "auth.session_user_unavailable"},
    };
    for (const auto& [header, code] : unauthorised) {
        const auto outcome = ask(authenticator, with_header(header));
        EXPECT_EQ(outcome.status, 401) << header;
        EXPECT_EQ(outcome.code, code) << header;
    }

    // The query form is for the hub's WebSocket upgrade only.
    http::Request query;
    query.query["access_token"] = good;
    // The same request is refused by default and accepted with allow_query, so the flag alone
    // decides.
    EXPECT_EQ(ask(authenticator, query).status, 401);
    EXPECT_EQ(ask(authenticator, query, true).user_id, alice.id);
}

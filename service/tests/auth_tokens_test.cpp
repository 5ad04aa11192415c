/*
 * Checks the credentials of the service: signed access tokens, password hashes, rotating refresh
 * tokens and one-time handoff codes. The access token tests pass the time into both issuing and
 * verifying, so they reach expiry and clock skew without waiting. The refresh and handoff tests
 * share a fixture with a database and one account, and follow a session by feeding each rotation
 * the token that the last one returned. To see whether a session still stands they look up the
 * token's hash in the table, because a rotation would change the state being checked. The
 * migration test builds its own database, since it has to start from an older schema.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "auth/access_tokens.hpp"
#include "auth/base64url.hpp"
#include "auth/passwords.hpp"
#include "auth/session_tokens.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

using namespace murmika;

namespace {

// Two different keys of 32 bytes each: a token signed with one must not verify under the other.
const std::string key_a(32, 'a');
const std::string key_b(32, 'b');
// A fixed clock in Unix seconds. Expected expiries follow from it by plain addition, for example
// 1,800,000,900 for a lifetime of 900 seconds.
constexpr std::int64_t kNow = 1'800'000'000;

// Swaps the middle segment and keeps the header and the old signature, so "h.p.s" becomes
// "h.NEW.s". The signature was made over the old claims and no longer fits. The token must contain
// two dots.
std::string with_claims(const std::string& token, const nlohmann::json& claims) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    return token.substr(0, first) + "." + auth::base64url_encode(claims.dump()) +
           token.substr(second);
}

}  // namespace

TEST(AccessTokens, RoundTripCarriesUserAndExpiry) {
    ASSERT_GE(sodium_init(), 0);
    const auth::AccessTokens tokens(key_a, std::chrono::seconds(900));
    const auto token = tokens.issue_at("user-1", "alice", kNow);
    const auto claims = tokens.verify(token, kNow + 10);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->user_id, "user-1");
    EXPECT_EQ(claims->username, "alice");
    EXPECT_EQ(claims->expires_at, kNow + 900);

    // The client reads exp from the middle segment without the key.
    const auto middle = token.substr(token.find('.') + 1);
    // middle still ends with the signature, so it is cut at the next dot before decoding. Left in,
    // the dot is outside the base64url alphabet.
    const auto payload = auth::base64url_decode(middle.substr(0, middle.find('.')));
    ASSERT_TRUE(payload);
    EXPECT_EQ(nlohmann::json::parse(*payload)["exp"], kNow + 900);
}

TEST(AccessTokens, RefusesExpiredForgedAndMalformedTokens) {
    ASSERT_GE(sodium_init(), 0);
    const auth::AccessTokens tokens(key_a, std::chrono::seconds(900));
    const auth::AccessTokens other(key_b, std::chrono::seconds(900));
    const auto token = tokens.issue_at("user-1", "alice", kNow);
    const auto unsigned_header = auth::base64url_encode(R"({"alg":"none","typ":"JWT"})");

    // Each candidate breaks one thing. "no signature" keeps the last dot with nothing after it,
    // while "two segments" drops that dot too, so an empty signature and a missing one are both
    // tried.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"expired", token},
        {"other key", other.issue_at("user-1", "alice", kNow)},
        {"claims swapped", with_claims(token, {{"sub", "admin"}, {"exp", kNow + 99999}})},
        {"alg none", unsigned_header + token.substr(token.find('.'))},
        {"no signature", token.substr(0, token.rfind('.') + 1)},
        {"two segments", token.substr(0, token.rfind('.'))},
        {"garbage", "not a token"},
        {"empty", ""},
    };
    for (const auto& [name, candidate] : cases) {
        // The valid token is tried at the exact second it expires, which pins the boundary: at
        // kNow + 900 it is already refused. The others are tried one second after issue, so expiry
        // cannot be what refuses them.
        const auto at = name == "expired" ? kNow + 900 : kNow + 1;
        EXPECT_FALSE(tokens.verify(candidate, at)) << name;
    }
}

TEST(AccessTokens, RefusesTokensIssuedAheadOrLivingLongerThanTheLifetime) {
    ASSERT_GE(sodium_init(), 0);
    const auth::AccessTokens tokens(key_a, std::chrono::seconds(900));
    // Signs with the same key as tokens, so its signature is valid and only the span between issue
    // and expiry can cause the refusal.
    const auth::AccessTokens century(key_a, std::chrono::hours(24 * 365 * 100));
    const struct {
        const char* name;
        std::string token;
        bool accepted;
    } cases[] = {
        {"issued now", tokens.issue_at("user-1", "alice", kNow), true},
        {"issued within the clock skew", tokens.issue_at("user-1", "alice", kNow + 30), true},
        {"issued an hour ahead", tokens.issue_at("user-1", "alice", kNow + 3600), false},
        {"expiring in 100 years", century.issue_at("user-1", "alice", kNow), false},
    };
    for (const auto& c : cases) {
        // All four are verified at kNow. Being 30 seconds ahead is tolerated and 3600 is not,
        // although the latter has the ordinary lifetime of 900 seconds.
        EXPECT_EQ(tokens.verify(c.token, kNow).has_value(), c.accepted) << c.name;
    }
}

TEST(Passwords, HashVerifiesOnlyTheSamePassword) {
    ASSERT_GE(sodium_init(), 0);
    const auto hash = auth::hash_password("correct horse");
    // The prefix is how libsodium's encoded hash names its algorithm. The encoded string also
    // holds the salt and cost settings, which is why verifying needs nothing but this string and
    // the password.
    EXPECT_TRUE(hash.starts_with("$argon2id$"));
    EXPECT_TRUE(auth::verify_password(hash, "correct horse"));
    EXPECT_FALSE(auth::verify_password(hash, "correct horsE"));
    // A stored value that is no hash at all must give a plain false, not an exception.
    EXPECT_FALSE(auth::verify_password("not a hash", "correct horse"));
}

// The account is created straight away, so test_database has to return a database whose tables
// exist. The migration test uses blank_test_database instead and applies the migrations itself.
class SessionTokensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        db = test_support::test_database();
        user_id =
            users::UserRepository(*db).create({"alice", "alice@example.test", "", std::nullopt}).id;
    }
    std::unique_ptr<store::Database> db;
    std::string user_id;
};

TEST_F(SessionTokensTest, RefreshRotationRetiresTheOldToken) {
    auth::SessionTokens sessions(*db);
    const auto first = sessions.issue_refresh_token(user_id);
    const auto rotated = sessions.rotate_refresh_token(first);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->user_id, user_id);
    EXPECT_NE(rotated->refresh_token, first);
    EXPECT_FALSE(sessions.rotate_refresh_token(first)) << "a used token must not work again";
    // The rotated token was valid until the line above: presenting first a second time is what
    // ends it.
    EXPECT_FALSE(sessions.rotate_refresh_token(rotated->refresh_token))
        << "using a replaced token again ends the session it belonged to";

    // Only hashes are stored.
    auto row = db->prepare("SELECT COUNT(*) FROM refresh_tokens WHERE token_hash = ?");
    row.bind(1, rotated->refresh_token);
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.integer(0), 0);
}

TEST_F(SessionTokensTest, HandoffCodeWorksOnce) {
    auth::SessionTokens sessions(*db);
    const auto code = sessions.issue_handoff_code(user_id);
    // The first use returns the user the code was issued for, and the same call afterwards returns
    // nothing. The empty and invented codes must take that same quiet path.
    EXPECT_EQ(sessions.consume_handoff_code(code), user_id);
    EXPECT_FALSE(sessions.consume_handoff_code(code));
    EXPECT_FALSE(sessions.consume_handoff_code(""));
    EXPECT_FALSE(sessions.consume_handoff_code("made-up"));
}

TEST_F(SessionTokensTest, ExpiredHandoffCodeIsRefused) {
    auth::SessionTokens sessions(*db);
    const auto code = sessions.issue_handoff_code(user_id);
    // Moves the expiry into the past instead of waiting for it. The code was never consumed, so
    // age is the only ground for refusing it.
    db->prepare("UPDATE handoff_codes SET expires_at = 1").run();
    EXPECT_FALSE(sessions.consume_handoff_code(code));
}

namespace {

// Refresh token families: sign-out ends one session, and a replaced token presented again ends
// the session it came from (someone else holds a copy), while the account's other sessions go on.

// Whether the token is a session's current one, without spending it as a rotation would.
bool exists(store::Database& db, const std::string& token) {
    auto row = db.prepare("SELECT COUNT(*) FROM refresh_tokens WHERE token_hash = ?");
    row.bind(1, auth::sha256_hex(token));
    // step() has to fetch the result row before its column can be read. COUNT yields one row even
    // when nothing matches, so an unknown token gives 0 and thus false.
    return row.step() && row.integer(0) == 1;
}

TEST_F(SessionTokensTest, ReplacedTokenPresentedAgainEndsOnlyItsSession) {
    auth::SessionTokens sessions(*db);
    const auto laptop = sessions.issue_refresh_token(user_id);
    const auto desk = sessions.issue_refresh_token(user_id);
    const auto second = sessions.rotate_refresh_token(laptop);
    ASSERT_TRUE(second);
    const auto third = sessions.rotate_refresh_token(second->refresh_token);
    ASSERT_TRUE(third);
    // Shows that the newest token is live before the replay; without this, the false result after
    // it would prove nothing.
    EXPECT_TRUE(exists(*db, third->refresh_token));

    // A copy of the first token, used after the owner moved on.
    EXPECT_FALSE(sessions.rotate_refresh_token(laptop));
    EXPECT_FALSE(exists(*db, third->refresh_token)) << "the whole session ends";
    EXPECT_FALSE(sessions.rotate_refresh_token(third->refresh_token));
    EXPECT_TRUE(exists(*db, desk)) << "other sessions of the account go on";
    // Comes last because it spends desk. The lookup above shows the row remains, and this shows
    // that it can still be used.
    EXPECT_TRUE(sessions.rotate_refresh_token(desk));
}

TEST_F(SessionTokensTest, SignOutEndsTheSessionWhicheverOfItsTokensIsNamed) {
    struct Case {
        const char* name;
        int rotations_before;  // how far the session went before signing out
        bool with_current;     // sign out with the current token, else with the first one
    };
    for (const auto& c : {Case{"fresh session, its token", 0, true},
                          Case{"after refreshes, the current token", 2, true},
                          Case{"after refreshes, a replaced token", 2, false}}) {
        SCOPED_TRACE(c.name);
        auth::SessionTokens sessions(*db);
        const auto other = sessions.issue_refresh_token(user_id);
        const auto first = sessions.issue_refresh_token(user_id);
        auto current = first;
        for (int i = 0; i < c.rotations_before; ++i) {
            // Each round presents the newest token, because repeating an older one would end the
            // session before the sign-out is tested. value() throws if a rotation is unexpectedly
            // refused.
            current = sessions.rotate_refresh_token(current).value().refresh_token;
        }
        sessions.revoke_family(c.with_current ? current : first);
        EXPECT_FALSE(exists(*db, current));
        EXPECT_FALSE(sessions.rotate_refresh_token(current));
        // other belongs to the same user, so a sign-out that removed rows by user instead of by
        // session would fail here.
        EXPECT_TRUE(exists(*db, other));
    }
}

TEST_F(SessionTokensTest, UnknownAndMalformedTokensChangeNothing) {
    auth::SessionTokens sessions(*db);
    const auto token = sessions.issue_refresh_token(user_id);
    const auto family = token.substr(0, token.find('.'));
    // Covers an empty string, empty parts on either side of the dot, invented values with and
    // without a dot, and overlong input. Each goes through both revoke_family and a rotation, and
    // none may touch the live token.
    for (const std::string& stranger :
         {std::string(), std::string("."), std::string(".x"), std::string("made-up"),
          std::string("made.up"), std::string(600, 'a'), family + std::string(600, 'b')}) {
        sessions.revoke_family(stranger);
        EXPECT_FALSE(sessions.rotate_refresh_token(stranger)) << stranger.substr(0, 20);
    }
    EXPECT_TRUE(exists(*db, token));
}

TEST(SessionFamilyMigration, TokensIssuedBeforeFamiliesKeepWorkingAndAreGuardedToo) {
    ASSERT_GE(sodium_init(), 0);
    auto db = test_support::blank_test_database();
    auto before = store::registered_migrations();
    // Drops the migrations from 202 on, so that the database stops at the schema before them. The
    // full run further down applies the rest on top of the existing row.
    std::erase_if(before, [](const store::Migration& m) { return m.version >= 202; });
    store::apply_migrations(*db, before);
    const auto user_id =
        users::UserRepository(*db).create({"bob", "bob@example.test", "", std::nullopt}).id;
    // A bare random value, made without SessionTokens, stands for a token handed out under the
    // older schema. Only its hash goes into the table.
    const auto legacy = auth::random_token(32);
    db->prepare(
          "INSERT INTO refresh_tokens(token_hash, user_id, expires_at, created_at)"
          " VALUES (?, ?, 4000000000, '2026-01-01T00:00:00Z')")
        .bind_all(auth::sha256_hex(legacy), user_id)
        .run();
    store::apply_migrations(*db);

    auth::SessionTokens sessions(*db);
    const auto next = sessions.rotate_refresh_token(legacy);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->user_id, user_id);
    // The first rotation moved the old token into a session like any other, so repeating it is
    // refused and takes next down as well.
    EXPECT_FALSE(sessions.rotate_refresh_token(legacy));
    EXPECT_FALSE(sessions.rotate_refresh_token(next->refresh_token))
        << "reusing the old-style token ends its session as well";
}

}  // namespace

// Refresh token families: sign-out ends one session, and a replaced token presented again ends
// the session it came from (someone else holds a copy), while the account's other sessions go on.

#include <gtest/gtest.h>
#include <sodium.h>

#include "auth/base64url.hpp"
#include "auth/session_tokens.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "users/user_repository.hpp"

using namespace murmika;

namespace {

// Every test starts with its own in-memory database, fully migrated, holding one account. The
// sessions under test all belong to that account, so ending one of them must be told apart from
// signing the user out everywhere.
class SessionFamilies : public ::testing::Test {
  protected:
    // sodium_init returns 1 when the library is already initialised, as it is from the second test
    // on, so only a negative result counts as failure. A fatal failure here makes gtest skip the
    // test body, which would otherwise use a null db.
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        db = store::Database::open_in_memory();
        store::apply_migrations(*db);
        user_id =
            users::UserRepository(*db).create({"alice", "alice@example.test", "", std::nullopt}).id;
    }
    bool works(const std::string& token) {
        // Probes without spending the token: a rotation would replace it.
        auto row = db->prepare("SELECT COUNT(*) FROM refresh_tokens WHERE token_hash = ?");
        // The table is keyed by the hash of a token, so the raw value has to be hashed before the
        // lookup. Expiry is not looked at: true means that the row is present.
        row.bind(1, auth::sha256_hex(token));
        return row.step() && row.integer(0) == 1;
    }
    std::unique_ptr<store::Database> db;
    std::string user_id;
};

// The laptop session moves through laptop, second and third, while desk stays a separate session.
// Presenting laptop again must remove third, which was never presented twice itself.
TEST_F(SessionFamilies, ReplacedTokenPresentedAgainEndsOnlyItsSession) {
    auth::SessionTokens sessions(*db);
    const auto laptop = sessions.issue_refresh_token(user_id);
    const auto desk = sessions.issue_refresh_token(user_id);
    const auto second = sessions.rotate_refresh_token(laptop);
    ASSERT_TRUE(second);
    const auto third = sessions.rotate_refresh_token(second->refresh_token);
    ASSERT_TRUE(third);
    EXPECT_TRUE(works(third->refresh_token));

    // A copy of the first token, used after the owner moved on.
    EXPECT_FALSE(sessions.rotate_refresh_token(laptop));
    // Looked up before the rotation below, so the loss can only come from the replay of laptop and
    // not from an attempt to use third.
    EXPECT_FALSE(works(third->refresh_token)) << "the whole session ends";
    EXPECT_FALSE(sessions.rotate_refresh_token(third->refresh_token));
    EXPECT_TRUE(works(desk)) << "other sessions of the account go on";
    EXPECT_TRUE(sessions.rotate_refresh_token(desk));
}

TEST_F(SessionFamilies, SignOutEndsTheSessionWhicheverOfItsTokensIsNamed) {
    struct Case {
        const char* name;
        int rotations_before;  // how far the session went before signing out
        bool with_current;     // sign out with the current token, else with the first one
    };
    // With no rotations current equals first, so the flag makes no difference there. The last two
    // cases both rotate twice and differ only in the token handed to revoke_family.
    for (const auto& c : {Case{"fresh session, its token", 0, true},
                          Case{"after refreshes, the current token", 2, true},
                          Case{"after refreshes, a replaced token", 2, false}}) {
        SCOPED_TRACE(c.name);
        auth::SessionTokens sessions(*db);
        const auto other = sessions.issue_refresh_token(user_id);
        const auto first = sessions.issue_refresh_token(user_id);
        auto current = first;
        for (int i = 0; i < c.rotations_before; ++i) {
            current = sessions.rotate_refresh_token(current).value().refresh_token;
        }
        sessions.revoke_family(c.with_current ? current : first);
        EXPECT_FALSE(works(current));
        EXPECT_FALSE(sessions.rotate_refresh_token(current));
        EXPECT_TRUE(works(other));
    }
}

TEST_F(SessionFamilies, UnknownAndMalformedTokensChangeNothing) {
    auth::SessionTokens sessions(*db);
    const auto token = sessions.issue_refresh_token(user_id);
    // A token starts with its family and a dot. The last stranger below joins this real family to
    // 600 letters without a dot, so a lookup by mere prefix would end the session and fail the
    // final check.
    const auto family = token.substr(0, token.find('.'));
    for (const std::string& stranger :
         {std::string(), std::string("."), std::string(".x"), std::string("made-up"),
          std::string("made.up"), std::string(600, 'a'), family + std::string(600, 'b')}) {
        sessions.revoke_family(stranger);
        EXPECT_FALSE(sessions.rotate_refresh_token(stranger)) << stranger.substr(0, 20);
    }
    EXPECT_TRUE(works(token));
}

// Migrations from version 202 on are held back, so the account and the token are written to the
// older schema. The second apply_migrations then upgrades a database that already holds a session.
TEST(SessionFamilyMigration, TokensIssuedBeforeFamiliesKeepWorkingAndAreGuardedToo) {
    ASSERT_GE(sodium_init(), 0);
    auto db = store::Database::open_in_memory();
    auto before = store::registered_migrations();
    std::erase_if(before, [](const store::Migration& m) { return m.version >= 202; });
    store::apply_migrations(*db, before);
    const auto user_id =
        users::UserRepository(*db).create({"bob", "bob@example.test", "", std::nullopt}).id;
    const auto legacy = auth::random_token(32);
    // The row is inserted by hand with the older columns only, and the large expiry keeps it from
    // being refused as expired.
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
    EXPECT_FALSE(sessions.rotate_refresh_token(legacy));
    EXPECT_FALSE(sessions.rotate_refresh_token(next->refresh_token))
        << "reusing the old-style token ends its session as well";
}

}  // namespace

/*
 * Keeps refresh tokens and handoff codes as hashed rows with an expiry in epoch seconds. Issuing
 * returns the plain text once; redeeming deletes the row and reads its columns in one statement,
 * so a second use finds nothing. Expiry is tested after the delete, which means an expired entry
 * is used up as well.
 */
#include "auth/session_tokens.hpp"

#include "auth/access_tokens.hpp"
#include "auth/base64url.hpp"
#include "store/database.hpp"
#include "store/ids.hpp"

namespace murmika::auth {

std::string SessionTokens::issue_refresh_token(std::string_view user_id) {
    auto token = random_token(32);
    db_.prepare(
           "INSERT INTO refresh_tokens(token_hash, user_id, expires_at, created_at)"
           " VALUES (?, ?, ?, ?)")
        .bind_all(sha256_hex(token), user_id, unix_now() + refresh_lifetime.count(),
                  store::now_timestamp())
        .run();
    return token;
}

std::optional<SessionTokens::Rotation> SessionTokens::rotate_refresh_token(std::string_view token) {
    // Issued tokens are 43 characters long, so the cap only keeps oversized input from being
    // hashed.
    if (token.empty() || token.size() > 512) return std::nullopt;
    // The delete and the insert commit together, so the old token is not spent without its
    // successor being stored.
    store::Transaction tx(db_);
    auto row = db_.prepare(
        "DELETE FROM refresh_tokens WHERE token_hash = ? RETURNING user_id, expires_at");
    row.bind(1, sha256_hex(token));
    if (!row.step()) return std::nullopt;
    const auto user_id = row.text(0);
    const auto expires_at = row.integer(1);
    // Both columns are copied out first; the reset then ends the statement before either commit.
    row.reset();
    if (expires_at <= unix_now()) {
        tx.commit();  // drop the expired row anyway
        return std::nullopt;
    }
    auto fresh = issue_refresh_token(user_id);
    tx.commit();
    return Rotation{user_id, std::move(fresh)};
}

// Only refresh tokens go; access tokens already handed out keep verifying until their exp.
void SessionTokens::revoke_all(std::string_view user_id) {
    db_.prepare("DELETE FROM refresh_tokens WHERE user_id = ?").bind_all(user_id).run();
}

std::string SessionTokens::issue_handoff_code(std::string_view user_id) {
    auto code = random_token(24);
    // Sweeping here keeps codes that were never redeemed from piling up.
    db_.prepare("DELETE FROM handoff_codes WHERE expires_at <= ?").bind_all(unix_now()).run();
    db_.prepare("INSERT INTO handoff_codes(code_hash, user_id, expires_at) VALUES (?, ?, ?)")
        .bind_all(sha256_hex(code), user_id, unix_now() + handoff_lifetime.count())
        .run();
    return code;
}

std::optional<std::string> SessionTokens::consume_handoff_code(std::string_view code) {
    if (code.empty() || code.size() > 512) return std::nullopt;
    auto row =
        db_.prepare("DELETE FROM handoff_codes WHERE code_hash = ? RETURNING user_id, expires_at");
    row.bind(1, sha256_hex(code));
    if (!row.step()) return std::nullopt;
    auto user_id = row.text(0);
    const auto expires_at = row.integer(1);
    row.run();
    // A code issued at 1000 expires at 1120: it is accepted at 1119 and refused at 1120.
    if (expires_at <= unix_now()) return std::nullopt;
    return user_id;
}

}  // namespace murmika::auth

/*
 * Issues, exchanges and ends refresh tokens and handoff codes. A family occupies one row: issuing
 * inserts it, rotation overwrites its token hash while the family hash stays, and revocation
 * deletes by family hash. So a replaced token, whose own hash no longer matches a row, still leads
 * to its family. A handoff code is used up by deleting its row.
 */
#include "auth/session_tokens.hpp"

#include "auth/access_tokens.hpp"
#include "auth/base64url.hpp"
#include "store/database.hpp"
#include "store/ids.hpp"

namespace murmika::auth {
namespace {

// The part of a token that names its family. Tokens issued before families existed have no
// separator: each is a family of its own, named by the whole token (the migration stored their
// family hash that way).
std::string_view family_of(std::string_view token) {
    // Without a '.', find gives npos and substr keeps the whole text. "abc.xyz" gives "abc";
    // ".xyz" gives an empty family, which revoke_family ignores.
    return token.substr(0, token.find('.'));
}

bool acceptable(std::string_view token) {
    return !token.empty() && token.size() <= SessionTokens::kMaxTokenLength;
}

std::string next_token(std::string_view family) {
    // random_token's base64url alphabet has no '.', so the first one in a token is the separator.
    return std::string(family) + "." + random_token(32);
}

}  // namespace

std::string SessionTokens::issue_refresh_token(std::string_view user_id) {
    const auto family = random_token(16);
    auto token = next_token(family);
    db_.prepare(
           "INSERT INTO refresh_tokens(token_hash, user_id, expires_at, created_at, family_hash)"
           " VALUES (?, ?, ?, ?, ?)")
        .bind_all(sha256_hex(token), user_id, unix_now() + kRefreshLifetime.count(),
                  store::now_timestamp(), sha256_hex(family))
        .run();
    return token;
}

std::optional<SessionTokens::Rotation> SessionTokens::rotate_refresh_token(std::string_view token) {
    if (!acceptable(token)) return std::nullopt;
    // The lookup and the change it leads to share one transaction, and each return below commits
    // it.
    store::Transaction tx(db_);
    auto row = db_.prepare("SELECT user_id, expires_at FROM refresh_tokens WHERE token_hash = ?");
    row.bind(1, sha256_hex(token));
    if (!row.step()) {
        row.reset();
        // Not the family's current token: if it was one of its earlier ones, the family is
        // compromised.
        revoke_family(token);
        // Committed although the exchange is refused; the deletion is what this path is for.
        tx.commit();
        return std::nullopt;
    }
    const auto user_id = row.text(0);
    const auto expires_at = row.integer(1);
    row.reset();
    if (expires_at <= unix_now()) {
        revoke_family(token);  // drop the expired row anyway
        tx.commit();
        return std::nullopt;
    }
    // A token without a separator becomes the family part of its successor: "abc" is followed by
    // "abc.NEW", whose family hash is still that of "abc". That is why the update leaves
    // family_hash alone.
    auto fresh = next_token(family_of(token));
    // The expiry moves with each exchange, so a session in regular use has no fixed end; it lapses
    // after 30 days without a refresh.
    db_.prepare("UPDATE refresh_tokens SET token_hash = ?, expires_at = ? WHERE token_hash = ?")
        .bind_all(sha256_hex(fresh), unix_now() + kRefreshLifetime.count(), sha256_hex(token))
        .run();
    tx.commit();
    return Rotation{user_id, std::move(fresh)};
}

void SessionTokens::revoke_family(std::string_view token) {
    if (!acceptable(token)) return;
    const auto family = family_of(token);
    if (family.empty()) return;
    db_.prepare("DELETE FROM refresh_tokens WHERE family_hash = ?")
        .bind_all(sha256_hex(family))
        .run();
}

void SessionTokens::revoke_all(std::string_view user_id) {
    db_.prepare("DELETE FROM refresh_tokens WHERE user_id = ?").bind_all(user_id).run();
}

std::string SessionTokens::issue_handoff_code(std::string_view user_id) {
    auto code = random_token(24);
    // Codes that were never redeemed are cleared here, so they do not pile up.
    db_.prepare("DELETE FROM handoff_codes WHERE expires_at <= ?").bind_all(unix_now()).run();
    db_.prepare("INSERT INTO handoff_codes(code_hash, user_id, expires_at) VALUES (?, ?, ?)")
        .bind_all(sha256_hex(code), user_id, unix_now() + kHandoffLifetime.count())
        .run();
    return code;
}

std::optional<std::string> SessionTokens::consume_handoff_code(std::string_view code) {
    if (code.empty() || code.size() > 512) return std::nullopt;
    // Finding and using up the code is one statement, which leaves no gap between a check and a
    // delete for a second request to redeem it.
    auto row =
        db_.prepare("DELETE FROM handoff_codes WHERE code_hash = ? RETURNING user_id, expires_at");
    row.bind(1, sha256_hex(code));
    if (!row.step()) return std::nullopt;
    auto user_id = row.text(0);
    const auto expires_at = row.integer(1);
    row.run();
    // An expired code has been deleted by now too. One issued at second 1000 expires at 1120, so
    // 1119 is the last second it is accepted.
    if (expires_at <= unix_now()) return std::nullopt;
    return user_id;
}

}  // namespace murmika::auth

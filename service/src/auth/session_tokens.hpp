#pragma once

// Long-lived refresh tokens and single-use handoff codes. Both are random, shown to the client
// once, and stored only as SHA-256 hashes, so a copy of the database signs nobody in. Lookups go
// by hash, which makes the comparison independent of how much of a guess was right.
//
// A sign-in starts a family of refresh tokens: each refresh replaces the family's token with the
// next one. A token reads "FAMILY.SECRET", so one that was already replaced still names its
// family: presenting it again means two parties hold the session (a copied token), and the whole
// family ends, the thief's copy and the owner's alike.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace murmika::store {
class Database;
}

namespace murmika::auth {

class SessionTokens {
  public:
    static constexpr std::chrono::seconds kRefreshLifetime{30 * 24 * 3600};
    static constexpr std::chrono::seconds kHandoffLifetime{120};
    // Longer presented tokens are refused unread.
    static constexpr std::size_t kMaxTokenLength = 512;

    explicit SessionTokens(store::Database& db) : db_(db) {}

    // The first token of a new family.
    std::string issue_refresh_token(std::string_view user_id);
    // Exchanges a refresh token for the next one of its family: the old one stops working at
    // once. nullopt when the token is unknown, replaced already (which ends its family) or
    // expired. Returns the user id and the new token.
    struct Rotation {
        std::string user_id;
        std::string refresh_token;
    };
    std::optional<Rotation> rotate_refresh_token(std::string_view token);
    // Ends the family the token belongs to, whether it is the current token or a replaced one;
    // an unknown token changes nothing.
    void revoke_family(std::string_view token);
    void revoke_all(std::string_view user_id);

    // A code the web site hands to the desktop app; valid once, for a short time.
    std::string issue_handoff_code(std::string_view user_id);
    // The user id, consuming the code; nullopt when unknown, used or expired.
    std::optional<std::string> consume_handoff_code(std::string_view code);

  private:
    store::Database& db_;
};

}  // namespace murmika::auth

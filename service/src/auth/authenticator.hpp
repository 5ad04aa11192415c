#pragma once

// Who asks: turns the bearer token of a request into the signed-in user's id, refusing expired
// or forged tokens (401), users that no longer exist (401) and accounts barred from the whole
// platform (403, with the wording clients recognise to sign out).

#include <string>

#include "http/request.hpp"

namespace murmika::store {
class Database;
}

namespace murmika::auth {

class AccessTokens;

class Authenticator {
  public:
    Authenticator(store::Database& db, const AccessTokens& tokens) : db_(db), tokens_(tokens) {}

    // The user id, or throws http::ApiError. `allow_query_token` accepts `access_token` in the
    // query as browsers must for WebSocket upgrades; only the hub passes true.
    std::string authenticate(const http::Request& request, bool allow_query_token = false) const;

    // The same check for a token already extracted.
    std::string authenticate_token(const std::string& token) const;

  private:
    store::Database& db_;
    const AccessTokens& tokens_;
};

// The text after "Bearer " in the Authorization header, or empty.
std::string bearer_token(const http::Request& request);

// The 403 every route answers for a platform-wide restricted account.
[[noreturn]] void refuse_platform_banned();

}  // namespace murmika::auth

/*
 * Turns a request's bearer token into a user id in two stages. The token's signature and lifetime
 * are checked first, without the database; then the user's row is read on each call, so a ban or a
 * deleted account takes effect while the token is still unexpired. A refusal leaves as a thrown
 * http::ApiError, so a returned id has passed both stages.
 */
#include "auth/authenticator.hpp"

#include <cctype>

#include "auth/access_tokens.hpp"
#include "http/api_error.hpp"
#include "store/database.hpp"

namespace murmika::auth {

std::string bearer_token(const http::Request& request) {
    const auto header = request.header("authorization");
    constexpr std::string_view kScheme = "Bearer ";
    // "Bearer " is 7 characters, so a header of 7 or fewer has no token text after it.
    if (header.size() <= kScheme.size()) return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be,
        // hence the casts.
        if (std::tolower(static_cast<unsigned char>(header[i])) !=
            std::tolower(static_cast<unsigned char>(kScheme[i]))) {
            return {};
        }
    }
    return header.substr(kScheme.size());
}

void refuse_platform_banned() {
    throw http::ApiError::forbidden("auth.platform_banned",
                                    "This account is restricted platform-wide.");
}

std::string Authenticator::authenticate(const http::Request& request,
                                        bool allow_query_token) const {
    auto token = bearer_token(request);
    // A header with another scheme also yields an empty token, so the query is consulted then too.
    if (token.empty() && allow_query_token)
        token = request.query_value("access_token").value_or("");
    return authenticate_token(token);
}

std::string Authenticator::authenticate_token(const std::string& token) const {
    if (token.empty()) {
        throw http::ApiError::unauthorized("auth.authentication_required", "Sign-in is required.");
    }
    const auto claims = tokens_.verify(token);
    if (!claims) {
        throw http::ApiError::unauthorized("auth.authentication_required",
                                           "The access token is invalid or has expired.");
    }
    auto row = db_.prepare("SELECT platform_banned_at IS NOT NULL FROM users WHERE id = ?");
    row.bind(1, claims->user_id);
    if (!row.step()) {
        throw http::ApiError::unauthorized("auth.session_user_unavailable",
                                           "The signed-in account no longer exists.");
    }
    if (row.boolean(0)) refuse_platform_banned();
    return claims->user_id;
}

}  // namespace murmika::auth

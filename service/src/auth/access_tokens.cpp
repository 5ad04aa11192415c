#include "auth/access_tokens.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "auth/base64url.hpp"
#include "auth/hmac.hpp"

namespace murmika::auth {
namespace {

// How far ahead of this machine's clock an issue time may be (clocks of a restarted or moved
// service drift a little).
constexpr std::int64_t kClockSkewSeconds = 60;

}  // namespace

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

AccessTokens::AccessTokens(std::string key, std::chrono::seconds lifetime)
    : key_(std::move(key)), lifetime_(lifetime) {}

std::string AccessTokens::sign(std::string_view signing_input) const {
    return hmac_sha256(key_, signing_input);
}

std::string AccessTokens::issue(std::string_view user_id, std::string_view username) const {
    return issue_at(user_id, username, unix_now());
}

std::string AccessTokens::issue_at(std::string_view user_id, std::string_view username,
                                   std::int64_t now_seconds) const {
    static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    // With the default lifetime of 900 seconds, a token issued at 1000 gets exp 1900. The random
    // jti makes two tokens for one user differ even within the same second.
    const nlohmann::json claims = {{"sub", user_id},
                                   {"name", username},
                                   {"iat", now_seconds},
                                   {"exp", now_seconds + lifetime_.count()},
                                   {"jti", random_token(12)}};
    const auto input = header + "." + base64url_encode(claims.dump());
    return input + "." + base64url_encode(sign(input));
}

std::optional<AccessClaims> AccessTokens::verify(std::string_view token) const {
    return verify(token, unix_now());
}

std::optional<AccessClaims> AccessTokens::verify(std::string_view token,
                                                 std::int64_t now_seconds) const {
    if (token.size() > 4096) return std::nullopt;
    const auto first = token.find('.');
    const auto second = token.find('.', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos ||
        token.find('.', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto signature = base64url_decode(token.substr(second + 1));
    const auto expected = sign(token.substr(0, second));
    if (!signature || signature->size() != expected.size() ||
        sodium_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    // Only after the signature holds do we look inside; the header must still say HS256 so a
    // token minted for another algorithm is never accepted by accident.
    const auto header_text = base64url_decode(token.substr(0, first));
    const auto claims_text = base64url_decode(token.substr(first + 1, second - first - 1));
    if (!header_text || !claims_text) return std::nullopt;
    const auto header = nlohmann::json::parse(*header_text, nullptr, false);
    const auto claims = nlohmann::json::parse(*claims_text, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256" || !claims.is_object()) {
        return std::nullopt;
    }
    const auto sub = claims.find("sub");
    const auto exp = claims.find("exp");
    if (sub == claims.end() || !sub->is_string() || exp == claims.end() ||
        !exp->is_number_integer()) {
        return std::nullopt;
    }
    const auto iat = claims.find("iat");
    if (iat == claims.end() || !iat->is_number_integer()) return std::nullopt;
    AccessClaims out;
    out.user_id = sub->get<std::string>();
    out.expires_at = exp->get<std::int64_t>();
    out.issued_at = iat->get<std::int64_t>();
    if (out.expires_at <= now_seconds) return std::nullopt;
    // Every token this service issues lives `lifetime_` from its issue; one dated ahead of the
    // clock, or living longer, was not made by this service as it runs now.
    if (out.issued_at > now_seconds + kClockSkewSeconds) return std::nullopt;
    if (out.expires_at - out.issued_at > lifetime_.count()) return std::nullopt;
    if (const auto name = claims.find("name"); name != claims.end() && name->is_string()) {
        out.username = name->get<std::string>();
    }
    return out;
}

}  // namespace murmika::auth

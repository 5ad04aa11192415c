/*
 * Issues and checks signed tokens of the form payload.signature, both parts base64url. issue signs
 * the encoded payload, and verify recomputes that signature before it decodes or parses the
 * claims. Whether the user in the token is the one connecting, and whether it was used before, is
 * left to the caller.
 */
#include "hub/negotiate_tokens.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "auth/base64url.hpp"
#include "auth/hmac.hpp"

namespace murmika::hub {
namespace {

constexpr std::size_t kMaxTokenBytes = 1024;

}  // namespace

NegotiateTokens::NegotiateTokens(std::string key) : key_(std::move(key)) {}

std::string NegotiateTokens::sign(std::string_view input) const {
    return auth::hmac_sha256(key_, input);
}

std::string NegotiateTokens::issue(const NegotiatedConnection& connection) const {
    const nlohmann::json claims = {
        {"c", connection.connection_id}, {"u", connection.user_id}, {"e", connection.expires_at}};
    const auto input = auth::base64url_encode(claims.dump());
    return input + "." + auth::base64url_encode(sign(input));
}

std::optional<NegotiatedConnection> NegotiateTokens::verify(std::string_view token,
                                                            std::int64_t now_seconds) const {
    if (token.size() > kMaxTokenBytes) return std::nullopt;
    const auto dot = token.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto signature = auth::base64url_decode(token.substr(dot + 1));
    const auto expected = sign(token.substr(0, dot));
    // The sizes must match first, because sodium_memcmp reads expected.size() bytes from both
    // sides; it compares in constant time, so timing does not show how many bytes agreed.
    if (!signature || signature->size() != expected.size() ||
        sodium_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    const auto text = auth::base64url_decode(token.substr(0, dot));
    if (!text) return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which the is_object check turns away.
    const auto claims = nlohmann::json::parse(*text, nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    const auto c = claims.find("c");
    const auto u = claims.find("u");
    const auto e = claims.find("e");
    if (c == claims.end() || !c->is_string() || u == claims.end() || !u->is_string() ||
        e == claims.end() || !e->is_number_integer()) {
        return std::nullopt;
    }
    NegotiatedConnection out{c->get<std::string>(), u->get<std::string>(), e->get<std::int64_t>()};
    // The expiry second itself is already too late: a token expiring at 100 passes at 99 and fails
    // at 100.
    if (out.expires_at <= now_seconds || out.connection_id.empty()) return std::nullopt;
    return out;
}

}  // namespace murmika::hub

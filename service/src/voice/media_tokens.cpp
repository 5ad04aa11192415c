/*
 * Issues and checks HS256 tokens, and uses them to authenticate webhook posts. Issuing signs the
 * encoded header and claims with the server's secret. Verifying recomputes that signature over the
 * received text before it parses any JSON, and only then looks at algorithm, issuer and times.
 * Webhook checking builds on this and also compares a hash of the body, which ties the token to
 * that one post.
 */
#include "voice/media_tokens.hpp"

#include <sodium.h>

#include "auth/base64url.hpp"
#include "auth/hmac.hpp"

namespace murmika::voice {

namespace {

constexpr std::int64_t kAllowedClockSkewSeconds = 10;

}  // namespace

// The plain flags are written only when true. The optional ones are written whenever set, so an
// explicit false reaches the media server and differs from leaving the field out.
nlohmann::json VideoGrant::to_json() const {
    nlohmann::json out = nlohmann::json::object();
    if (!room.empty()) out["room"] = room;
    if (room_join) out["roomJoin"] = true;
    if (room_admin) out["roomAdmin"] = true;
    if (room_list) out["roomList"] = true;
    if (can_publish) out["canPublish"] = *can_publish;
    if (can_subscribe) out["canSubscribe"] = *can_subscribe;
    if (can_publish_data) out["canPublishData"] = *can_publish_data;
    if (can_publish_sources) out["canPublishSources"] = *can_publish_sources;
    return out;
}

// Times are in seconds: issued at 1000 with a lifetime of 60, a token expires at 1060, and
// verify_media_token() accepts it through 1069 because of the allowed skew.
std::string issue_media_token(const MediaServer& server, const TokenRequest& request,
                              std::int64_t now_seconds) {
    static const std::string header = auth::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    nlohmann::json claims = {{"iss", server.key},
                             {"nbf", now_seconds},
                             {"exp", now_seconds + request.lifetime.count()},
                             {"video", request.grant.to_json()}};
    if (!request.identity.empty()) {
        claims["sub"] = request.identity;
        claims["jti"] = request.identity;
    }
    if (!request.name.empty()) claims["name"] = request.name;
    if (request.body_sha256) claims["sha256"] = *request.body_sha256;
    const auto input = header + "." + auth::base64url_encode(claims.dump());
    return input + "." + auth::base64url_encode(auth::hmac_sha256(server.secret, input));
}

std::optional<nlohmann::json> verify_media_token(const MediaServer& server, std::string_view token,
                                                 std::int64_t now_seconds) {
    // Bounds the work before anything is searched, hashed or decoded.
    if (token.size() > 8192) return std::nullopt;
    const auto first = token.find('.');
    const auto second = token.find('.', first == std::string_view::npos ? 0 : first + 1);
    // Exactly two dots are required, giving header, claims and signature.
    if (first == std::string_view::npos || second == std::string_view::npos ||
        token.find('.', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto signature = auth::base64url_decode(token.substr(second + 1));
    // Covers the text exactly as received. Decoding and re-encoding the JSON could change its
    // bytes and break a valid signature.
    const auto expected = auth::hmac_sha256(server.secret, token.substr(0, second));
    // The sizes must match first, because sodium_memcmp reads the same number of bytes from both
    // sides. It compares in constant time, so timing does not show where they differ.
    if (!signature || signature->size() != expected.size() ||
        sodium_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    const auto header_text = auth::base64url_decode(token.substr(0, first));
    const auto claims_text = auth::base64url_decode(token.substr(first + 1, second - first - 1));
    if (!header_text || !claims_text) return std::nullopt;
    // With exceptions turned off, malformed JSON gives a discarded value, which the is_object()
    // checks below reject.
    const auto header = nlohmann::json::parse(*header_text, nullptr, false);
    auto claims = nlohmann::json::parse(*claims_text, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256" || !claims.is_object()) {
        return std::nullopt;
    }
    const auto iss = claims.find("iss");
    if (iss == claims.end() || !iss->is_string() || *iss != server.key) return std::nullopt;
    const auto exp = claims.find("exp");
    // An expiry is mandatory and must be an integer; a token without one is refused.
    if (exp == claims.end() || !exp->is_number_integer() ||
        exp->get<std::int64_t>() + kAllowedClockSkewSeconds <= now_seconds) {
        return std::nullopt;
    }
    // A start time may be absent, but one that is present must be valid: at 1000, a token starting
    // at 1010 passes and one starting at 1011 does not.
    if (const auto nbf = claims.find("nbf"); nbf != claims.end()) {
        if (!nbf->is_number_integer() ||
            nbf->get<std::int64_t>() > now_seconds + kAllowedClockSkewSeconds) {
            return std::nullopt;
        }
    }
    return claims;
}

std::string body_sha256_base64(std::string_view body) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    const auto variant = sodium_base64_VARIANT_ORIGINAL;
    // The computed length includes the terminating NUL: 32 digest bytes need 44 characters plus
    // one. The resize below drops that extra byte, which would otherwise make every comparison of
    // hashes fail.
    std::string out(sodium_base64_encoded_len(sizeof digest, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), digest, sizeof digest, variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<nlohmann::json> verify_webhook(const MediaServer& server,
                                             std::string_view authorization, std::string_view body,
                                             std::int64_t now_seconds) {
    // The media server sends the bare token; accept a Bearer prefix too.
    if (authorization.rfind("Bearer ", 0) == 0) authorization.remove_prefix(7);
    const auto claims = verify_media_token(server, authorization, now_seconds);
    if (!claims) return std::nullopt;
    const auto sha = claims->find("sha256");
    if (sha == claims->end() || !sha->is_string()) return std::nullopt;
    // Hashes the raw body as it arrived, so callers must pass it unparsed and unchanged.
    const auto actual = body_sha256_base64(body);
    const auto& claimed = sha->get_ref<const std::string&>();
    if (claimed.size() != actual.size() ||
        sodium_memcmp(claimed.data(), actual.data(), actual.size()) != 0) {
        return std::nullopt;
    }
    // Parsed only after the hash matches, and anything other than a JSON object is refused.
    auto event = nlohmann::json::parse(body, nullptr, false);
    if (!event.is_object()) return std::nullopt;
    return event;
}

}  // namespace murmika::voice

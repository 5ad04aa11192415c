#pragma once

// Tokens in the media server's format: HS256 JWTs whose issuer is the API key. The service mints
// them for clients (room admission) and for its own room-API calls, and checks the ones the
// media server puts on its webhook posts.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "voice/media_server.hpp"

namespace murmika::voice {

// What the holder may do; only the fields set are written into the token.
struct VideoGrant {
    std::string room;
    bool room_join = false;
    bool room_admin = false;
    bool room_list = false;
    std::optional<bool> can_publish, can_subscribe, can_publish_data;
    // Which track sources publishing covers ("microphone", "screen_share", ...); unset: all.
    std::optional<std::vector<std::string>> can_publish_sources;

    nlohmann::json to_json() const;
};

struct TokenRequest {
    std::string identity;  // `sub`; empty for service tokens
    std::string name;      // shown to other participants; empty to leave out
    VideoGrant grant;
    std::chrono::seconds lifetime{0};
    std::optional<std::string> body_sha256;  // base64 SHA-256 of a body the token vouches for
};

std::string issue_media_token(const MediaServer& server, const TokenRequest& request,
                              std::int64_t now_seconds);

// The claims of a token signed with the server's secret, issued by its key, inside its
// validity window at `now_seconds` (a few seconds of clock skew tolerated).
std::optional<nlohmann::json> verify_media_token(const MediaServer& server, std::string_view token,
                                                 std::int64_t now_seconds);

// Base64 (standard alphabet, padded) SHA-256 of a body, as webhook tokens carry it.
std::string body_sha256_base64(std::string_view body);

// A webhook post from the media server: the Authorization header must hold a token of ours whose
// `sha256` claim matches the body. Returns the parsed event, or nullopt for anything forged,
// stale, tampered with or malformed.
std::optional<nlohmann::json> verify_webhook(const MediaServer& server,
                                             std::string_view authorization, std::string_view body,
                                             std::int64_t now_seconds);

}  // namespace murmika::voice

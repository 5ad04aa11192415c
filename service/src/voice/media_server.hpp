#pragma once

// Where the voice media server (LiveKit) runs and the key pair the service signs its tokens
// with. Absent when the service was started without the --livekit-* flags: voice routes then
// refuse with a clear error and nothing else changes.

#include <optional>
#include <string>

namespace murmika::voice {

struct MediaServer {
    std::string url;     // what clients connect to, e.g. ws://127.0.0.1:7880
    std::string key;     // API key: the `iss` of every token
    std::string secret;  // HMAC secret shared with the media server

    // The same server addressed over HTTP, for its room API: ws -> http, wss -> https.
    std::string http_origin() const;
};

// Reads the three flags' values; nullopt with a reason when one is missing or malformed.
struct MediaServerFlags {
    std::optional<std::string> url, key, secret;
};
struct MediaServerChoice {
    std::optional<MediaServer> server;
    std::string problem;  // empty when the flags are consistent (all three or none)
};
MediaServerChoice media_server_from_flags(const MediaServerFlags& flags);

}  // namespace murmika::voice

/*
 * Turns the media server flags into a configuration or a reason for refusing them, and derives the
 * server's HTTP address from its URL.
 */
#include "voice/media_server.hpp"

namespace murmika::voice {

std::string MediaServer::http_origin() const {
    std::string origin = url;
    if (origin.rfind("ws://", 0) == 0) origin = "http://" + origin.substr(5);
    if (origin.rfind("wss://", 0) == 0) origin = "https://" + origin.substr(6);
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin;
}

MediaServerChoice media_server_from_flags(const MediaServerFlags& flags) {
    // Separates voice being switched off (0, neither server nor problem) from an incomplete set (1
    // or 2). A flag given as an empty string still counts, so emptiness is checked separately
    // below.
    const int given = (flags.url ? 1 : 0) + (flags.key ? 1 : 0) + (flags.secret ? 1 : 0);
    if (given == 0) return {};
    if (given != 3) {
        return {std::nullopt, "--livekit-url, --livekit-key and --livekit-secret go together"};
    }
    const auto& url = *flags.url;
    const bool known_scheme = url.rfind("ws://", 0) == 0 || url.rfind("wss://", 0) == 0 ||
                              url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!known_scheme)
        return {std::nullopt, "--livekit-url must start with ws://, wss://, http:// or https://"};
    if (flags.key->empty()) return {std::nullopt, "--livekit-key must not be empty"};
    // The media server itself refuses shorter secrets.
    if (flags.secret->size() < 32) {
        return {std::nullopt, "--livekit-secret must be at least 32 characters"};
    }
    return {MediaServer{url, *flags.key, *flags.secret}, ""};
}

}  // namespace murmika::voice

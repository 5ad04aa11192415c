/*
 * Converts a progress payload to a JSON object, writing an explicit null for each empty optional
 * so that a listener sees the same five keys whatever the kind.
 */
#include "updater/update_progress.hpp"

namespace murmika::updater {
namespace {

template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json to_json(const AppUpdateProgressPayload& payload) {
    nlohmann::json out = nlohmann::json::object();
    out["kind"] = payload.kind;
    out["version"] = or_null(payload.version);
    out["contentLength"] = or_null(payload.content_length);
    out["chunkLength"] = or_null(payload.chunk_length);
    out["downloadedBytes"] = or_null(payload.downloaded_bytes);
    return out;
}

}  // namespace murmika::updater

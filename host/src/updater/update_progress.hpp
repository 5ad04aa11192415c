#pragma once
// "murmika://updater-progress" payloads: every key always present, null where a kind has no value.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace murmika::updater {

inline constexpr const char* kUpdaterProgressEvent = "murmika://updater-progress";

struct AppUpdateProgressPayload {
    std::string kind;  // "started", "progress", "finished", "error"
    std::optional<std::string> version;
    std::optional<std::uint64_t> content_length;
    std::optional<std::uint64_t> chunk_length;
    std::optional<std::uint64_t> downloaded_bytes;
};

nlohmann::json to_json(const AppUpdateProgressPayload& payload);

}  // namespace murmika::updater

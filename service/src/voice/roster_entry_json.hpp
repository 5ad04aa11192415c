#pragma once

// A roster entry as the nodes of a cluster share it in Redis. Times cross nodes as wall-clock
// milliseconds (each node's steady clock starts elsewhere) and come back as this node's steady
// time.

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "voice/voice_rosters.hpp"

namespace murmika::voice {

nlohmann::json roster_entry_to_json(const RosterEntry& entry);
// nullopt when the record is not a roster entry (written by something else, or damaged).
std::optional<RosterEntry> roster_entry_from_json(const nlohmann::json& record);

// The wall-clock milliseconds of a steady time on this node, and back.
std::int64_t wall_milliseconds(std::chrono::steady_clock::time_point at);
std::chrono::steady_clock::time_point steady_time(std::int64_t wall_milliseconds);

}  // namespace murmika::voice

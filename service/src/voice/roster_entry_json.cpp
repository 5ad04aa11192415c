/*
 * Converts roster entries to JSON records and back, and steady-clock times to wall-clock
 * milliseconds and back. Writing goes through wall_milliseconds for the admission time and reading
 * through steady_time, so an entry's age survives the trip between nodes as far as their wall
 * clocks agree. Reading treats the record as foreign data: each field is type-checked before use,
 * and a record lacking what identifies an entry is turned down whole.
 */
#include "voice/roster_entry_json.hpp"

namespace murmika::voice {

using nlohmann::json;

std::int64_t wall_milliseconds(std::chrono::steady_clock::time_point at) {
    // The two clocks share no epoch, so the time is carried over as a distance from now. An
    // admission 5 seconds ago gives an offset of -5 s, and the result is the current wall time
    // less 5000 ms.
    const auto offset = at - std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               (std::chrono::system_clock::now() + offset).time_since_epoch())
        .count();
}

std::chrono::steady_clock::time_point steady_time(std::int64_t wall_milliseconds) {
    const auto wall = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(wall_milliseconds)));
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               wall - std::chrono::system_clock::now());
}

json roster_entry_to_json(const RosterEntry& entry) {
    return {{"user_id", entry.user_id},
            {"display_name", entry.display_name},
            {"avatar_url", entry.avatar_url ? json(*entry.avatar_url) : json()},
            {"scope", entry.scope == RoomScope::channel ? "channel" : "conversation"},
            {"room_id", entry.room_id},
            {"server_id", entry.server_id},
            {"session_id", entry.session_id},
            {"can_publish", entry.can_publish},
            {"can_share_screen", entry.can_share_screen},
            {"admitted_at_ms", wall_milliseconds(entry.admitted_at)},
            {"order", entry.order}};
}

std::optional<RosterEntry> roster_entry_from_json(const json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    // A missing or mistyped flag reads as false, so a damaged record withholds a right instead of
    // granting it.
    const auto flag = [&](const char* key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_boolean() && it->get<bool>();
    };
    const auto number = [&](const char* key) -> std::optional<std::int64_t> {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_number()) return std::nullopt;
        // Redis' scripts write every number as a double.
        return static_cast<std::int64_t>(it->get<double>());
    };
    const auto user_id = text("user_id");
    const auto room_id = text("room_id");
    const auto scope = text("scope");
    const auto admitted = number("admitted_at_ms");
    const auto order = number("order");
    // The sign of the order is checked here because it is cast to an unsigned type below, where -1
    // would become a huge value. Names, avatar, server and session may be absent; an absent
    // session reads as empty, meaning admitted only.
    if (!user_id || user_id->empty() || !room_id || room_id->empty() || !admitted || !order ||
        (scope != "channel" && scope != "conversation") || *order < 0) {
        return std::nullopt;
    }
    RosterEntry entry;
    entry.user_id = *user_id;
    entry.display_name = text("display_name").value_or("");
    entry.avatar_url = text("avatar_url");
    entry.scope = scope == "channel" ? RoomScope::channel : RoomScope::conversation;
    entry.room_id = *room_id;
    entry.server_id = text("server_id").value_or("");
    entry.session_id = text("session_id").value_or("");
    entry.can_publish = flag("can_publish");
    entry.can_share_screen = flag("can_share_screen");
    entry.admitted_at = steady_time(*admitted);
    entry.order = static_cast<std::uint64_t>(*order);
    return entry;
}

}  // namespace murmika::voice

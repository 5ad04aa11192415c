#pragma once

// The decisions behind every moderation route, free of storage so they can be tested as tables:
// who may act on whom, and how long a timeout may last.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "permissions/permission.hpp"
#include "servers/server_access.hpp"

namespace murmika::members {

// The member (or former member) a moderation action is aimed at.
struct ModerationTarget {
    std::string user_id;
    bool is_owner = false;
    std::int64_t rank = 0;
};

// Owners act on anyone but themselves; everybody else needs the permission and a target that
// is not themselves, not the owner and ranked strictly below them. Administrator does not lift
// the hierarchy. Moving oneself between voice channels needs MoveMembers alone.
bool may_moderate(const servers::MemberAccess& actor, const ModerationTarget& target,
                  permissions::Permission permission);

// Longest timeout a moderator may set.
constexpr std::int64_t kMaxTimeoutMinutes = 28 * 24 * 60;

// The end of a timeout from exactly one of a duration in whole minutes (1 .. kMaxTimeoutMinutes)
// or an end time (ISO-8601, in the future, no further than the longest duration). nullopt
// when the request is not a valid timeout.
std::optional<std::chrono::system_clock::time_point> timeout_end(
    std::optional<std::int64_t> duration_minutes, const std::optional<std::string>& until_utc,
    std::chrono::system_clock::time_point now);

// Parses "YYYY-MM-DDTHH:MM[:SS[.fff]]" followed by "Z" or "+HH:MM"/"-HH:MM".
std::optional<std::chrono::system_clock::time_point> parse_iso_time(std::string_view text);

}  // namespace murmika::members

#pragma once

// How two users stand to each other: a friendship row (pending, accepted or rejected) and blocks
// in either direction. Every friends and conversation rule asks here.

#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::friends {

struct Friendship {
    std::string id;
    std::string requester_id;
    std::string addressee_id;
    std::string status;  // "pending", "accepted", "rejected"
    std::string created_at;
    std::optional<std::string> accepted_at;

    std::string other_than(const std::string& user_id) const {
        return user_id == requester_id ? addressee_id : requester_id;
    }
};

std::optional<Friendship> find_friendship(store::Database& db, const std::string& id);
std::optional<Friendship> friendship_between(store::Database& db, const std::string& a,
                                             const std::string& b);
bool are_friends(store::Database& db, const std::string& a, const std::string& b);
bool has_blocked(store::Database& db, const std::string& blocker, const std::string& blocked);
bool either_blocked(store::Database& db, const std::string& a, const std::string& b);

// The state `viewer` sees towards `target`: "blocked" (the viewer blocked them), "friends",
// "incoming", "outgoing", "rejected" (the viewer's request was turned down) or "none".
std::string relationship_state(store::Database& db, const std::string& viewer,
                               const std::string& target);

std::vector<std::string> friend_ids(store::Database& db, const std::string& user_id);

// The pair's fixed order, used for unique keys.
std::pair<std::string, std::string> ordered_pair(const std::string& a, const std::string& b);

}  // namespace murmika::friends

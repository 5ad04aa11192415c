/*
 * Keeps one entry per user between take() calls, in a map for the statuses and a vector for the
 * order.
 */
#include "users/presence_batch.hpp"

namespace murmika::users {

bool PresenceBatch::note(const std::string& user_id, const std::string& before,
                         const std::string& now) {
    const bool opened = order_.empty();
    const auto [entry, added] = pending_.try_emplace(user_id, Pending{before, now});
    if (added) {
        order_.push_back(user_id);
    } else {
        // `before` stays as first noted: online to idle, then back to online, ends as
        // online/online, which take() drops.
        entry->second.now = now;
    }
    return opened;
}

std::vector<PresenceBatch::Change> PresenceBatch::take() {
    std::vector<Change> changes;
    for (const auto& user_id : order_) {
        const auto& entry = pending_.at(user_id);
        if (entry.now != entry.before) changes.push_back({user_id, entry.now});
    }
    pending_.clear();
    order_.clear();
    return changes;
}

}  // namespace murmika::users

#pragma once

// Who may see a channel, computed for the whole server at once: one query for the members,
// one for their roles, then the permission rules in memory. A post, its mentions and its
// replies share one result, and results are kept until something that decides visibility
// changes: roles, role assignments, overrides, memberships, a channel's category or the owner.
// Those tables bump a per-server counter in SQL triggers, so no route can forget to invalidate
// and a change made by any writer is seen on the next read.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "permissions/permission.hpp"
#include "servers/server_access.hpp"
#include "store/database.hpp"

namespace murmika::servers {

// A member of the channel's server who holds ViewChannel there.
struct Viewer {
    std::string user_id;
    permissions::PermissionSet permissions;
    bool mentions_enabled = true;
};

struct ChannelViewers {
    std::vector<Viewer> viewers;
    std::int64_t member_count = 0;
    // Every member sees the channel: the server's group is the audience.
    bool everyone() const { return static_cast<std::int64_t>(viewers.size()) == member_count; }
};

// Computes the viewers afresh.
ChannelViewers load_channel_viewers(store::Database& db, const ChannelRow& channel);

// The change counter of a server's visibility rules (0 before any change).
std::int64_t access_epoch(store::Database& db, const std::string& server_id);

// Viewers per channel, valid while the server's counter stays the same. One instance per
// database connection, used from that connection's thread only.
class ChannelViewerCache {
  public:
    std::shared_ptr<const ChannelViewers> of(store::Database& db, const ChannelRow& channel);

  private:
    struct Entry {
        std::string server_id;
        std::optional<std::string> category_id;
        std::int64_t epoch = 0;
        std::shared_ptr<const ChannelViewers> viewers;
    };
    // Enough for every channel a busy service posts in; past it the cache starts over.
    static constexpr std::size_t kMaxEntries = 4096;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace murmika::servers

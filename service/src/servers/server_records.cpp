#include "servers/server_records.hpp"

namespace murmika::servers {

std::int64_t member_count(store::Database& db, const std::string& server_id) {
    auto s = db.prepare("SELECT COUNT(*) FROM server_members WHERE server_id = ?");
    s.bind_all(server_id);
    s.step();
    return s.integer(0);
}

nlohmann::json server_record(store::Database& db, const MemberAccess& access) {
    const ServerRow& s = access.server;
    return {{"id", s.id},
            {"name", s.name},
            {"ownerId", s.owner_id},
            {"iconUrl", optional_json(s.icon_url)},
            {"backgroundUrl", optional_json(s.background_url)},
            {"memberCount", member_count(db, s.id)},
            {"createdAt", s.created_at},
            {"currentUserPermissions", access.server_permissions.names()}};
}

nlohmann::json channel_record(const ChannelRow& c, const permissions::PermissionSet& perms) {
    const auto names = perms.names();
    return {{"id", c.id},
            {"serverId", c.server_id},
            {"name", c.name},
            {"type", c.type},
            {"topic", optional_json(c.topic)},
            {"categoryId", optional_json(c.category_id)},
            {"position", c.position},
            {"effectivePermissions", names},
            {"currentUserPermissions", names}};
}

}  // namespace murmika::servers

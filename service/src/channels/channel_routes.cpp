/*
 * Registers the HTTP routes for a server's channels, categories, their order and their permission
 * overrides. Each handler first requires membership of the server in the path, then checks a
 * permission where one is needed, either server-wide or inside the one channel. Handlers that
 * change something write first and then send ChannelLayoutChanged to the server. The handlers keep
 * a reference to the context, so it must outlive the router.
 */
#include "channels/channel_routes.hpp"

#include "channels/channel_layout.hpp"
#include "channels/override_records.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "servers/hub_bridge.hpp"
#include "servers/name_rules.hpp"
#include "servers/server_creation.hpp"
#include "servers/server_records.hpp"
#include "store/transaction_retry.hpp"

namespace murmika::channels {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;
using servers::MemberAccess;

namespace {

struct CategoryRow {
    std::string id;
    std::string server_id;
    std::string name;
    std::int64_t position;
};

// Matches on both ids, so a category of another server counts as not found. require_category()
// builds on this to turn a wrong id into a 404.
std::optional<CategoryRow> find_category(store::Database& db, const std::string& server_id,
                                         const std::string& category_id) {
    auto s = db.prepare(
        "SELECT id, server_id, name, position FROM server_categories WHERE id = ? AND server_id = "
        "?");
    s.bind_all(category_id, server_id);
    if (!s.step()) return std::nullopt;
    return CategoryRow{s.text(0), s.text(1), s.text(2), s.integer(3)};
}

CategoryRow require_category(store::Database& db, const std::string& server_id,
                             const std::string& category_id) {
    auto row = find_category(db, server_id, category_id);
    if (!row) throw ApiError::not_found("channels.category_not_found", "Category not found.");
    return std::move(*row);
}

nlohmann::json category_record(const CategoryRow& c) {
    return {{"id", c.id}, {"serverId", c.server_id}, {"name", c.name}, {"position", c.position}};
}

// Channels and categories share this, so both follow the same name rule and give the same error
// code.
std::string required_name(const nlohmann::json& body) {
    auto name = servers::valid_name(http::required_string(body, "name"));
    if (!name) {
        throw ApiError::bad_request("channels.name_invalid", "The name is not valid.",
                                    {{"field", "name"}});
    }
    return *name;
}

// Topic: trimmed; empty means none.
std::optional<std::string> topic_from(const nlohmann::json& body) {
    const auto raw = http::optional_string(body, "topic");
    if (!raw) return std::nullopt;
    auto topic = http::trim(*raw);
    if (topic.empty()) return std::nullopt;
    // The limit applies to the trimmed text and is measured with utf8_length(), not in bytes, so
    // accented letters do not use it up faster.
    if (http::utf8_length(topic) > servers::kMaxTopicLength) {
        throw ApiError::bad_request("channels.topic_invalid", "The topic is too long.",
                                    {{"field", "topic"}});
    }
    return topic;
}

// Channel-level check for edits to one channel: the permission there, after overrides.
void require_in_channel(store::Database& db, const MemberAccess& access,
                        const servers::ChannelRow& channel, Permission p) {
    // Throws unless the member holds the permission in this very channel. Server-wide rights alone
    // would miss an override that grants or removes it here.
    if (!servers::channel_permissions(db, access, channel).has(p)) {
        throw ApiError::forbidden("messages.operation_forbidden",
                                  "You do not have permission to do this.");
    }
}

void layout_changed(CommunityContext& c, const std::string& server_id) {
    // The event names only the server, so a client has to fetch the lists again to see what
    // changed. It must be sent after the write is committed, or a client that reloads at once
    // could read the old state.
    c.events.to_server(server_id, "ChannelLayoutChanged", {{"serverId", server_id}});
}

}  // namespace

void register_channel_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/servers/{serverId}/channels", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        // `category_id IS NOT NULL` is 0 for top-level channels and 1 for the rest, so a top-level
        // channel at position 5 still comes before a categorised one at position 0. The id settles
        // equal positions, which keeps the order the same from one request to the next.
        auto s = c.db.prepare(
            "SELECT id FROM channels WHERE server_id = ? ORDER BY category_id IS NOT NULL, "
            "position, id");
        s.bind_all(access.server.id);
        // The ids are read to the end first, so this query is finished before the loop below runs
        // others on the same database.
        std::vector<std::string> ids;
        while (s.step()) ids.push_back(s.text(0));
        nlohmann::json list = nlohmann::json::array();
        for (const auto& id : ids) {
            const auto channel = servers::find_channel(c.db, id);
            const auto perms = servers::channel_permissions(c.db, access, *channel);
            // A channel the member may not view is left out without an error, and the others carry
            // the permissions the member has in them.
            if (perms.has(Permission::ViewChannel))
                list.push_back(servers::channel_record(*channel, perms));
        }
        return Response::json(list);
    });

    router.get("/api/servers/{serverId}/channels/categories", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        auto s = c.db.prepare(
            "SELECT id, server_id, name, position FROM server_categories WHERE server_id = ? "
            "ORDER BY position, id");
        s.bind_all(access.server.id);
        nlohmann::json list = nlohmann::json::array();
        while (s.step())
            list.push_back(category_record({s.text(0), s.text(1), s.text(2), s.integer(3)}));
        return Response::json(list);
    });

    router.post("/api/servers/{serverId}/channels", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::CreateChannels);
        const auto body = http::json_object_body(r);
        const auto name = required_name(body);
        const auto topic = topic_from(body);
        const auto type = http::optional_string(body, "type").value_or("text");
        if (type != "text" && type != "voice") {
            throw ApiError::bad_request("voice.channel_type_invalid", "Unknown channel type.",
                                        {{"field", "type"}});
        }
        const auto category_id = http::optional_string(body, "categoryId");
        // Called for its exception alone: a category that is not in this server ends the request
        // with 404 before anything is written.
        if (category_id) require_category(c.db, access.server.id, *category_id);
        // One transaction, so the layout's scope is held until the new position is committed.
        const auto id = store::run_in_transaction(c.db, [&] {
            return servers::add_channel(c.db, access.server.id, category_id, name, type, topic);
        });
        // add_channel() gives back just the id, so the row is read again to report the position it
        // was given.
        const auto channel = servers::find_channel(c.db, id);
        layout_changed(c, access.server.id);
        return Response::json(
            servers::channel_record(*channel, servers::channel_permissions(c.db, access, *channel)),
            201);
    });

    router.patch("/api/servers/{serverId}/channels/{channelId}", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        auto channel = servers::require_channel_in(c.db, access.server.id, r.param("channelId"));
        // The channel is looked up in this server first, because the permission is judged inside
        // it: a member may edit one channel and not the next.
        require_in_channel(c.db, access, channel, Permission::EditChannels);
        const auto body = http::json_object_body(r);
        // Both fields are replaced. The name is required, and a body without a topic clears the
        // stored one, so a client that only renames a channel has to send the topic along.
        channel.name = required_name(body);
        channel.topic = topic_from(body);
        c.db.prepare("UPDATE channels SET name = ?, topic = ? WHERE id = ?")
            .bind_all(channel.name, channel.topic, channel.id)
            .run();
        layout_changed(c, access.server.id);
        return Response::json(
            servers::channel_record(channel, servers::channel_permissions(c.db, access, channel)));
    });

    router.del("/api/servers/{serverId}/channels/{channelId}", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto channel =
            servers::require_channel_in(c.db, access.server.id, r.param("channelId"));
        require_in_channel(c.db, access, channel, Permission::DeleteChannels);
        // An override names its target by scope_kind and scope_id, which may be a channel or a
        // category, so its rows are deleted here explicitly. One transaction covers both deletes,
        // so no overrides are left behind for a channel that is gone.
        store::Transaction tx(c.db);
        c.db.prepare(
                "DELETE FROM permission_overrides WHERE scope_kind = 'channel' AND scope_id = ?")
            .bind_all(channel.id)
            .run();
        c.db.prepare("DELETE FROM channels WHERE id = ?").bind_all(channel.id).run();
        tx.commit();
        layout_changed(c, access.server.id);
        return Response::no_content();
    });

    router.post("/api/servers/{serverId}/channels/categories", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::CreateChannels);
        const auto name = required_name(http::json_object_body(r));
        const auto id = store::run_in_transaction(
            c.db, [&] { return servers::add_category(c.db, access.server.id, name); });
        layout_changed(c, access.server.id);
        return Response::json(category_record(*find_category(c.db, access.server.id, id)), 201);
    });

    router.patch("/api/servers/{serverId}/channels/categories/{categoryId}", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        // Categories have no check of their own here: creating, renaming and deleting them takes
        // the server-wide permission, unlike edits to a single channel.
        servers::require_permission(access, Permission::EditChannels);
        auto category = require_category(c.db, access.server.id, r.param("categoryId"));
        category.name = required_name(http::json_object_body(r));
        c.db.prepare("UPDATE server_categories SET name = ? WHERE id = ?")
            .bind_all(category.name, category.id)
            .run();
        layout_changed(c, access.server.id);
        return Response::json(category_record(category));
    });

    router.del("/api/servers/{serverId}/channels/categories/{categoryId}", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::DeleteChannels);
        const auto category = require_category(c.db, access.server.id, r.param("categoryId"));
        // Its channels stay, uncategorised, after the existing top-level ones.
        store::run_in_transaction(c.db, [&] {
            // Taken before the highest position is read, so that two changes holding this scope
            // cannot both start from the same value and give channels equal positions.
            c.db.lock_scope("layout:" + access.server.id);
            // Shifts the category's channels behind the top-level ones and keeps their order. With
            // top-level positions 0, 1 and 2 the offset is 3, so channels at 0 and 1 move to 3 and
            // 4; with no top-level channels COALESCE makes it 0 and they stay as they are. It has
            // to run before the category is deleted, while category_id still picks out these
            // channels.
            c.db.prepare(
                    "UPDATE channels SET position = position + (SELECT COALESCE(MAX(position) "
                    "+ 1, 0) FROM channels WHERE server_id = ? AND category_id IS NULL) WHERE "
                    "category_id = ?")
                .bind_all(access.server.id, category.id)
                .run();
            c.db.prepare(
                    "DELETE FROM permission_overrides WHERE scope_kind = 'category' AND "
                    "scope_id = ?")
                .bind_all(category.id)
                .run();
            c.db.prepare("DELETE FROM server_categories WHERE id = ?").bind_all(category.id).run();
        });
        layout_changed(c, access.server.id);
        return Response::no_content();
    });

    router.put("/api/servers/{serverId}/channels/layout", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::ManageChannelOrder);
        // The body is read in full before apply_layout() starts, so a malformed one is refused
        // without touching the database. apply_layout() opens its own transaction, so none is
        // needed around it.
        apply_layout(c.db, access.server.id, read_layout(http::json_object_body(r)));
        layout_changed(c, access.server.id);
        return Response::no_content();
    });

    router.get("/api/servers/{serverId}/channels/{channelId}/permissions", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto channel =
            servers::require_channel_in(c.db, access.server.id, r.param("channelId"));
        // Two ways in: EditChannels or ManageRoles across the server, or else EditChannels in this
        // channel. A member who gets EditChannels just from an override here passes by the second.
        if (!access.has(Permission::EditChannels) && !access.has(Permission::ManageRoles)) {
            require_in_channel(c.db, access, channel, Permission::EditChannels);
        }
        return Response::json(override_list(c.db, "channel", channel.id));
    });

    router.put("/api/servers/{serverId}/channels/{channelId}/permissions", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto channel =
            servers::require_channel_in(c.db, access.server.id, r.param("channelId"));
        // The same rule as for reading the overrides, so whoever may change them may also see
        // them.
        if (!access.has(Permission::EditChannels) && !access.has(Permission::ManageRoles)) {
            require_in_channel(c.db, access, channel, Permission::EditChannels);
        }
        // The member's own permissions in this channel are worked out from the old overrides,
        // before the new ones replace them.
        replace_overrides(c.db, access.server.id, "channel", channel.id,
                          servers::channel_permissions(c.db, access, channel),
                          http::json_object_body(r));
        // New overrides can take a channel away from members, so the groups are pruned after the
        // rows are stored and before the event goes out.
        servers::prune_channel_groups(c, access.server.id);
        layout_changed(c, access.server.id);
        return Response::no_content();
    });

    router.get("/api/servers/{serverId}/categories/{categoryId}/permissions", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        // ManageRoles is enough by itself; without it require_permission() throws unless the
        // member has EditChannels. Both are read server-wide, as there is no single channel to
        // judge them in.
        if (!access.has(Permission::ManageRoles))
            servers::require_permission(access, Permission::EditChannels);
        const auto category = require_category(c.db, access.server.id, r.param("categoryId"));
        return Response::json(override_list(c.db, "category", category.id));
    });

    router.put("/api/servers/{serverId}/categories/{categoryId}/permissions", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        if (!access.has(Permission::ManageRoles))
            servers::require_permission(access, Permission::EditChannels);
        const auto category = require_category(c.db, access.server.id, r.param("categoryId"));
        // Works as for a channel, but with the scope "category" and the member's permissions at
        // category level. The scope word must match the one used when a category is deleted, or
        // its overrides would stay behind.
        replace_overrides(c.db, access.server.id, "category", category.id,
                          servers::category_permissions(c.db, access, category.id),
                          http::json_object_body(r));
        servers::prune_channel_groups(c, access.server.id);
        layout_changed(c, access.server.id);
        return Response::no_content();
    });
}

}  // namespace murmika::channels

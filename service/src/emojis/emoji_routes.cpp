/*
 * Serves a server's custom emoji over HTTP and keeps reactions in step when one is removed.
 * Creating an emoji takes two calls: the upload-session route hands out a session for the image,
 * and the later POST claims the stored object by its objectKey and inserts the server_emojis row.
 * Handlers that change something call require_manager first and use the server id it returns for
 * the lookups and writes that follow. The route lambdas hold the CommunityContext by reference, so
 * it has to outlive the router.
 */
#include "emojis/emoji_routes.hpp"

#include <set>
#include <utility>

#include "emojis/emoji_records.hpp"
#include "emojis/emoji_rules.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "messages/channel_audience.hpp"
#include "messages/message_records.hpp"
#include "servers/server_access.hpp"
#include "store/ids.hpp"
#include "uploads/upload_service.hpp"

namespace murmika::emojis {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;

namespace {

uploads::UploadService& uploads_of(CommunityContext& c) {
    // The upload service is an optional pointer in the context; without it, the routes that need
    // storage answer 503 while listing and renaming still work.
    if (!c.uploads) {
        throw ApiError(503, "moderation.emoji_file_invalid", "File storage is not available.");
    }
    return *c.uploads;
}

// Membership is settled before the permission, and the returned access carries the server that
// handlers use from then on.
servers::MemberAccess require_manager(CommunityContext& c, const Request& r) {
    auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
    servers::require_permission(access, Permission::ManageCustomEmoji);
    return access;
}

void require_room_for_one_more(CommunityContext& c, const std::string& server_id) {
    // The comparison is >= because the caller is about to add one: with 99 emojis the request
    // passes and makes 100, with 100 it is refused.
    if (emoji_count(c.db, server_id) >= kMaxEmojisPerServer) {
        throw ApiError::bad_request("moderation.emoji_limit_reached",
                                    "This server has reached its emoji limit.",
                                    {{"limit", kMaxEmojisPerServer}});
    }
}

ApiError name_taken() {
    return ApiError::conflict("moderation.emoji_name_taken",
                              "This server already has an emoji with that name.");
}

ApiError file_invalid() {
    return ApiError::bad_request("moderation.emoji_file_invalid",
                                 "Upload a PNG, GIF or WebP image first.",
                                 {{"field", "objectKey"}});
}

// The uploaded image for a new emoji: uploaded by the caller for an emoji, of an allowed type,
// and not already behind another emoji.
uploads::StoredObject take_image(CommunityContext& c, const Request& r,
                                 const std::string& object_key) {
    uploads::StoredObject object;
    try {
        // Any ApiError raised here becomes the one file_invalid answer, so the client handles a
        // single code; other exception types pass through.
        object = uploads_of(c).take(object_key, r.user_id, kEmojiUploadPurpose);
    } catch (const ApiError&) {
        throw file_invalid();
    }
    // The upload-session route checked only the type the client announced; this checks the type
    // recorded with the stored object.
    if (!is_emoji_image_type(object.content_type)) throw file_invalid();
    // object_key is UNIQUE in the table, so without this lookup a reused image would fail at the
    // insert and be reported as a taken name.
    auto used = c.db.prepare("SELECT 1 FROM server_emojis WHERE object_key = ?");
    used.bind_all(object_key);
    if (used.step()) throw file_invalid();
    return object;
}

// Reactions made with a removed emoji go with it; viewers of the affected messages get their
// new reaction lists.
void drop_reactions(CommunityContext& c, const std::string& emoji_id,
                    std::set<std::pair<std::string, std::string>>& affected) {
    // The affected messages must be collected before the DELETE, because the reaction rows are the
    // only link from the emoji to them. Pairs are stored as (channel, message), the reverse of the
    // column order, so messages of one channel sit together in the set.
    auto s = c.db.prepare(
        "SELECT DISTINCT r.message_id, m.channel_id FROM message_reactions r "
        "JOIN channel_messages m ON m.id = r.message_id "
        "WHERE r.kind = 'custom' AND r.emoji_key = ?");
    s.bind_all(emoji_id);
    while (s.step()) affected.emplace(s.text(1), s.text(0));
    c.db.prepare("DELETE FROM message_reactions WHERE kind = 'custom' AND emoji_key = ?")
        .bind_all(emoji_id)
        .run();
}

void announce_reactions(CommunityContext& c,
                        const std::set<std::pair<std::string, std::string>>& affected) {
    for (const auto& [channel_id, message_id] : affected) {
        const auto channel = servers::find_channel(c.db, channel_id);
        // A channel that can no longer be found has no viewers to tell, so its messages are
        // skipped.
        if (!channel) continue;
        messages::publish_to_each_viewer(
            c, *channel, "MessageReactionUpdated",
            [&](const std::string& user_id) {
                // The payload is built separately for each recipient, since reaction_list takes
                // the user it is meant for.
                return nlohmann::json{
                    {"channelId", channel_id},
                    {"messageId", message_id},
                    {"reactions", messages::reaction_list(c.db, message_id, user_id)}};
            },
            messages::reactors_of(c.db, message_id));
    }
}

}  // namespace

void register_emoji_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/servers/{serverId}/emojis", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        return Response::json(server_emoji_list(c.db, access));
    });

    router.get("/api/users/me/emojis",
               [&c](Request& r) { return Response::json(user_emoji_list(c.db, r.user_id)); });

    router.post("/api/servers/{serverId}/emojis/upload-session", [&c](Request& r) {
        const auto access = require_manager(c, r);
        const auto upload = uploads::read_upload_request(http::json_object_body(r));
        if (!is_emoji_image_type(upload.content_type)) {
            throw ApiError::bad_request("moderation.emoji_file_invalid",
                                        "Emoji images must be PNG, GIF or WebP.",
                                        {{"field", "contentType"}});
        }
        // Refuses a full server before anything is uploaded. The create route checks again,
        // because other emojis may have been added in the meantime.
        require_room_for_one_more(c, access.server.id);
        const auto rules = uploads::UploadRules::image(kEmojiUploadPurpose, kMaxEmojiImageBytes);
        return Response::json(uploads_of(c).create_session(r.user_id, upload, rules).to_json());
    });

    router.post("/api/servers/{serverId}/emojis", [&c](Request& r) {
        const auto access = require_manager(c, r);
        const auto body = http::json_object_body(r);
        // The name, the key and the limit are checked before take_image, so a bad name fails
        // without claiming the upload.
        const auto name = valid_emoji_name(http::required_string(body, "name"));
        const auto object_key = http::required_string(body, "objectKey");
        require_room_for_one_more(c, access.server.id);
        const auto object = take_image(c, r, object_key);
        // rfind with position 0 is a prefix test, so "image/gif; x=1" counts as GIF too. The
        // result is only the default for isAnimated: a client can send true for an animated WebP.
        const bool is_gif = object.content_type.rfind("image/gif", 0) == 0;
        const EmojiRow emoji{store::new_id(),
                             access.server.id,
                             name,
                             object_key,
                             uploads_of(c).public_url(object_key),
                             http::optional_bool(body, "isAnimated").value_or(is_gif)};
        // The database decides whether the name is free, so there is no separate lookup that a
        // parallel request could overtake. Case is ignored: "Party" collides with "party" in the
        // same server.
        try {
            c.db.prepare(
                    "INSERT INTO server_emojis(id, server_id, name, object_key, image_url, "
                    "is_animated, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                .bind_all(emoji.id, emoji.server_id, emoji.name, emoji.object_key, emoji.image_url,
                          emoji.is_animated, r.user_id, store::now_timestamp())
                .run();
        } catch (const store::DatabaseError& e) {
            if (e.is_unique_violation()) throw name_taken();
            throw;
        }
        return Response::json(emoji_record(emoji), 201);
    });

    router.patch("/api/servers/{serverId}/emojis/{emojiId}", [&c](Request& r) {
        const auto access = require_manager(c, r);
        // The lookup is bound to the server in the path, which is why the UPDATE below can go by
        // emoji id alone.
        auto emoji = require_server_emoji(c.db, access.server.id, r.param("emojiId"));
        emoji.name = valid_emoji_name(http::required_string(http::json_object_body(r), "name"));
        try {
            c.db.prepare("UPDATE server_emojis SET name = ? WHERE id = ?")
                .bind_all(emoji.name, emoji.id)
                .run();
        } catch (const store::DatabaseError& e) {
            if (e.is_unique_violation()) throw name_taken();
            throw;
        }
        return Response::json(emoji_record(emoji));
    });

    router.del("/api/servers/{serverId}/emojis/{emojiId}", [&c](Request& r) {
        const auto access = require_manager(c, r);
        const auto emoji = require_server_emoji(c.db, access.server.id, r.param("emojiId"));
        // Declared outside the transaction block because the announcement after the commit still
        // needs it.
        std::set<std::pair<std::string, std::string>> affected;
        {
            // The reactions and the emoji row go in one commit, so no reaction is left pointing at
            // a deleted emoji.
            store::Transaction tx(c.db);
            drop_reactions(c, emoji.id, affected);
            c.db.prepare("DELETE FROM server_emojis WHERE id = ?").bind_all(emoji.id).run();
            tx.commit();
        }
        // The image goes only after the commit; if the transaction failed, the surviving row would
        // still have its file. Without an upload service the emoji can still be deleted.
        if (c.uploads) c.uploads->remove(emoji.object_key);
        // Runs after the commit so that the lists sent out are read without the removed reactions.
        announce_reactions(c, affected);
        return Response::no_content();
    });
}

}  // namespace murmika::emojis

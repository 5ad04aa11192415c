/*
 * Registers the HTTP routes for channel messages: reading, sending, editing, deleting, reporting,
 * pinning and attachment access. A handler first resolves the channel and the caller's access to
 * it, then looks up the message within that channel, and only then checks or changes anything
 * else. Sending gathers a NewMessage from the request and hands it to post_message; editing,
 * deleting and pinning write here. Changes are written first and announced to the channel's
 * viewers afterwards, since the announced records are read back from the database. Failed checks
 * throw ApiError, which ends the request.
 */
#include "messages/message_routes.hpp"

#include <set>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "members/member_standing.hpp"
#include "messages/channel_audience.hpp"
#include "messages/message_input.hpp"
#include "messages/message_pages.hpp"
#include "messages/message_posting.hpp"
#include "messages/message_records.hpp"
#include "messages/message_reports.hpp"
#include "messages/send_nonces.hpp"
#include "store/ids.hpp"
#include "uploads/upload_service.hpp"

namespace murmika::messages {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;

namespace {

// Used both when an upload session is created and when the finished upload is taken for a message;
// the two calls have to name the same purpose.
constexpr const char* kAttachmentPurpose = "message-attachment";

// A deleted message, an unknown id and a message of another channel all give the same 404, so
// callers can go on with a live message of this channel.
MessageRow require_message(store::Database& db, const std::string& channel_id,
                           const std::string& message_id) {
    auto row = find_message(db, channel_id, message_id);
    if (!row || row->is_deleted)
        throw ApiError::not_found("messages.message_not_found", "Message not found.");
    return std::move(*row);
}

[[noreturn]] void forbidden() {
    throw ApiError::forbidden("messages.operation_forbidden",
                              "You do not have permission to do this.");
}

// Steps the statement to its end, so it must be bound already and yields nothing if used again.
// The ids keep the query's order.
std::vector<std::string> ids_of(store::Statement& s) {
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

// Takes the records by value so that they can be moved into the array, not copied.
nlohmann::json array_of(std::vector<nlohmann::json> records) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& r : records) list.push_back(std::move(r));
    return list;
}

// Text-muted members and members in a timeout may read but not write.
void require_may_write(store::Database& db, const servers::ChannelAccess& access) {
    members::require_may_write(db, access.channel.server_id, access.member.user_id);
}

// Turns the body's "attachments" into rows ready to store. A missing or null field means none; one
// bad entry fails the whole send. All checks happen before the message is written, so a refused
// attachment leaves no message behind.
std::vector<AttachmentToStore> attachments_from(CommunityContext& c, const nlohmann::json& body,
                                                const std::string& user_id) {
    const auto it = body.find("attachments");
    if (it == body.end() || it->is_null()) return {};
    if (!it->is_array()) {
        throw ApiError::bad_request("messages.attachment_upload_invalid",
                                    "Attachments are not valid.", {{"field", "attachments"}});
    }
    if (it->size() > kMaxAttachments) {
        throw ApiError::bad_request("messages.attachment_limit_exceeded", "Too many attachments.",
                                    {{"max", kMaxAttachments}});
    }
    // An empty array is accepted without file storage, as there is nothing to look up.
    if (!it->empty() && !c.uploads) {
        throw ApiError(503, "messages.attachment_storage_unavailable",
                       "File storage is not available.");
    }
    std::vector<AttachmentToStore> out;
    std::set<std::string> keys;
    for (const auto& ref : *it) {
        if (!ref.is_object() || !ref.contains("objectKey") || !ref["objectKey"].is_string()) {
            throw ApiError::bad_request("messages.attachment_upload_invalid",
                                        "Attachments are not valid.", {{"field", "attachments"}});
        }
        const auto key = ref["objectKey"].get<std::string>();
        // insert reports false for a key already seen in this request. This comes before take(),
        // so one upload is not taken twice for the same message.
        if (!keys.insert(key).second) {
            throw ApiError::bad_request("messages.attachment_duplicate",
                                        "An attachment is listed twice.");
        }
        // Content type and size are read from the uploaded object, not from the request; the file
        // name is the one detail the client can set. The lookup is given the user and the purpose
        // along with the key.
        const auto object = c.uploads->take(key, user_id, kAttachmentPurpose);
        // Stays empty when the client sends no name or null, and the upload's own name is used
        // then. A name that is sent but not valid is an error and does not fall back.
        std::optional<std::string> name;
        if (const auto n = ref.find("fileName"); n != ref.end() && !n->is_null()) {
            if (!n->is_string()) {
                throw ApiError::bad_request("messages.attachment_file_name_invalid",
                                            "The file name is not valid.");
            }
            name = valid_file_name(n->get<std::string>());
            if (!name)
                throw ApiError::bad_request("messages.attachment_file_name_invalid",
                                            "The file name is not valid.");
        }
        out.push_back({key, name.value_or(object.file_name), object.content_type, object.size_bytes,
                       c.uploads->access_url(key)});
    }
    // An object already attached to a message cannot be attached again.
    for (const auto& a : out) {
        // The set above covers repeats within this request; this query covers files that an
        // earlier message holds.
        auto s = c.db.prepare("SELECT 1 FROM message_attachments WHERE object_key = ?");
        s.bind_all(a.object_key);
        if (s.step())
            throw ApiError::bad_request("messages.attachment_duplicate",
                                        "The file is already attached.");
    }
    return out;
}

// Each viewer gets the record with their own reaction flags.
void publish_updated(CommunityContext& c, const servers::ChannelRow& channel,
                     const std::string& message_id) {
    // The callback reads the record from the database for the user it is given, so call this after
    // the change has been written.
    publish_to_each_viewer(
        c, channel, "MessageUpdated",
        [&](const std::string& user_id) { return message_record(c.db, message_id, user_id); },
        reactors_of(c.db, message_id));
}

}  // namespace

// The handlers keep `c` by reference, so the context has to outlive every call the router makes to
// them.
void register_message_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/channels/{channelId}/messages", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::ReadMessageHistory});
        return Response::json(history_page(c.db, kChannelMessages, access.channel.id, r));
    });

    router.get("/api/channels/{channelId}/messages/{messageId}/context", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::ReadMessageHistory});
        // The page is looked up within the resolved channel, so the message id in the path does
        // not choose the channel.
        return Response::json(
            context_page(c.db, kChannelMessages, access.channel.id, r.param("messageId"), r));
    });

    router.post("/api/channels/{channelId}/messages", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::SendMessages});
        // Sending is the one route here that asks for a text channel.
        if (access.channel.type != "text") {
            throw ApiError::bad_request("voice.channel_type_invalid",
                                        "Messages go to text channels.");
        }
        require_may_write(c.db, access);
        const auto body = http::json_object_body(r);
        NewMessage message;
        // The nonce is tied to this user and this channel.
        message.nonce = send_nonce_from(body, r.user_id, access.channel.id);
        // A repeated send answers the first message before its uploads are looked at: they were
        // used by the first one.
        if (auto first = replayed_record(c.db, kChannelMessages, message.nonce)) {
            // A replay returns here without posting, so viewers and mentioned members are not told
            // a second time.
            return Response::json(*first);
        }
        message.author_id = r.user_id;
        message.content = content_from(body);
        if (const auto reply = http::optional_string(body, "replyToMessageId")) {
            // Searching within the channel keeps a reply from pointing into another one, where its
            // text could be shown to people without access. This is the check that NewMessage
            // expects to have been made.
            const auto target = find_message(c.db, access.channel.id, *reply);
            if (!target || target->is_deleted) {
                throw ApiError::not_found("messages.reply_target_not_found",
                                          "The replied message was not found.");
            }
            message.reply_to_message_id = target->id;
        }
        // Needs the final content, so it follows content_from.
        message.link_preview = link_preview_from(body, message.content, c.preview_resolver);
        message.attachments = attachments_from(c, body, r.user_id);
        // Comes after the attachments because a file without text is a valid message: blank
        // content with one file passes, blank content alone does not. Trimming is just for this
        // test; the content is stored as content_from returned it.
        if (http::trim(message.content).empty() && message.attachments.empty()) {
            throw ApiError::bad_request("messages.content_required", "The message is empty.");
        }
        return Response::json(post_message(c, access.channel, message), 201);
    });

    router.patch("/api/channels/{channelId}/messages/{messageId}", [&c](Request& r) {
        const auto access =
            servers::require_channel_access(c.db, r.param("channelId"), r.user_id, {});
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        // Editing is for the author alone; ManageMessages, which allows deleting, does not allow
        // changing someone's words.
        if (message.author_id != r.user_id) forbidden();
        require_may_write(c.db, access);
        const auto body = http::json_object_body(r);
        const auto content = content_from(body);
        bool has_attachments = false;
        {
            // An edit cannot add or remove files, so the stored rows tell whether the text may be
            // emptied.
            auto s = c.db.prepare("SELECT 1 FROM message_attachments WHERE message_id = ?");
            s.bind_all(message.id);
            has_attachments = s.step();
        }
        if (http::trim(content).empty() && !has_attachments) {
            throw ApiError::bad_request("messages.content_required", "The message is empty.");
        }
        // Left out, it counts as false and the stored preview stays as it is, even if the text
        // changed. True clears the preview, and this route does not build a new one.
        const bool suppress = http::optional_bool(body, "suppressLinkPreview").value_or(false);
        c.db.prepare(
                "UPDATE channel_messages SET content = ?, edited_at = ?, "
                "link_preview = CASE WHEN ? THEN NULL ELSE link_preview END WHERE id = ?")
            .bind_all(content, store::now_timestamp(), suppress, message.id)
            .run();
        // The answer carries the editor's own reaction flags; the event that follows gives other
        // viewers theirs.
        const auto record = message_record(c.db, message.id, r.user_id);
        publish_updated(c, access.channel, message.id);
        return Response::json(record);
    });

    router.del("/api/channels/{channelId}/messages/{messageId}", [&c](Request& r) {
        const auto access =
            servers::require_channel_access(c.db, r.param("channelId"), r.user_id, {});
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        // Either authorship or ManageMessages is enough. Unlike editing, deleting does not go
        // through require_may_write.
        if (message.author_id != r.user_id && !access.has(Permission::ManageMessages)) forbidden();
        // Kept as a deleted row so replies can still say what they answered. Its files go: a
        // link handed out earlier must not outlive the message.
        std::vector<std::string> object_keys;
        {
            // The keys must be read now: the transaction below deletes the rows that hold them,
            // and the files are removed after it.
            auto s =
                c.db.prepare("SELECT object_key FROM message_attachments WHERE message_id = ?");
            s.bind_all(message.id);
            while (s.step()) object_keys.push_back(s.text(0));
        }
        // The three statements stand or fall together, so a message is not left marked deleted
        // with its reactions or attachment rows still there.
        store::Transaction tx(c.db);
        c.db.prepare("DELETE FROM message_attachments WHERE message_id = ?")
            .bind_all(message.id)
            .run();
        // The pin is cleared along with the text, so the row keeps little more than its author,
        // its times and what it answered.
        c.db.prepare(
                "UPDATE channel_messages SET is_deleted = 1, content = '', pinned_at = NULL, "
                "link_preview = NULL WHERE id = ?")
            .bind_all(message.id)
            .run();
        c.db.prepare("DELETE FROM message_reactions WHERE message_id = ?")
            .bind_all(message.id)
            .run();
        tx.commit();
        // Removing a file cannot be rolled back, so it waits for the commit: if the transaction
        // fails, the message still has its files. Without file storage this step is skipped.
        if (c.uploads) {
            for (const auto& key : object_keys) c.uploads->remove(key);
        }
        // Carries ids and nothing that depends on the viewer, so one event serves everyone.
        publish_to_viewers(c, access.channel, "MessageDeleted",
                           {{"channelId", access.channel.id}, {"messageId", message.id}});
        return Response::no_content();
    });

    router.post("/api/channels/{channelId}/messages/{messageId}/report", [&c](Request& r) {
        const auto access =
            servers::require_channel_access(c.db, r.param("channelId"), r.user_id, {});
        // Being able to reach the channel is enough to report, but a message that is already
        // deleted gives a 404.
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        file_report(c.db, kChannelMessages, message, r);
        return Response::no_content();
    });

    router.get("/api/channels/{channelId}/pins", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::ReadMessageHistory});
        // Latest pin first; seq settles the order of messages pinned at the same timestamp.
        auto s = c.db.prepare(
            "SELECT id FROM channel_messages WHERE channel_id = ? AND is_deleted = 0 AND pinned_at "
            "IS NOT NULL "
            "ORDER BY pinned_at DESC, seq DESC");
        s.bind_all(access.channel.id);
        // message_records keeps the order of the ids it is given, so the list stays in pin order.
        return Response::json(array_of(message_records(c.db, ids_of(s), r.user_id)));
    });

    // Registers PUT to pin and DELETE to unpin with one handler. `pin` is captured by value
    // because the loop variable is gone by the time a request arrives.
    for (const bool pin : {true, false}) {
        router.add(pin ? "PUT" : "DELETE", "/api/channels/{channelId}/messages/{messageId}/pin",
                   [&c, pin](Request& r) {
                       const auto access = servers::require_channel_access(
                           c.db, r.param("channelId"), r.user_id, {Permission::ManageMessages});
                       const auto message =
                           require_message(c.db, access.channel.id, r.param("messageId"));
                       // COALESCE keeps an existing pin time: a message pinned at 10:00 and pinned
                       // again at 11:00 stays at 10:00 and does not jump to the top of the list.
                       // Unpinning sets NULL, so a later pin gets a new time.
                       c.db.prepare(
                               "UPDATE channel_messages SET pinned_at = CASE WHEN ? THEN "
                               "COALESCE(pinned_at, ?) ELSE NULL END WHERE id = ?")
                           .bind_all(pin, store::now_timestamp(), message.id)
                           .run();
                       // Sent even when the pin state was already the one asked for.
                       publish_updated(c, access.channel, message.id);
                       return Response::json(message_record(c.db, message.id, r.user_id));
                   });
    }

    router.post("/api/channels/{channelId}/messages/attachments/upload-session", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::SendMessages});
        // The same permission and mute checks as for sending, so a member who may not post cannot
        // start an upload for a post either.
        require_may_write(c.db, access);
        if (!c.uploads)
            throw ApiError(503, "messages.attachment_storage_unavailable",
                           "File storage is not available.");
        const auto request = uploads::read_upload_request(http::json_object_body(r));
        // Opens the upload for this user; sending later passes the resulting object key, the same
        // user and the same purpose to take().
        const auto session = c.uploads->create_session(
            r.user_id, request, uploads::UploadRules::file(kAttachmentPurpose));
        return Response::json(session.to_json());
    });

    router.get(
        "/api/channels/{channelId}/messages/{messageId}/attachments/{attachmentId}/access-url",
        [&c](Request& r) {
            const auto access = servers::require_channel_access(
                c.db, r.param("channelId"), r.user_id, {Permission::ReadMessageHistory});
            const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
            // The attachment must belong to the message, which was found in the channel whose
            // access was checked. With the attachment id alone, a file from another channel could
            // be fetched through this one.
            auto s = c.db.prepare(
                "SELECT object_key FROM message_attachments WHERE id = ? AND message_id = ?");
            s.bind_all(r.param("attachmentId"), message.id);
            if (!s.step())
                throw ApiError::not_found("messages.attachment_not_found", "Attachment not found.");
            if (!c.uploads)
                throw ApiError(503, "messages.attachment_storage_unavailable",
                               "File storage is not available.");
            // Makes the link from the object key on each request and does not return the url
            // stored with the attachment.
            return Response::json({{"url", c.uploads->access_url(s.text(0))}});
        });
}

}  // namespace murmika::messages

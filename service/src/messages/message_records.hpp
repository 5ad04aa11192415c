#pragma once

// Message records as the client reads them, built for one viewer (reactions say whether the
// viewer reacted). Channel and conversation messages share the record; they live in tables of the
// same shape, named by a MessageTables.

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::messages {

// Where one kind of message lives. The names are fixed here, never taken from a request.
struct MessageTables {
    const char* messages;      // seq, id, <scope>, author_id, content, created_at, edited_at, ...
    const char* reactions;     // message_id, user_id, emoji_key, kind, created_seq
    const char* reports;       // id, message_id, reporter_id, reason, created_at
    const char* nonces;        // requester_id, scope_id, nonce, message_id, created_at
    const char* scope_column;  // "channel_id" or "conversation_id"
    const char* scope_field;   // the record's field: "channelId" or "conversationId"
    bool channel_scoped;       // attachments, pins and server-relative custom emoji
};
inline constexpr MessageTables kChannelMessages{"channel_messages",
                                                "message_reactions",
                                                "message_reports",
                                                "channel_message_nonces",
                                                "channel_id",
                                                "channelId",
                                                true};
inline constexpr MessageTables kConversationMessages{"conversation_messages",
                                                     "conversation_message_reactions",
                                                     "conversation_message_reports",
                                                     "conversation_message_nonces",
                                                     "conversation_id",
                                                     "conversationId",
                                                     false};

struct MessageRow {
    std::int64_t seq = 0;
    std::string id;
    std::string channel_id;
    std::string author_id;
    std::string content;
    std::string created_at;
    bool is_deleted = false;
};

std::optional<MessageRow> find_message(store::Database& db, const std::string& channel_id,
                                       const std::string& message_id);
// `channelId` of the row holds the conversation id for conversation messages.
std::optional<MessageRow> find_message(store::Database& db, const MessageTables& tables,
                                       const std::string& scope_id, const std::string& message_id);

// Records of the given message ids, in the given order.
std::vector<nlohmann::json> message_records(store::Database& db,
                                            const std::vector<std::string>& message_ids,
                                            const std::string& viewer_id);
nlohmann::json message_record(store::Database& db, const std::string& message_id,
                              const std::string& viewer_id);
std::vector<nlohmann::json> message_records(store::Database& db, const MessageTables& tables,
                                            const std::vector<std::string>& message_ids,
                                            const std::string& viewer_id);
nlohmann::json message_record(store::Database& db, const MessageTables& tables,
                              const std::string& message_id, const std::string& viewer_id);

// Users who reacted to the message: the only viewers whose reaction flags differ from a
// bystander's.
std::set<std::string> reactors_of(store::Database& db, const std::string& message_id);

// The reaction list of one message for one viewer.
nlohmann::json reaction_list(store::Database& db, const std::string& message_id,
                             const std::string& viewer_id);
// Custom emoji on a conversation message always come from some server: they count as external.
nlohmann::json reaction_list(store::Database& db, const MessageTables& tables,
                             const std::string& message_id, const std::string& viewer_id);

}  // namespace murmika::messages

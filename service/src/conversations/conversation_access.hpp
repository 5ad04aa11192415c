#pragma once

// Who may see a conversation (its members only; everyone else gets 404 as if it did not exist)
// and the summary record its members read.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::conversations {

struct ConversationRow {
    std::string id;
    std::string type;  // "direct" or "group"
    std::optional<std::string> name;
    std::optional<std::string> owner_id;
    bool is_group() const { return type == "group"; }
};

std::optional<ConversationRow> find_conversation(store::Database& db, const std::string& id);
bool is_conversation_member(store::Database& db, const std::string& conversation_id,
                            const std::string& user_id);

// 404 "voice.conversation_not_found" for a missing conversation and for one the caller is not in.
ConversationRow require_conversation(store::Database& db, const std::string& conversation_id,
                                     const std::string& user_id);

// Members in the order they joined.
std::vector<std::string> member_ids(store::Database& db, const std::string& conversation_id);

std::optional<std::string> direct_conversation_id(store::Database& db, const std::string& a,
                                                  const std::string& b);

nlohmann::json summary_record(store::Database& db, const std::string& conversation_id,
                              const std::string& viewer_id);

// The caller's conversations, most recent activity first.
nlohmann::json summary_list(store::Database& db, const std::string& user_id);

}  // namespace murmika::conversations

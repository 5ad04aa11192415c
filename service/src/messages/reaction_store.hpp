#pragma once

// Writing and reading the reactions of one message, the same for channel and conversation
// messages; who may react, and who hears of it, is the routes' business.

#include <nlohmann/json.hpp>
#include <string>

#include "messages/message_records.hpp"
#include "messages/reaction_choice.hpp"
#include "store/database.hpp"

namespace murmika::messages {

// True when the reaction is new (a repeated one is ignored). Runs its own transaction.
bool add_reaction(store::Database& db, const MessageTables& tables, const std::string& message_id,
                  const std::string& user_id, const ReactionChoice& emoji);
void remove_reaction(store::Database& db, const MessageTables& tables,
                     const std::string& message_id, const std::string& user_id,
                     const ReactionChoice& emoji);
void clear_reactions(store::Database& db, const MessageTables& tables,
                     const std::string& message_id);

// The reaction list entries for one emoji, each with the users who chose it, oldest first.
nlohmann::json reaction_details(store::Database& db, const MessageTables& tables,
                                const std::string& message_id, const std::string& viewer_id,
                                const ReactionChoice& emoji);

}  // namespace murmika::messages

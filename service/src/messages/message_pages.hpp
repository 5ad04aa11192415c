#pragma once

// The two ways a message window reads history, the same for channels and conversations: a page
// of the newest (or older than an anchor) messages, and the neighbourhood of one message for a
// jump. Who may read is checked by the caller.

#include <nlohmann/json.hpp>
#include <string>

#include "http/request.hpp"
#include "messages/message_records.hpp"
#include "store/database.hpp"

namespace murmika::messages {

// {messages, hasMore, oldestId}, oldest first. `limit` (1-100, 50 by default) and `before` (a
// message id; it may since have been deleted) come from the query.
nlohmann::json history_page(store::Database& db, const MessageTables& tables,
                            const std::string& scope_id, const http::Request& r);

// {messages, hasOlder, messageId}: up to `before` messages before the target, the target, and
// up to `after` after it (25 each by default, at most 100). 404 when the target is gone.
nlohmann::json context_page(store::Database& db, const MessageTables& tables,
                            const std::string& scope_id, const std::string& message_id,
                            const http::Request& r);

}  // namespace murmika::messages

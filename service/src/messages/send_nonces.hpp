#pragma once

// A client's nonce makes a send safe to repeat: the same requester, target and nonce within a day
// name the message the first request stored, so a retry after a lost answer stores and announces
// nothing again. The nonce is kept on the message too, so the sender can match its pending row.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "messages/message_records.hpp"
#include "store/database.hpp"

namespace murmika::messages {

inline constexpr std::size_t kMaxNonceLength = 64;

// Who sent which nonce to which channel or conversation.
struct SendNonce {
    std::string requester_id;
    std::string scope_id;
    std::string nonce;
};

// The body's `nonce`: absent or null gives nullopt; anything but text of 1 to 64 characters is
// 400 "messages.nonce_invalid".
std::optional<std::string> nonce_from(const nlohmann::json& body);

// The body's nonce for this requester and target, when it carries one.
std::optional<SendNonce> send_nonce_from(const nlohmann::json& body,
                                         const std::string& requester_id,
                                         const std::string& scope_id);

// The message stored under this nonce within the last 24 hours.
std::optional<std::string> message_for_nonce(store::Database& db, const MessageTables& tables,
                                             const SendNonce& nonce);

// The record (as the requester sees it) of the message an earlier send stored under the nonce.
std::optional<nlohmann::json> replayed_record(store::Database& db, const MessageTables& tables,
                                              const std::optional<SendNonce>& nonce);

// Records the nonce for a message being stored; call inside the sending transaction. Uses older
// than a day are forgotten here, so the nonce may be used afresh.
void remember_nonce(store::Database& db, const MessageTables& tables, const SendNonce& nonce,
                    const std::string& message_id);

}  // namespace murmika::messages

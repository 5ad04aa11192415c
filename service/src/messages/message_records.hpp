#pragma once

// Channel message records as the client reads them, built for one viewer (reactions say whether
// the viewer reacted).

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::messages {

struct MessageRow {
    std::int64_t seq = 0;
    std::string id;
    std::string channelId;
    std::string authorId;
    std::string content;
    std::string createdAt;
    bool isDeleted = false;
};

std::optional<MessageRow> find_message(store::Database& db, const std::string& channelId,
                                       const std::string& messageId);

// Records of the given message ids, in the given order.
std::vector<nlohmann::json> message_records(store::Database& db,
                                            const std::vector<std::string>& messageIds,
                                            const std::string& viewerId);
nlohmann::json message_record(store::Database& db, const std::string& messageId,
                              const std::string& viewerId);

// The reaction list of one message for one viewer.
// Users who reacted to the message: the only viewers whose reaction flags differ from a
// bystander's.
std::set<std::string> reactors_of(store::Database& db, const std::string& messageId);

nlohmann::json reaction_list(store::Database& db, const std::string& messageId,
                             const std::string& viewerId);

}  // namespace murmika::messages

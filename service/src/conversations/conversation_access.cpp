/*
 * Looks up conversations and their members, and builds the JSON summary a member reads.
 * require_conversation is the entry check for callers acting on behalf of a user: it joins the row
 * lookup and the membership test into one answer. The other functions trust their arguments and
 * test no access themselves. summary_list picks the conversations of a user and hands each id to
 * summary_record, which passes the viewer on to the last message's record.
 */
#include "conversations/conversation_access.hpp"

#include "friends/relationships.hpp"
#include "http/api_error.hpp"
#include "messages/message_records.hpp"

namespace murmika::conversations {
namespace {

nlohmann::json nullable(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

// Checks existence only, not membership; use require_conversation before showing the row to a
// user.
std::optional<ConversationRow> find_conversation(store::Database& db, const std::string& id) {
    auto s = db.prepare("SELECT id, type, name, owner_id FROM conversations WHERE id = ?");
    s.bind_all(id);
    if (!s.step()) return std::nullopt;
    return ConversationRow{s.text(0), s.text(1), s.optional_text(2), s.optional_text(3)};
}

bool is_conversation_member(store::Database& db, const std::string& conversation_id,
                            const std::string& user_id) {
    auto s =
        db.prepare("SELECT 1 FROM conversation_members WHERE conversation_id = ? AND user_id = ?");
    s.bind_all(conversation_id, user_id);
    return s.step();
}

ConversationRow require_conversation(store::Database& db, const std::string& conversation_id,
                                     const std::string& user_id) {
    auto row = find_conversation(db, conversation_id);
    // Both cases share one error, so the answer does not reveal whether an id exists.
    if (!row || !is_conversation_member(db, conversation_id, user_id)) {
        throw http::ApiError::not_found("voice.conversation_not_found",
                                        "The conversation could not be found.");
    }
    return std::move(*row);
}

std::vector<std::string> member_ids(store::Database& db, const std::string& conversation_id) {
    auto s = db.prepare(
        "SELECT user_id FROM conversation_members WHERE conversation_id = ? ORDER BY joined_seq");
    s.bind_all(conversation_id);
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

// ordered_pair puts the two ids in a fixed order, so (a, b) and (b, a) search for the same
// direct_key. If it places u1 before u2, both calls look for "u1:u2".
std::optional<std::string> direct_conversation_id(store::Database& db, const std::string& a,
                                                  const std::string& b) {
    const auto [low, high] = friends::ordered_pair(a, b);
    auto s = db.prepare("SELECT id FROM conversations WHERE direct_key = ?");
    s.bind_all(low + ":" + high);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

// Returns JSON null when the conversation does not exist. The viewer only shapes lastMessage; the
// rest of the record is the same for each member.
nlohmann::json summary_record(store::Database& db, const std::string& conversation_id,
                              const std::string& viewer_id) {
    auto s = db.prepare(
        "SELECT id, type, name, owner_id, updated_at, last_message_at FROM conversations "
        "WHERE id = ?");
    s.bind_all(conversation_id);
    if (!s.step()) return nullptr;
    const auto owner = s.optional_text(3);
    nlohmann::json members = nlohmann::json::array();
    auto m = db.prepare(
        "SELECT u.id, u.username, u.display_name, u.avatar_url, u.presence "
        "FROM conversation_members cm JOIN users u ON u.id = cm.user_id "
        "WHERE cm.conversation_id = ? ORDER BY cm.joined_seq");
    m.bind_all(conversation_id);
    while (m.step()) {
        // Without an owner_id, isOwner is false for each member.
        members.push_back({{"userId", m.text(0)},
                           {"username", m.text(1)},
                           {"displayName", m.text(2)},
                           {"avatarUrl", nullable(m.optional_text(3))},
                           {"status", m.text(4)},
                           {"isOwner", owner && *owner == m.text(0)}});
    }
    nlohmann::json last = nullptr;
    // Skips deleted messages, so removing the newest one brings the one before it back as
    // lastMessage. With none left it stays null. lastMessageAt is read from its own column and
    // does not follow this choice.
    auto l = db.prepare(
        "SELECT id FROM conversation_messages WHERE conversation_id = ? AND is_deleted = 0 "
        "ORDER BY seq DESC LIMIT 1");
    l.bind_all(conversation_id);
    if (l.step()) {
        last = messages::message_record(db, messages::kConversationMessages, l.text(0), viewer_id);
    }
    return {{"id", s.text(0)},
            {"type", s.text(1)},
            {"name", nullable(s.optional_text(2))},
            {"members", std::move(members)},
            {"lastMessage", std::move(last)},
            {"lastMessageAt", nullable(s.optional_text(5))},
            {"updatedAt", s.text(4)}};
}

// A conversation without messages is sorted by updated_at instead, and the id settles ties so the
// order is stable. The ids are collected first, so this query is read to its end before
// summary_record starts its own queries for each conversation.
nlohmann::json summary_list(store::Database& db, const std::string& user_id) {
    auto s = db.prepare(
        "SELECT c.id FROM conversations c JOIN conversation_members cm "
        "ON cm.conversation_id = c.id AND cm.user_id = ? "
        "ORDER BY COALESCE(c.last_message_at, c.updated_at) DESC, c.id");
    s.bind_all(user_id);
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    nlohmann::json list = nlohmann::json::array();
    for (const auto& id : ids) list.push_back(summary_record(db, id, user_id));
    return list;
}

}  // namespace murmika::conversations

/*
 * Builds the two JSON views of message history by choosing ids first and loading the records for
 * them afterwards. Both views position themselves by `seq`, reading outward from an anchor through
 * ids_beside. Older ids arrive newest first, so each view trims the surplus one from the back and
 * then reverses the list into reading order.
 */
#include "messages/message_pages.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "http/api_error.hpp"
#include "messages/page_query.hpp"

namespace murmika::messages {

namespace {

constexpr std::int64_t kDefaultPageSize = 50;
constexpr std::int64_t kMaxPageSize = 100;
constexpr std::int64_t kDefaultContextSize = 25;

// Live message ids on one side of `seq`: older ones newest first, newer ones oldest first.
std::vector<std::string> ids_beside(store::Database& db, const MessageTables& tables,
                                    const std::string& scope_id, std::int64_t seq, bool older,
                                    std::int64_t limit) {
    // Table and column names cannot be bound, so they are joined into the text from `tables`,
    // while the request's values are bound. The strict comparison leaves the anchor message itself
    // out.
    auto s = db.prepare(std::string("SELECT id FROM ") + tables.messages + " WHERE " +
                        tables.scope_column + " = ? AND is_deleted = 0 AND seq " +
                        (older ? "< ? ORDER BY seq DESC" : "> ? ORDER BY seq") + " LIMIT ?");
    s.bind_all(scope_id, seq, limit);
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

nlohmann::json records_of(store::Database& db, const MessageTables& tables,
                          const std::vector<std::string>& ids, const std::string& viewer_id) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& record : message_records(db, tables, ids, viewer_id))
        list.push_back(std::move(record));
    return list;
}

[[noreturn]] void message_not_found() {
    throw http::ApiError::not_found("messages.message_not_found", "Message not found.");
}

}  // namespace

nlohmann::json history_page(store::Database& db, const MessageTables& tables,
                            const std::string& scope_id, const http::Request& r) {
    // A limit of 0 would give an empty page that claims more and has no oldestId to continue from,
    // hence the floor of 1.
    const auto limit =
        std::max<std::int64_t>(1, count_query(r, "limit", kDefaultPageSize, kMaxPageSize));
    // With no anchor, the largest possible value makes the page start at the newest message.
    std::int64_t before_seq = INT64_MAX;
    if (const auto before = r.query_value("before"); before && !before->empty()) {
        // is_deleted is not tested here, unlike in context_page: only the anchor's position is
        // needed, so paging can continue from a deleted message.
        const auto anchor = find_message(db, tables, scope_id, *before);
        if (!anchor) message_not_found();
        before_seq = anchor->seq;
    }
    // One extra row shows whether more exist without a count query: a limit of 50 asks for 51. The
    // extra is the oldest, so it must be popped before the reversal puts it in front.
    auto ids = ids_beside(db, tables, scope_id, before_seq, true, limit + 1);
    const bool has_more = static_cast<std::int64_t>(ids.size()) > limit;
    if (has_more) ids.pop_back();
    std::reverse(ids.begin(), ids.end());
    return {{"messages", records_of(db, tables, ids, r.user_id)},
            {"hasMore", has_more},
            {"oldestId", ids.empty() ? nlohmann::json(nullptr) : nlohmann::json(ids.front())}};
}

nlohmann::json context_page(store::Database& db, const MessageTables& tables,
                            const std::string& scope_id, const std::string& message_id,
                            const http::Request& r) {
    const auto target = find_message(db, tables, scope_id, message_id);
    if (!target || target->is_deleted) message_not_found();
    const auto before = count_query(r, "before", kDefaultContextSize, kMaxPageSize);
    const auto after = count_query(r, "after", kDefaultContextSize, kMaxPageSize);
    // `before` may be 0 here: one row is still fetched to set has_older and is then removed,
    // leaving the target first.
    auto ids = ids_beside(db, tables, scope_id, target->seq, true, before + 1);
    const bool has_older = static_cast<std::int64_t>(ids.size()) > before;
    if (has_older) ids.pop_back();
    std::reverse(ids.begin(), ids.end());
    ids.push_back(target->id);
    // Newer ids already come oldest first and are appended as they are. No extra row is requested
    // on this side, so the reply does not say whether newer messages remain.
    for (auto& id : ids_beside(db, tables, scope_id, target->seq, false, after)) {
        ids.push_back(std::move(id));
    }
    return {{"messages", records_of(db, tables, ids, r.user_id)},
            {"hasOlder", has_older},
            {"messageId", target->id}};
}

}  // namespace murmika::messages

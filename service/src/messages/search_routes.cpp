/*
 * Searches one channel's messages for a piece of text, newest first and a page at a time. The
 * handler checks access and the query parameters, selects the matching ids, and has
 * message_records turn them into the reply. Each reply carries the id to send back as
 * beforeMessageId for the next older page, or null when there is none.
 */
#include <charconv>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "messages/message_records.hpp"
#include "messages/message_routes.hpp"

namespace murmika::messages {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;

namespace {

constexpr std::size_t kMinQueryLength = 3;
constexpr std::size_t kMaxQueryLength = 200;
constexpr std::int64_t kDefaultLimit = 25;
constexpr std::int64_t kMaxLimit = 50;

// The query as a LIKE pattern matched literally: %, _ and the escape itself lose their meaning.
std::string like_pattern(const std::string& query) {
    // The query 50%_a becomes %50\%\_a%: the outer signs allow text on either side, the inner ones
    // match only themselves. The backslash must agree with the ESCAPE clause in the search
    // statement.
    std::string out = "%";
    for (const char ch : query) {
        if (ch == '%' || ch == '_' || ch == '\\') out.push_back('\\');
        out.push_back(ch);
    }
    return out + "%";
}

}  // namespace

void register_search_routes(http::Router& router, servers::CommunityContext& c) {
    router.get("/api/channels/{channelId}/messages/search", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::ReadMessageHistory});
        // Trimmed before it is measured, so spaces around a short query do not lift it to the
        // minimum. A missing q is treated as empty and gets the same "too short" reply.
        const auto query = http::trim(r.query_value("q").value_or(""));
        const auto length = http::utf8_length(query);
        if (length < kMinQueryLength) {
            throw ApiError::bad_request("messages.search_query_too_short",
                                        "The search needs at least 3 characters.",
                                        {{"min", kMinQueryLength}});
        }
        if (length > kMaxQueryLength) {
            throw ApiError::bad_request("messages.request_invalid", "The search is too long.",
                                        {{"field", "q"}});
        }
        std::int64_t limit = kDefaultLimit;
        if (const auto raw = r.query_value("limit"); raw && !raw->empty()) {
            // The whole value must be a number: 25x stops at the x, one too big for 64 bits sets
            // ec, and 0 or -5 fails the lower bound. Too high a limit is lowered instead, so 500
            // becomes 50.
            const auto [end, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), limit);
            if (ec != std::errc() || end != raw->data() + raw->size() || limit < 1) {
                throw ApiError::bad_request("messages.request_invalid", "The limit is not valid.",
                                            {{"field", "limit"}});
            }
            limit = std::min(limit, kMaxLimit);
        }
        std::int64_t before_seq = INT64_MAX;
        if (const auto before = r.query_value("beforeMessageId"); before && !before->empty()) {
            const auto anchor = find_message(c.db, access.channel.id, *before);
            if (!anchor)
                throw ApiError::not_found("messages.message_not_found", "Message not found.");
            before_seq = anchor->seq;
        }
        const auto author = r.query_value("authorId");
        const std::optional<std::string> author_id =
            author && !author->empty() ? author : std::nullopt;
        auto s = c.db.prepare(
            "SELECT id FROM channel_messages WHERE channel_id = ? AND is_deleted = 0 AND seq < ? "
            // lower() on both sides: SQLite's LIKE ignores ASCII case and PostgreSQL's does not;
            // the cast names the type PostgreSQL cannot infer from IS NULL alone.
            "AND lower(content) LIKE lower(?) ESCAPE '\\' "
            "AND (CAST(? AS TEXT) IS NULL OR author_id = ?) "
            "ORDER BY seq DESC LIMIT ?");
        // The author is bound twice, once for the NULL test that switches the filter off and once
        // for the comparison. One extra row shows whether an older page exists: with a limit of
        // 25, a 26th id means there is more, and it is dropped.
        s.bind_all(access.channel.id, before_seq, like_pattern(query), author_id, author_id,
                   limit + 1);
        std::vector<std::string> ids;
        while (s.step()) ids.push_back(s.text(0));
        const bool more = static_cast<std::int64_t>(ids.size()) > limit;
        if (more) ids.pop_back();
        nlohmann::json messages = nlohmann::json::array();
        for (auto& record : message_records(c.db, ids, r.user_id))
            messages.push_back(std::move(record));
        // The last id kept is the oldest on this page, and the next request takes only smaller seq
        // values, so the dropped message comes first there.
        return Response::json(
            {{"messages", messages},
             {"beforeMessageId", more ? nlohmann::json(ids.back()) : nlohmann::json(nullptr)}});
    });
}

}  // namespace murmika::messages

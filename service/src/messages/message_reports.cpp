/*
 * Files a user's report of a message in the reports table of the message's kind, after refusing
 * reports on one's own message and checking the optional reason; bad input and a repeated report
 * leave as API errors.
 */
#include "messages/message_reports.hpp"

#include <optional>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "store/ids.hpp"

namespace murmika::messages {

namespace {
// Sent to the client as "max", but the error text below spells out the number too, so change both
// together.
constexpr std::size_t kMaxReportReason = 500;
}  // namespace

void file_report(store::Database& db, const MessageTables& tables, const MessageRow& message,
                 const http::Request& r) {
    if (message.author_id == r.user_id) {
        throw http::ApiError::bad_request("messages.self_report_forbidden",
                                          "You cannot report your own message.");
    }
    const auto body = http::json_object_body(r);
    std::optional<std::string> reason;
    if (const auto raw = http::optional_string(body, "reason")) {
        auto trimmed = http::trim(*raw);
        if (http::utf8_length(trimmed) > kMaxReportReason) {
            throw http::ApiError::bad_request("messages.report_reason_too_long",
                                              "The report reason must be 500 characters or fewer.",
                                              {{"max", kMaxReportReason}});
        }
        // A reason of nothing but blanks is stored as NULL, the same as no reason.
        if (!trimmed.empty()) reason = std::move(trimmed);
    }
    // The insert itself detects a repeated report, with no query beforehand, so two simultaneous
    // reports cannot slip between a check and a write. Other database errors pass through
    // unchanged.
    try {
        db.prepare(std::string("INSERT INTO ") + tables.reports +
                   "(id, message_id, reporter_id, reason, created_at) VALUES (?, ?, ?, ?, ?)")
            .bind_all(store::new_id(), message.id, r.user_id, reason, store::now_timestamp())
            .run();
    } catch (const store::DatabaseError& e) {
        if (!e.is_unique_violation()) throw;
        throw http::ApiError::conflict("messages.report_already_exists",
                                       "You already reported this message.");
    }
}

}  // namespace murmika::messages

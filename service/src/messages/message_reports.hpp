#pragma once

// Reporting a message, the same for channel and conversation messages: one report per reporter,
// an optional reason of at most 500 characters, never one's own message.

#include <string>

#include "http/request.hpp"
#include "messages/message_records.hpp"
#include "store/database.hpp"

namespace murmika::messages {

// Reads the optional "reason" of the request's body and files the report.
// 400 "messages.self_report_forbidden" / "messages.report_reason_too_long",
// 409 "messages.report_already_exists".
void file_report(store::Database& db, const MessageTables& tables, const MessageRow& message,
                 const http::Request& r);

}  // namespace murmika::messages

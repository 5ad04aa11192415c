/*
 * Reads a client's nonce from a request body, finds the message it already produced, and records
 * new uses in the nonce table. send_nonce_from builds the value that replayed_record looks up
 * before a send and remember_nonce stores with the new message. Lookup and pruning take their
 * limit from the same cutoff(), so a row too old to match is also one the next remember_nonce
 * deletes.
 */
#include "messages/send_nonces.hpp"

#include <chrono>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "store/ids.hpp"

namespace murmika::messages {
namespace {

constexpr auto kNonceLifetime = std::chrono::hours(24);

// SQL compares this with created_at as text, so iso_timestamp and now_timestamp must share one
// layout whose text order is time order.
std::string cutoff() {
    return store::iso_timestamp(std::chrono::system_clock::now() - kNonceLifetime);
}

// A table name cannot be a bound parameter, so the names from MessageTables are joined into the
// text; values from a request go through bind_all.
std::string sql(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) out += part;
    return out;
}

}  // namespace

std::optional<std::string> nonce_from(const nlohmann::json& body) {
    const auto it = body.find("nonce");
    if (it == body.end() || it->is_null()) return std::nullopt;
    // is_string comes first because get_ref throws on any other type.
    if (!it->is_string() || it->get_ref<const std::string&>().empty() ||
        http::utf8_length(it->get_ref<const std::string&>()) > kMaxNonceLength) {
        throw http::ApiError::bad_request("messages.nonce_invalid", "The nonce is not valid.",
                                          {{"field", "nonce"}, {"max", kMaxNonceLength}});
    }
    return it->get<std::string>();
}

std::optional<SendNonce> send_nonce_from(const nlohmann::json& body,
                                         const std::string& requester_id,
                                         const std::string& scope_id) {
    auto nonce = nonce_from(body);
    if (!nonce) return std::nullopt;
    return SendNonce{requester_id, scope_id, std::move(*nonce)};
}

std::optional<nlohmann::json> replayed_record(store::Database& db, const MessageTables& tables,
                                              const std::optional<SendNonce>& nonce) {
    if (!nonce) return std::nullopt;
    const auto id = message_for_nonce(db, tables, *nonce);
    if (!id) return std::nullopt;
    return message_record(db, tables, *id, nonce->requester_id);
}

std::optional<std::string> message_for_nonce(store::Database& db, const MessageTables& tables,
                                             const SendNonce& nonce) {
    // The join drops a nonce whose message row is gone, so such a send counts as new.
    auto s =
        db.prepare(sql({"SELECT n.message_id FROM ", tables.nonces, " n JOIN ", tables.messages,
                        " m ON m.id = n.message_id WHERE n.requester_id = ? AND "
                        "n.scope_id = ? AND n.nonce = ? AND n.created_at >= ?"}));
    s.bind_all(nonce.requester_id, nonce.scope_id, nonce.nonce, cutoff());
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

void remember_nonce(store::Database& db, const MessageTables& tables, const SendNonce& nonce,
                    const std::string& message_id) {
    // Pruning by age keeps the table to about a day of sends; it also frees this nonce when its
    // earlier use has expired.
    db.prepare(sql({"DELETE FROM ", tables.nonces, " WHERE created_at < ?"}))
        .bind_all(cutoff())
        .run();
    // A row whose message is gone is skipped by the lookup yet may be too young for the pruning
    // above; deleting the exact triple leaves one row per nonce after the insert.
    db.prepare(sql({"DELETE FROM ", tables.nonces,
                    " WHERE requester_id = ? AND scope_id = ? AND nonce = ?"}))
        .bind_all(nonce.requester_id, nonce.scope_id, nonce.nonce)
        .run();
    db.prepare(sql({"INSERT INTO ", tables.nonces,
                    "(requester_id, scope_id, nonce, message_id, created_at) "
                    "VALUES (?, ?, ?, ?, ?)"}))
        .bind_all(nonce.requester_id, nonce.scope_id, nonce.nonce, message_id,
                  store::now_timestamp())
        .run();
}

}  // namespace murmika::messages

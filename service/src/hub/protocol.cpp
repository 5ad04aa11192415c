/*
 * Turns the hub's JSON messages into text records and back. Received text is cut up by
 * take_records; a handshake record is judged by check_handshake and other messages by
 * parse_message, which reports bad input as Malformed rather than throwing. The remaining
 * functions build outgoing messages, and all of them pass through framed, which adds the separator
 * that ends a record.
 */
#include "hub/protocol.hpp"

namespace murmika::hub::protocol {
namespace {

std::string framed(const nlohmann::json& message) {
    // By default dump throws on text that is not valid UTF-8; with replace, the bad bytes become
    // U+FFFD and the message still goes out.
    auto text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back(kRecordSeparator);
    return text;
}

}  // namespace

// Moves complete records out and leaves an unfinished tail in the buffer for the next call. With |
// as the separator, "a|b|c" yields a and b and leaves c; two separators in a row yield an empty
// record.
std::vector<std::string> take_records(std::string& buffer) {
    std::vector<std::string> records;
    std::size_t start = 0;
    for (auto end = buffer.find(kRecordSeparator); end != std::string::npos;
         end = buffer.find(kRecordSeparator, start)) {
        records.emplace_back(buffer, start, end - start);
        start = end + 1;
    }
    buffer.erase(0, start);
    return records;
}

// No value means the handshake is accepted; otherwise the text says why it was refused.
std::optional<std::string> check_handshake(std::string_view record) {
    const auto request = nlohmann::json::parse(record, nullptr, false);
    if (!request.is_object()) return "Handshake request is not a JSON object.";
    const auto protocol = request.find("protocol");
    const auto version = request.find("version");
    if (protocol == request.end() || !protocol->is_string() || *protocol != "json") {
        return "Only the JSON hub protocol is supported.";
    }
    // The integer check also refuses a version written as 1.0 or "1".
    if (version == request.end() || !version->is_number_integer() || *version != 1) {
        return "Only version 1 of the hub protocol is supported.";
    }
    return std::nullopt;
}

std::string handshake_ok() {
    // An explicit object, because a default json value would be written as null instead of {}.
    return framed(nlohmann::json::object());
}

std::string handshake_error(std::string_view error) {
    return framed({{"error", error}});
}

Message parse_message(std::string_view record) {
    const auto message = nlohmann::json::parse(record, nullptr, false);
    if (!message.is_object()) return Malformed{"message is not a JSON object"};
    const auto type = message.find("type");
    if (type == message.end() || !type->is_number_integer()) {
        return Malformed{"message has no type"};
    }
    switch (type->get<int>()) {
        case 1: {
            Invocation call;
            const auto target = message.find("target");
            if (target == message.end() || !target->is_string()) {
                return Malformed{"invocation without target"};
            }
            call.target = target->get<std::string>();
            const auto id = message.find("invocationId");
            if (id != message.end()) {
                // A null id counts as present and is refused; only a missing one is let through.
                if (!id->is_string()) return Malformed{"invocation id is not text"};
                call.invocation_id = id->get<std::string>();
            }
            const auto arguments = message.find("arguments");
            if (arguments == message.end()) {
                // A missing list becomes an empty one, so a parsed call carries an array either
                // way.
                call.arguments = nlohmann::json::array();
            } else if (arguments->is_array()) {
                call.arguments = *arguments;
            } else {
                return Malformed{"invocation arguments are not a list"};
            }
            if (message.contains("streamIds")) return Malformed{"streaming is not supported"};
            return call;
        }
        case 6:
            return Ping{};
        case 7:
            return Close{};
        default:
            return Malformed{"unsupported message type " + std::to_string(type->get<int>())};
    }
}

std::string invocation(std::string_view target, const nlohmann::json& arguments) {
    return framed({{"type", 1}, {"target", target}, {"arguments", arguments}});
}

std::string completion_result(std::string_view invocation_id, const nlohmann::json& result) {
    return framed({{"type", 3}, {"invocationId", invocation_id}, {"result", result}});
}

std::string completion_error(std::string_view invocation_id, std::string_view error) {
    return framed({{"type", 3}, {"invocationId", invocation_id}, {"error", error}});
}

std::string ping() {
    return framed({{"type", 6}});
}

std::string close(std::optional<std::string_view> error, bool allow_reconnect) {
    nlohmann::json message = {{"type", 7}, {"allowReconnect", allow_reconnect}};
    // Without an error the field is left out, not sent as null.
    if (error) message["error"] = *error;
    return framed(message);
}

}  // namespace murmika::hub::protocol

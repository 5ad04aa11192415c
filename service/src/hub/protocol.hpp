#pragma once

// The SignalR JSON hub protocol: records separated by the 0x1E byte, a handshake first, then
// typed messages (1 invocation, 3 completion, 6 ping, 7 close).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace murmika::hub::protocol {

inline constexpr char kRecordSeparator = '\x1e';

// Splits complete records off the front of `buffer` (which keeps an unfinished tail).
std::vector<std::string> take_records(std::string& buffer);

// The handshake request must name protocol "json" version 1. Returns an error text otherwise.
std::optional<std::string> check_handshake(std::string_view record);
std::string handshake_ok();
std::string handshake_error(std::string_view error);

struct Invocation {
    std::optional<std::string> invocation_id;  // absent: the caller wants no completion
    std::string target;
    nlohmann::json arguments;  // always an array
};
struct Ping {};
struct Close {};
struct Malformed {
    std::string reason;
};
using Message = std::variant<Invocation, Ping, Close, Malformed>;

Message parse_message(std::string_view record);

std::string invocation(std::string_view target, const nlohmann::json& arguments);
std::string completion_result(std::string_view invocation_id, const nlohmann::json& result);
std::string completion_error(std::string_view invocation_id, std::string_view error);
std::string ping();
std::string close(std::optional<std::string_view> error, bool allow_reconnect);

}  // namespace murmika::hub::protocol

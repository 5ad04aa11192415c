// The hub's frame reader: bytes arrive in two pieces, are split into records, the first is
// taken as the handshake and the rest as messages, as a WebSocket session does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "hub/protocol.hpp"

using namespace murmika::hub;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);

    std::string buffer = input.substr(0, split);
    auto records = protocol::take_records(buffer);
    buffer += input.substr(split);
    for (auto& record : protocol::take_records(buffer)) records.push_back(std::move(record));

    bool handshaken = false;
    for (const auto& record : records) {
        if (!handshaken) {
            (void)protocol::check_handshake(record);
            handshaken = true;
            continue;
        }
        const auto message = protocol::parse_message(record);
        if (const auto* call = std::get_if<protocol::Invocation>(&message)) {
            if (!call->arguments.is_array()) __builtin_trap();
            // Answers echo the caller's id and target back; they must serialise whatever came.
            if (call->invocation_id) {
                (void)protocol::completion_result(*call->invocation_id, call->arguments);
                (void)protocol::completion_error(*call->invocation_id, call->target);
            }
            (void)protocol::invocation(call->target, call->arguments);
        }
    }
    return 0;
}

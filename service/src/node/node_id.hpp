#pragma once

// The name a node goes by among the others: in health answers, logs and the keys it owns in the
// shared stores. Given with `--node-id`, or the host name and port, which no two nodes on one
// network share.

#include <cstdint>
#include <string>
#include <string_view>

namespace murmika::node {

// Letters, digits and ". _ : -", 1 to 64 of them: safe as part of a key or a log line.
bool is_valid_node_id(std::string_view id);

// "HOST:PORT" from the machine's host name, reduced to the characters above.
std::string default_node_id(std::uint16_t port);

}  // namespace murmika::node

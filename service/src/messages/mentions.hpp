#pragma once

#include <set>
#include <string>
#include <string_view>

namespace murmika::messages {

// Who a message mentions: "<@userId>" names a user, "<@&roleId>" a role.
struct Mentions {
    std::set<std::string> user_ids;
    std::set<std::string> role_ids;
    bool operator==(const Mentions&) const = default;
};

Mentions parse_mentions(std::string_view content);

}  // namespace murmika::messages

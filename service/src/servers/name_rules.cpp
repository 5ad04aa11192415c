#include "servers/name_rules.hpp"

#include "http/json_body.hpp"

namespace murmika::servers {

std::optional<std::string> valid_name(std::string_view raw, std::size_t maxLength) {
    auto name = http::trim(raw);
    if (name.empty() || http::utf8_length(name) > maxLength) return std::nullopt;
    if (name.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return name;
}

}  // namespace murmika::servers

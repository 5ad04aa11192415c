#pragma once

// What a route handler sees of an HTTP request. Kept free of the network library so areas
// compile quickly and can be tested with plain structs.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace murmika::http {

struct Request {
    std::string method;                          // "GET", "POST", ...
    std::string path;                            // percent-decoded path, without the query
    std::map<std::string, std::string> query;    // decoded query parameters (last one wins)
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
    std::map<std::string, std::string> params;  // path parameters, filled by the router
    std::string user_id;                        // the signed-in user; empty on public routes
    std::string remote_address;

    // Empty text when the header is absent.
    std::string header(std::string_view lower_case_name) const;
    std::optional<std::string> query_value(std::string_view name) const;
    // A path parameter declared by the route pattern; throws std::out_of_range otherwise.
    const std::string& param(std::string_view name) const;
};

// Splits "a=1&b=x%20y" into decoded pairs.
std::map<std::string, std::string> parse_query(std::string_view query);
// Percent-decoding; with plus_as_space, "+" becomes " " (form and query encoding).
// Returns nullopt for malformed escapes.
std::optional<std::string> percent_decode(std::string_view text, bool plus_as_space = false);

}  // namespace murmika::http

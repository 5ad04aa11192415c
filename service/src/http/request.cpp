/*
 * Decodes query strings and escaped text, and looks up a request's headers, query values and path
 * parameters. parse_query() cuts the raw text into pairs first and only then calls
 * percent_decode() on each half, so an escaped & or = stays part of its name or value. The three
 * lookups differ on a missing name: empty text, nullopt or an exception.
 */
#include "http/request.hpp"

#include <stdexcept>

namespace murmika::http {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Request::header(std::string_view lower_case_name) const {
    const auto found = headers.find(std::string(lower_case_name));
    return found == headers.end() ? std::string() : found->second;
}

std::optional<std::string> Request::query_value(std::string_view name) const {
    const auto found = query.find(std::string(name));
    if (found == query.end()) return std::nullopt;
    return found->second;
}

// The reference points into params and lasts only as long as that map entry.
const std::string& Request::param(std::string_view name) const {
    const auto found = params.find(std::string(name));
    if (found == params.end()) throw std::out_of_range("no path parameter " + std::string(name));
    return found->second;
}

std::optional<std::string> percent_decode(std::string_view text, bool plus_as_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // An escape needs two more characters: "%4" has size 2, so 0 + 2 >= 2 fails the whole
            // text, while "%41" passes and gives 4 * 16 + 1 = 65, "A".
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_as_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::map<std::string, std::string> parse_query(std::string_view query) {
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        auto key = percent_decode(pair.substr(0, eq), true);
        auto value = percent_decode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
        // A pair with a malformed escape in either half is dropped and the other pairs are kept;
        // "a" without = is stored with an empty value.
        if (key && value) out[std::move(*key)] = std::move(*value);
    }
    return out;
}

}  // namespace murmika::http

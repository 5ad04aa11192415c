/*
 * Turns a parsed request head into a Request and sorts read errors into broken requests and mere
 * disconnects. Decoding stops with nullopt at a bad path, before the query or headers are looked
 * at. The client address comes last because it reads the header map filled just before.
 */
#include "http/request_decoding.hpp"

#include <boost/beast/http/error.hpp>
#include <cctype>

namespace murmika::http {

bool is_malformed_request(const boost::beast::error_code& ec) {
    namespace bhttp = boost::beast::http;
    // Parser errors share one category, so the four codes that mean an ended or incomplete stream
    // are excluded by name.
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
           ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message &&
           ec != bhttp::error::need_more && ec != bhttp::error::need_buffer;
}

std::optional<Request> decode_request_head(const boost::beast::http::request_header<>& raw,
                                           const std::string& peer,
                                           const TrustedProxies& trusted_proxies) {
    Request request;
    request.method = std::string(raw.method_string());
    const auto target = raw.target();
    const auto question = target.find('?');
    // The query is split off before decoding, so /a%3Fb?c=1 gives the path /a?b and the query c=1.
    const auto decoded = percent_decode(target.substr(0, question));
    if (!decoded || decoded->empty() || decoded->front() != '/') return std::nullopt;
    request.path = *decoded;
    if (question != std::string_view::npos)
        request.query = parse_query(target.substr(question + 1));
    for (const auto& field : raw) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        request.headers[name] = std::string(field.value());
    }
    request.remote_address =
        client_address(peer, request.header("x-forwarded-for"), trusted_proxies);
    return request;
}

}  // namespace murmika::http

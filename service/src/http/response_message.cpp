/*
 * Converts a Response into a Beast message held by shared_ptr, using a file body when a file is
 * set and opens, and a string body otherwise. The status is returned beside the message because it
 * may differ from the one the handler chose.
 */
#include "http/response_message.hpp"

namespace murmika::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;

template <typename Message>
void fill_common(Message& message, const Response& response, bool keep_alive) {
    if (!response.content_type.empty()) {
        message.set(bhttp::field::content_type, response.content_type);
    }
    // insert keeps repeated names, such as two Set-Cookie headers, where set would leave only the
    // last.
    for (const auto& [name, value] : response.headers) message.insert(name, value);
    message.set("X-Content-Type-Options", "nosniff");
    message.keep_alive(keep_alive);
}

}  // namespace

ResponseMessage make_response_message(Response response, unsigned version, bool keep_alive,
                                      bool head_only) {
    if (response.file && head_only) response.file.reset();
    if (response.file) {
        bhttp::file_body::value_type body;
        beast::error_code ec;
        body.open(response.file->c_str(), beast::file_mode::scan, ec);
        if (!ec) {
            auto message = std::make_shared<bhttp::response<bhttp::file_body>>(
                std::piecewise_construct, std::make_tuple(std::move(body)),
                std::make_tuple(static_cast<bhttp::status>(response.status), version));
            fill_common(*message, response, keep_alive);
            message->prepare_payload();
            return {std::move(message), response.status};
        }
        // The whole response is replaced, so the handler's own headers and status go too, and the
        // 404 is sent through the string branch below.
        response = Response::error(404, "common.resource_not_found",
                                   "The requested resource does not exist.");
    }
    auto message = std::make_shared<bhttp::response<bhttp::string_body>>(
        static_cast<bhttp::status>(response.status), version);
    fill_common(*message, response, keep_alive);
    message->body() = std::move(response.body);
    message->prepare_payload();
    // Cleared only after prepare_payload has set Content-Length, so a HEAD answer for a 12-byte
    // body still announces 12 but carries no bytes.
    if (head_only) message->body().clear();
    return {std::move(message), response.status};
}

}  // namespace murmika::http

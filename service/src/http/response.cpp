/*
 * Builds the answers handlers return, each from a default Response. The json, text, error and
 * no_content factories fill in a finished answer, while after and later only store a callable. For
 * those two the status and body keep their defaults and are not the answer, which comes from
 * running the callable.
 */
#include "http/response.hpp"

namespace murmika::http {

Response Response::json(const nlohmann::json& value, int status) {
    Response response;
    response.status = status;
    response.content_type = "application/json; charset=utf-8";
    // Replace invalid UTF-8 rather than failing the whole answer on one stored odd byte.
    response.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

Response Response::no_content() {
    Response response;
    response.status = 204;
    return response;
}

Response Response::error(int status, std::string_view code, std::string_view message,
                         const nlohmann::json& metadata) {
    // With the default metadata, error(404, "x", "y") has the body
    // {"code":"x","message":"y","metadata":{}}.
    return json({{"code", code}, {"message", message}, {"metadata", metadata}}, status);
}

Response Response::text(int status, std::string body) {
    Response response;
    response.status = status;
    response.content_type = "text/plain; charset=utf-8";
    response.body = std::move(body);
    return response;
}

Response Response::after(std::function<std::function<Response()>()> work) {
    Response response;
    response.off_thread = std::move(work);
    return response;
}

Response Response::later(std::function<void(Responder)> start) {
    Response response;
    response.deferred = std::move(start);
    return response;
}

}  // namespace murmika::http

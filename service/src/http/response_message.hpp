#pragma once

// A Response as the message written for it: a file body for a served file (opened here; one
// that cannot be opened answers 404), a string body otherwise, with the headers every answer
// carries.

#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <variant>

#include "http/response.hpp"

namespace murmika::http {

// The protocol version answers use when the request's own is not known (yet).
inline constexpr unsigned kHttp11 = 11;

struct ResponseMessage {
    std::variant<std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>>,
                 std::shared_ptr<boost::beast::http::response<boost::beast::http::file_body>>>
        message;
    int status = 0;
};

// `head_only`: the answer to HEAD, with the headers of the full answer and no body.
ResponseMessage make_response_message(Response response, unsigned version, bool keep_alive,
                                      bool head_only);

}  // namespace murmika::http

#pragma once

// A request body taken as it arrives instead of whole: the listener feeds it in pieces, so a
// large upload never sits in memory and can be refused at its first wrong byte.

#include <memory>
#include <optional>
#include <string_view>

#include "http/response.hpp"

namespace murmika::http {

class BodySink {
  public:
    virtual ~BodySink() = default;
    // nullopt while the body is welcome; the answer once it has been refused (the rest of the
    // body is then dropped).
    virtual std::optional<Response> feed(std::string_view bytes) = 0;
    // After the last byte: the answer.
    virtual Response finish() = 0;
};

// What a streamed route answers once the request head is known: a sink for the body, or the
// answer when the request is refused before its body is read.
struct StreamStart {
    std::unique_ptr<BodySink> sink;
    std::optional<Response> refused;
};

}  // namespace murmika::http

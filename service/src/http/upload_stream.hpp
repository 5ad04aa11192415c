#pragma once

// A request body taken in pieces by a route's sink (uploads), never whole in memory. The
// session does the reading; this keeps the parser, the piece being read, the sink and the
// upload's place, and says after each read what comes next.

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "http/body_sink.hpp"
#include "http/connection_places.hpp"
#include "http/response.hpp"

namespace murmika::http {

// Body bytes still to come; `kUnannounced` when the request did not say (chunked).
inline constexpr std::uint64_t kUnannounced = std::numeric_limits<std::uint64_t>::max();
inline std::uint64_t body_left(const boost::optional<std::uint64_t>& length,
                               std::uint64_t read = 0) {
    if (!length) return kUnannounced;
    return *length > read ? *length - read : 0;
}

class UploadStream {
  public:
    using Parser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

    // Takes over the parser that read the head; holds one of `active_uploads` while it lives.
    UploadStream(boost::beast::http::request_parser<boost::beast::http::string_body>&& head,
                 std::unique_ptr<BodySink> sink, std::size_t& active_uploads);

    // Points the parser at a fresh piece; call before each read.
    Parser& prepare_read();

    struct Next {
        enum class Kind { read_more, answer, refuse, abandon } kind;
        std::optional<Response> response;  // for answer and refuse
        std::uint64_t body_left = 0;       // for refuse: bytes the client is still sending
        bool malformed = false;            // for abandon: the framing broke
    };
    // After a read finished with `ec`: hands the piece to the sink.
    Next after_read(boost::beast::error_code ec);

  private:
    Parser parser_;
    std::vector<char> piece_;
    std::unique_ptr<BodySink> sink_;
    CountedPlace place_;
    std::uint64_t streamed_ = 0;
};

}  // namespace murmika::http

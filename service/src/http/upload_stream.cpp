/*
 * Feeds a request body to a sink piece by piece. prepare_read() lends the parser a buffer, the
 * caller reads into it, and after_read() passes the bytes on and says whether to read more,
 * answer, refuse or abandon. The two must alternate, because the byte count is derived from the
 * room left in the buffer.
 */
#include "http/upload_stream.hpp"

#include <boost/beast/http/error.hpp>

#include "http/request_decoding.hpp"

namespace murmika::http {
namespace {

namespace bhttp = boost::beast::http;

constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

UploadStream::UploadStream(bhttp::request_parser<bhttp::string_body>&& head,
                           std::unique_ptr<BodySink> sink, std::size_t& active_uploads)
    : parser_(std::move(head)), sink_(std::move(sink)), place_(active_uploads) {}

UploadStream::Parser& UploadStream::prepare_read() {
    piece_.resize(kPieceBytes);
    auto& body = parser_.get().body();
    body.data = piece_.data();
    body.size = piece_.size();
    return parser_;
}

UploadStream::Next UploadStream::after_read(boost::beast::error_code ec) {
    // A filled piece is reported as need_buffer, which is an ordinary end of a read here.
    if (ec == bhttp::error::need_buffer) ec = {};
    // The parser leaves the free room in `size`: 65536 offered with 60000 left means 5536 bytes
    // arrived.
    const auto used = piece_.size() - parser_.get().body().size;
    streamed_ += used;
    const auto left = body_left(parser_.content_length(), streamed_);
    if (ec == bhttp::error::body_limit) {
        return {Next::Kind::refuse,
                Response::error(413, "common.payload_too_large", "The request body is too large."),
                left, false};
    }
    if (ec) {
        // The client went away or broke the framing; nothing is kept.
        return {Next::Kind::abandon, std::nullopt, 0, is_malformed_request(ec)};
    }
    if (used > 0) {
        if (auto refused = sink_->feed(std::string_view(piece_.data(), used))) {
            return {Next::Kind::refuse, std::move(*refused), left, false};
        }
    }
    if (parser_.is_done()) return {Next::Kind::answer, sink_->finish(), 0, false};
    return {Next::Kind::read_more, std::nullopt, 0, false};
}

}  // namespace murmika::http

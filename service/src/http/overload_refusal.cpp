/*
 * Writes one fixed 503 to a socket and then lets it go. refuse_overload keeps no pointer to the
 * Refusal it creates: the handler of the pending write holds the reference, so the object lives
 * until that write succeeds, fails or times out. Its destructor then calls the callback, which
 * covers all of these outcomes in one place.
 */
#include "http/overload_refusal.hpp"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <memory>

#include "http/response.hpp"
#include "http/response_message.hpp"

namespace murmika::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = boost::asio::ip::tcp;

constexpr auto kWriteTimeout = std::chrono::seconds(5);

class Refusal : public std::enable_shared_from_this<Refusal> {
  public:
    Refusal(tcp::socket socket, std::function<void()> done)
        : stream_(std::move(socket)), done_(std::move(done)) {
        auto busy = Response::error(503, "common.service_busy",
                                    "The service is at its connection limit. Try again shortly.");
        busy.headers.emplace_back("Retry-After", "5");
        // An error answer has no file, so make_response_message takes its string-body branch and
        // std::get<0> finds that alternative.
        message_ = std::get<0>(
            make_response_message(std::move(busy), kHttp11, /*keep_alive=*/false, false).message);
    }
    ~Refusal() {
        if (done_) done_();
    }
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;

    void start() {
        stream_.expires_after(kWriteTimeout);
        // async_write does not copy the message; message_ keeps it alive because the handler's
        // self keeps this object alive.
        bhttp::async_write(stream_, *message_,
                           [self = shared_from_this()](beast::error_code, std::size_t) {
                               beast::error_code ignored;
                               self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                           });
    }

  private:
    beast::tcp_stream stream_;
    std::function<void()> done_;
    std::shared_ptr<bhttp::response<bhttp::string_body>> message_;
};

}  // namespace

void refuse_overload(tcp::socket socket, std::function<void()> done) {
    std::make_shared<Refusal>(std::move(socket), std::move(done))->start();
}

}  // namespace murmika::http

/*
 * Serves canned HTTP answers from a background thread, so that fetching code can be tested against
 * a real socket. The constructor binds a port picked by the system and starts the thread, which
 * handles one connection at a time: read the request head, pass its path to the responder, write
 * back the string, close. The responder runs on that thread, so state it shares with the test
 * needs its own synchronisation. Destruction sets a flag, connects once to unblock the accept, and
 * joins.
 */
#pragma once

// A one-thread HTTP server on 127.0.0.1 for tests of code that fetches pages.

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace murmika::test_support {

// A one-thread HTTP server on 127.0.0.1 that answers every request with `respond(path)`, written
// raw so a test can send any status, header or body (or nothing at all).
class TestServer {
  public:
    using Responder = std::function<std::string(const std::string& path)>;

    explicit TestServer(Responder respond)
        : acceptor_(io_,
                    boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)),
          respond_(std::move(respond)) {
        // Started in the constructor body, once the acceptor, responder and flag are ready for
        // serve().
        thread_ = std::thread([this] { serve(); });
    }
    ~TestServer() {
        stopping_ = true;
        boost::system::error_code ignored;
        // Wake the blocking accept.
        boost::asio::ip::tcp::socket poke(io_);
        poke.connect(acceptor_.local_endpoint(), ignored);
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
    }

  private:
    void serve() {
        while (!stopping_) {
            boost::asio::ip::tcp::socket socket(io_);
            boost::system::error_code error;
            acceptor_.accept(socket, error);
            if (error || stopping_) return;
            boost::asio::streambuf request;
            boost::asio::read_until(socket, request, "\r\n\r\n", error);
            if (error) continue;
            std::istream lines(&request);
            std::string method, path;
            lines >> method >> path;
            const auto answer = respond_(path);
            // The answer "HANG" keeps the client waiting 1.5 seconds, then closes without a byte.
            // Destroying the server meanwhile waits for the sleep to end.
            if (answer == "HANG") {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                continue;
            }
            boost::asio::write(socket, boost::asio::buffer(answer), error);
            socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
        }
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    Responder respond_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// `extra` holds complete header lines, each with its own \r\n, because the blank line ending the
// head follows it directly.
inline std::string http_answer(const std::string& status, const std::string& type,
                               const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extra + "\r\n" + body;
}

}  // namespace murmika::test_support

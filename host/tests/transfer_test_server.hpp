#pragma once
// A small HTTP/1.1 server inside the test process (one connection per request), optionally over
// TLS with a self-signed certificate made at start. Handlers see each request and say what to
// answer; every request is recorded for later checks.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace murmika::testing {

struct TestRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct TestResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool announce_length = true;         // false: no Content-Length, body ends with the connection
    std::chrono::milliseconds delay{0};  // wait before answering (cut short when the server stops)
    std::size_t chunk_size = 0;          // > 0: send the body in pieces of this size
};

using TestHandler = std::function<TestResponse(const TestRequest&)>;

class TestHttpServer {
  public:
    struct Options {
        bool tls = false;
        std::string address = "127.0.0.1";  // a loopback address; 127.0.0.2 is "not local"
    };

    explicit TestHttpServer(TestHandler handler);
    TestHttpServer(TestHandler handler, Options options);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" (or https, or with `host` in place of the address).
    std::string origin(const std::string& host = "") const;
    std::vector<TestRequest> requests() const;

  private:
    struct Tls;
    void accept_loop();
    void serve(int fd);
    bool sleep_unless_stopped(std::chrono::milliseconds delay);

    TestHandler handler_;
    Options options_;
    std::unique_ptr<Tls> tls_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_cv_;
    bool stopping_ = false;
    std::vector<std::thread> connections_;
    std::vector<TestRequest> requests_;
};

// Parses a multipart/form-data body into its parts (headers in lower case, content).
struct FormPart {
    std::map<std::string, std::string> headers;
    std::string content;
};
std::vector<FormPart> parse_multipart(const std::string& content_type, const std::string& body);

}  // namespace murmika::testing

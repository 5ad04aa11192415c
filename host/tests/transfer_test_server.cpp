/*
 * Runs an HTTP/1.1 server on a free loopback port, so that tests can drive a real client over real
 * sockets. The constructor binds and starts an accepting thread, which gives each connection a
 * thread of its own; that thread reads one request, records it, asks the handler for the answer,
 * sends it and closes. One mutex guards the recorded requests, the list of threads and the stop
 * flag. Destruction sets the flag, ends the accepting thread and then joins the connection
 * threads. A separate helper splits multipart bodies into parts.
 */
#include "transfer_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace murmika::testing {
namespace {

std::string lower(std::string text) {
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 413:
            return "Content Too Large";
        case 500:
            return "Internal Server Error";
        default:
            // Any other status still gets a valid status line, for example "201 Status"; clients
            // act on the number.
            return "Status";
    }
}

// Reads and writes over a plain socket or a TLS session.
class Stream {
  public:
    Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    long read(char* buffer, std::size_t size) {
        if (ssl_) return SSL_read(ssl_, buffer, static_cast<int>(size));
        return ::recv(fd_, buffer, size, 0);
    }
    bool write(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // Either call may take fewer bytes than offered, so the loop goes on from `sent`.
            // MSG_NOSIGNAL makes a send to a closed peer return an error where it would otherwise
            // raise SIGPIPE and end the test process.
            const long n =
                ssl_ ? SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                     : ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    // Both handles are borrowed: serve() frees the session and closes the descriptor. A null
    // `ssl_` selects the plain socket calls.
    int fd_;
    SSL* ssl_;
};

}  // namespace

struct TestHttpServer::Tls {
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

namespace {

// A throwaway self-signed certificate for localhost and 127.0.0.1 (curl would accept it only
// when told not to verify, which is exactly what the tests check).
void make_self_signed(SSL_CTX* context) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, so a small clock step does not make the
    // certificate "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equal to subject is what makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name,
                                              "DNS:localhost,IP:127.0.0.1,IP:127.0.0.2,IP:::1");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes after every field and extension is set, because the signature covers them all.
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(context, cert);
    SSL_CTX_use_PrivateKey(context, key);
    // The context took its own references to the certificate and key, so these calls only drop the
    // local ones.
    X509_free(cert);
    EVP_PKEY_free(key);
}

}  // namespace

TestHttpServer::TestHttpServer(TestHandler handler)
    : TestHttpServer(std::move(handler), Options{}) {}

TestHttpServer::TestHttpServer(TestHandler handler, Options options)
    : handler_(std::move(handler)), options_(std::move(options)) {
    if (options_.tls) {
        tls_ = std::make_unique<Tls>();
        tls_->context = SSL_CTX_new(TLS_server_method());
        make_self_signed(tls_->context);
    }
    // A colon occurs only in IPv6 literals, so it is enough to tell the two address families
    // apart.
    const bool v6 = options_.address.find(':') != std::string::npos;
    listen_fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (v6) {
        // The port stays 0 from the zero initialisation, so the kernel picks a free one;
        // getsockname then reads back which.
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        inet_pton(AF_INET6, options_.address.c_str(), &address.sin6_addr);
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("bind failed");
        }
        socklen_t length = sizeof address;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin6_port);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, options_.address.c_str(), &address.sin_addr);
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("bind failed");
        }
        socklen_t length = sizeof address;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ::listen(listen_fd_, 64);
    // Started last, since the loop uses the listening socket and connection threads use the TLS
    // context and handler.
    acceptor_ = std::thread([this] { accept_loop(); });
}

TestHttpServer::~TestHttpServer() {
    {
        // The flag changes under the mutex so that a connection between testing it and starting to
        // wait cannot miss the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_cv_.notify_all();
    ::shutdown(listen_fd_, SHUT_RDWR);
    // Shutting the listening socket down makes the blocked accept fail, which ends the loop. Only
    // after this join can no new connection thread be added.
    acceptor_.join();
    ::close(listen_fd_);
    // The threads are moved out and joined without the lock, because serve() itself takes the
    // mutex to record a request or to sleep.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& connection : connections) connection.join();
}

std::string TestHttpServer::origin(const std::string& host) const {
    std::string shown = host;
    if (shown.empty()) {
        shown = options_.address.find(':') != std::string::npos ? "[" + options_.address + "]"
                                                                : options_.address;
    }
    return std::string(options_.tls ? "https" : "http") + "://" + shown + ":" +
           std::to_string(port_);
}

std::vector<TestRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestHttpServer::accept_loop() {
    while (true) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        // A connection accepted just as the server stops is closed here, under the same lock as
        // the flag, so no thread starts after shutdown.
        if (stopping_) {
            ::close(fd);
            return;
        }
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

bool TestHttpServer::sleep_unless_stopped(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    // True when the whole delay passed, false when the server is stopping; if it already is, this
    // returns at once.
    return !stopped_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void TestHttpServer::serve(int fd) {
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_->context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    Stream stream(fd, ssl);
    std::string data;
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    // A read may end anywhere, even inside the blank line, so the whole buffer is searched again
    // after each one. A peer that closes early leaves `head_end` at npos and nothing is recorded.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = stream.read(buffer, sizeof buffer);
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    if (head_end != std::string::npos) {
        TestRequest request;
        const std::string head = data.substr(0, head_end);
        std::size_t line_end = head.find("\r\n");
        const std::string request_line = head.substr(0, line_end);
        const std::size_t first_space = request_line.find(' ');
        const std::size_t second_space = request_line.find(' ', first_space + 1);
        request.method = request_line.substr(0, first_space);
        request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
        // `line_end` is the CRLF before the next header. For "GET /m HTTP/1.1" it starts at 15, so
        // the first header begins at 17; the last header finds no further CRLF and ends the loop.
        while (line_end != std::string::npos && line_end < head.size()) {
            const std::size_t next = head.find("\r\n", line_end + 2);
            const std::string line = head.substr(
                line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // A repeated header overwrites the earlier value.
                request.headers[lower(line.substr(0, colon))] = value;
            }
            line_end = next;
        }
        // The read that completed the head may already hold some of the body, so the loop below
        // fetches only what Content-Length still lacks.
        request.body = data.substr(head_end + 4);
        std::size_t wanted = 0;
        if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
            wanted = std::stoul(it->second);
        }
        while (request.body.size() < wanted) {
            const long n = stream.read(buffer, sizeof buffer);
            if (n <= 0) break;
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        {
            // Recorded before the handler runs, so a client that has its answer can count on
            // requests() holding the request.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // Called without the lock on the connection's thread, so handlers of several connections
        // may run at once, and whatever they capture by reference must outlive the server.
        const TestResponse response = handler_(request);
        if (response.delay.count() == 0 || sleep_unless_stopped(response.delay)) {
            std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                              reason(response.status) + "\r\nConnection: close\r\n";
            for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
            if (response.announce_length) {
                out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
            }
            out += "\r\n";
            if (response.chunk_size == 0) {
                out += response.body;
                stream.write(out);
            } else {
                bool ok = stream.write(out);
                // These are plain slices of the body, not HTTP chunked encoding: 150 bytes at size
                // 64 go out as 64, 64 and 22. The pause makes it likely that the client receives
                // them separately.
                for (std::size_t at = 0; ok && at < response.body.size();
                     at += response.chunk_size) {
                    ok = stream.write(response.body.substr(at, response.chunk_size));
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        }
    }
    if (ssl) {
        // Sends the TLS close notice, which lets a client tell a complete body without
        // Content-Length from a broken connection.
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

std::vector<FormPart> parse_multipart(const std::string& content_type, const std::string& body) {
    std::vector<FormPart> parts;
    const std::size_t at = content_type.find("boundary=");
    if (at == std::string::npos) return parts;
    // Everything after "boundary=" counts as the boundary, so it must be the last parameter and
    // unquoted.
    const std::string delimiter = "--" + content_type.substr(at + 9);
    std::size_t position = body.find(delimiter);
    while (position != std::string::npos) {
        position += delimiter.size();
        // Two dashes right after the delimiter mark the end of the body.
        if (body.compare(position, 2, "--") == 0) break;
        position += 2;  // CRLF after the delimiter
        const std::size_t head_end = body.find("\r\n\r\n", position);
        const std::size_t next = body.find("\r\n" + delimiter, head_end);
        // A part without a blank line or a following delimiter is dropped, and the parts before it
        // are kept.
        if (head_end == std::string::npos || next == std::string::npos) break;
        FormPart part;
        std::size_t line = position;
        while (line < head_end) {
            std::size_t eol = body.find("\r\n", line);
            if (eol > head_end) eol = head_end;
            const std::string text = body.substr(line, eol - line);
            const std::size_t colon = text.find(':');
            if (colon != std::string::npos) {
                std::string value = text.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                part.headers[lower(text.substr(0, colon))] = value;
            }
            line = eol + 2;
        }
        // In "--B", CRLF, "A: b", blank line, "hi", CRLF, "--B--" the head ends at 9 and the next
        // delimiter's CRLF is at 15, so the content is 15 - 9 - 4 = 2 bytes.
        part.content = body.substr(head_end + 4, next - head_end - 4);
        parts.push_back(std::move(part));
        position = next + 2;
    }
    return parts;
}

}  // namespace murmika::testing

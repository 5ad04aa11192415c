#pragma once
// One HTTP exchange per client, built fresh for every transfer. Certificate checks are relaxed
// only for https on the local development hosts, and only for the hop that goes there: redirects
// are followed here, one hop at a time, so a relaxed local request that is redirected elsewhere
// is verified normally again (libcurl would keep the first hop's settings for the whole chain).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "links/web_url.hpp"

namespace murmika::transfer {

inline constexpr const char* kClientBuildFailed = "Yükleme istemcisi hazırlanamadı.";

// https on localhost, 127.0.0.1, [::1] or the container runtimes' names for their host machine.
bool is_local_development_url(const links::WebUrl& url);

// https on localhost, 127.0.0.1 or [::1]: names that can only mean this machine.
bool is_loopback_https_url(const links::WebUrl& url);

// Which hops may skip certificate checks (a development server's self-signed certificate).
enum class CertificateRelaxation {
    LocalDevelopmentHosts,  // is_local_development_url
    LoopbackOnly,           // is_loopback_https_url
};

// Reads the request body at `offset` into `into`: how many bytes (0 only at the end), or nullopt to
// abandon the request. May wait for bytes that are still arriving.
using BodyReadAt =
    std::function<std::optional<std::size_t>(std::uint64_t offset, std::span<std::byte> into)>;

struct RequestBody {
    std::uint64_t size = 0;
    BodyReadAt read_at;
};

// A body made of consecutive pieces, borrowed: their owners outlive the request, so a large file
// is never copied whole.
RequestBody body_of_pieces(std::vector<std::span<const std::byte>> pieces);

struct HttpRequest {
    std::string method = "GET";
    std::vector<std::string> headers;  // "Name: value"
    // Sent when not empty (or when method is POST).
    RequestBody body;
    // Whole-exchange limit including redirects; none by default.
    std::optional<std::chrono::milliseconds> time_limit;
    // Gives up when no byte arrives for this long (a stalled server); none by default.
    std::optional<std::chrono::seconds> stall_limit;
    // Every hop, redirects included, must be https.
    bool https_only = false;
    // When set, a redirect is followed only to an address it accepts; any other is a failure.
    std::function<bool(const links::WebUrl& next)> may_redirect_to;
    CertificateRelaxation relaxation = CertificateRelaxation::LocalDevelopmentHosts;
};

struct HttpResponseHead {
    long status = 0;
    std::optional<std::uint64_t> content_length;  // as announced, when announced
};

enum class HttpFailureKind {
    Transport,  // nothing usable came back: connect, TLS, protocol, too many redirects
    Body,       // a final answer started but its body broke off
    TimedOut,   // the time limit passed
    Aborted,    // the body sink asked to stop
};

struct HttpFailure {
    HttpFailureKind kind;
    std::string cause;  // for logs only
};

// Receives the final response's body piece by piece; returning false aborts the transfer.
// `head` is the final response's head (redirect bodies are never delivered).
using BodySink = std::function<bool(const HttpResponseHead& head, std::span<const std::byte>)>;

class HttpClient {
  public:
    // build_local_aware_http_client: a client for requests that start at `target`.
    static Result<HttpClient> build(const links::WebUrl& target);

    // Sends the request, following up to kMaxRedirects redirects. Answers the final status.
    Result<HttpResponseHead, HttpFailure> send(const links::WebUrl& url, const HttpRequest& request,
                                               const BodySink& sink);

    static constexpr int kMaxRedirects = 10;

  private:
    struct CurlCleanup {
        void operator()(void* handle) const;
    };
    explicit HttpClient(void* handle) : handle_(handle) {}
    std::unique_ptr<void, CurlCleanup> handle_;
};

}  // namespace murmika::transfer

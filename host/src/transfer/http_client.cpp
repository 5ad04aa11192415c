/*
 * Runs one HTTP request on a libcurl easy handle and follows redirects itself, as a loop of
 * separate transfers. HttpClient::build makes the handle; send resets and configures it anew for
 * each hop, so one hop's options do not reach the next. While a transfer runs, the callbacks work
 * on a HopState and a BodyReader on send's stack: on_header notes when the final answer begins,
 * on_body passes its bytes to the caller's sink, and on_read and on_seek serve the request body.
 * Afterwards send reads the HopState to choose between a result and a kind of failure.
 */
#include "transfer/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

namespace murmika::transfer {
namespace {

using Clock = std::chrono::steady_clock;

// In bytes, for both the receive and the upload buffer. curl_easy_setopt is variadic and reads
// these options as long, so the type matters.
constexpr long kTransferBufferSize = 512L * 1024;

// Hosts a developer's own machine answers to: loopback, and the names under which Docker
// ("host.docker.internal") and Podman ("host.containers.internal") let a container reach it.
constexpr std::array<std::string_view, 5> kLocalDevelopmentHosts{
    "localhost", "127.0.0.1", "[::1]", "host.docker.internal", "host.containers.internal"};

// Must run before the first curl_easy_init; call_once makes threads that arrive together wait
// until the one global setup is done.
void ensure_curl_ready() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// 300 and 304 are left out, so send hands them to the caller as final answers.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one hop learns while libcurl runs it; shared with the callbacks.
struct HopState {
    CURL* curl = nullptr;
    const BodySink* sink = nullptr;
    HttpResponseHead head;
    bool final_head = false;  // the head of a non-interim, non-redirect answer has ended
    // Set by on_body when the sink stops, so that send can tell this from a write error of
    // libcurl's own.
    bool aborted = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* hop = static_cast<HopState*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    // libcurl delivers one header line per call, and the empty line ends a head. One transfer can
    // have several heads: with 100 and then 200, the first empty line is passed over and the
    // second sets final_head.
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(hop->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && !is_redirect(status)) {
            hop->head.status = status;
            curl_off_t announced = -1;
            curl_easy_getinfo(hop->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            // libcurl reports -1 when no length was announced, which leaves content_length empty;
            // an announced 0 is kept.
            if (announced >= 0) hop->head.content_length = static_cast<std::uint64_t>(announced);
            hop->final_head = true;
        }
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* hop = static_cast<HopState*>(user);
    const std::size_t length = size * count;
    // Returning the full length tells libcurl the bytes were consumed, so they are dropped without
    // ending the transfer. An empty sink drops the final body the same way.
    if (!hop->final_head || hop->sink == nullptr || !*hop->sink) return length;  // redirect body
    const std::span<const std::byte> piece(reinterpret_cast<const std::byte*>(data), length);
    // Nothing may escape into libcurl: a sink that throws (out of memory) ends the transfer.
    bool keep_going = false;
    try {
        keep_going = (*hop->sink)(hop->head, piece);
    } catch (...) {
        keep_going = false;
    }
    if (!keep_going) {
        hop->aborted = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

// Feeds the request body to libcurl; rewound for every hop and every retry.
struct BodyReader {
    const RequestBody* body = nullptr;
    std::uint64_t offset = 0;
};

std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* reader = static_cast<BodyReader*>(user);
    // Never asks for more than the declared size: with size 1000, offset 900 and a buffer of 512,
    // room is 100. At the end it is 0, which libcurl takes as the end of the body.
    const auto room = std::min<std::uint64_t>(size * count, reader->body->size - reader->offset);
    if (room == 0) return 0;
    std::optional<std::size_t> read;
    try {
        read = reader->body->read_at(reader->offset,
                                     std::span<std::byte>(reinterpret_cast<std::byte*>(buffer),
                                                          static_cast<std::size_t>(room)));
    } catch (...) {
        read.reset();  // nothing may escape into libcurl
    }
    if (!read || *read == 0) return CURL_READFUNC_ABORT;  // short of the announced size
    reader->offset += *read;
    return *read;
}

// libcurl calls this to rewind when it has to send the body again within one transfer. Only
// absolute positions are accepted; one equal to the size is valid and makes the next on_read
// answer 0.
int on_seek(void* user, curl_off_t offset, int origin) {
    auto* reader = static_cast<BodyReader*>(user);
    if (origin != SEEK_SET || offset < 0 ||
        static_cast<std::uint64_t>(offset) > reader->body->size) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    reader->offset = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

bool is_content_type_header(std::string_view header) {
    constexpr std::string_view kName = "content-type:";
    if (header.size() < kName.size()) return false;
    for (std::size_t i = 0; i < kName.size(); ++i) {
        const char c = header[i];
        // Header names are case-insensitive, so ASCII capitals are folded by hand, whatever the
        // locale: "Content-Type: x" matches.
        const char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (folded != kName[i]) return false;
    }
    return true;
}

// Owns the list. libcurl keeps only the pointer, so the object has to outlive curl_easy_perform;
// the reset at the start of a hop drops the old pointer.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool add(const std::string& header) {
        curl_slist* grown = curl_slist_append(list, header.c_str());
        // On failure the old list is still intact and owned here, so it is replaced only after
        // this check.
        if (grown == nullptr) return false;
        list = grown;
        return true;
    }
};

}  // namespace

RequestBody body_of_pieces(std::vector<std::span<const std::byte>> pieces) {
    RequestBody body;
    for (const auto& piece : pieces) body.size += piece.size();
    // The closure owns the spans but not their bytes. With pieces of 10, 100 and 5 bytes, offset
    // 105 and room for 20, the first is skipped (offset 95), 5 bytes come from the second and 5
    // from the third, and the answer is 10.
    body.read_at = [pieces = std::move(pieces)](
                       std::uint64_t offset,
                       std::span<std::byte> into) -> std::optional<std::size_t> {
        std::size_t copied = 0;
        for (const auto& piece : pieces) {
            if (copied == into.size()) break;
            if (offset >= piece.size()) {
                offset -= piece.size();
                continue;
            }
            const auto n = std::min<std::size_t>(piece.size() - offset, into.size() - copied);
            std::memcpy(into.data() + copied, piece.data() + offset, n);
            copied += n;
            offset = 0;
        }
        return copied;
    };
    return body;
}

bool is_local_development_url(const links::WebUrl& url) {
    if (url.scheme != "https") return false;
    for (std::string_view host : kLocalDevelopmentHosts) {
        if (url.host == host) return true;
    }
    return false;
}

bool is_loopback_https_url(const links::WebUrl& url) {
    return url.scheme == "https" &&
           (url.host == "localhost" || url.host == "127.0.0.1" || url.host == "[::1]");
}

void HttpClient::CurlCleanup::operator()(void* handle) const {
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

// The target is only checked, not stored; send takes its own url.
Result<HttpClient> HttpClient::build(const links::WebUrl& target) {
    ensure_curl_ready();
    if (!target.is_web()) return fail(kClientBuildFailed);
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return fail(kClientBuildFailed);
    return HttpClient(curl);
}

Result<HttpResponseHead, HttpFailure> HttpClient::send(const links::WebUrl& url,
                                                       const HttpRequest& request,
                                                       const BodySink& sink) {
    CURL* curl = static_cast<CURL*>(handle_.get());
    // Taken once, before the first hop, so that time_limit covers the whole chain.
    const auto started = Clock::now();
    links::WebUrl hop_url = url;
    std::string method = request.method;
    const std::uint64_t body_size = request.body.size;
    bool send_body = method == "POST" || body_size > 0;

    // Hop 0 is the original request, so up to 11 requests go out; a redirect answered to the last
    // one ends in "too many redirects".
    for (int hop_number = 0; hop_number <= kMaxRedirects; ++hop_number) {
        // Clears the previous hop's options, above all relaxed certificate checks, while libcurl
        // keeps its open connections and caches.
        curl_easy_reset(curl);
        HeaderList headers;
        for (const auto& header : request.headers) {
            if (!send_body && is_content_type_header(header)) continue;  // body dropped on redirect
            if (!headers.add(header))
                return fail(HttpFailure{HttpFailureKind::Transport, "out of memory"});
        }
        HopState hop;
        hop.curl = curl;
        hop.sink = &sink;
        BodyReader body{&request.body, 0};

        curl_easy_setopt(curl, CURLOPT_URL, hop_url.href.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for timeouts, which does not work well with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
        // Large transfers: fewer callbacks and system calls than libcurl's 16 KiB default.
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kTransferBufferSize);
        // Holds for the first address too, whereas may_redirect_to below is asked only about
        // redirects.
        if (request.https_only && hop_url.scheme != "https") {
            return fail(HttpFailure{HttpFailureKind::Transport,
                                    "refused a plain http address: " + hop_url.href});
        }
        if (hop_number > 0 && request.may_redirect_to && !request.may_redirect_to(hop_url)) {
            return fail(HttpFailure{HttpFailureKind::Transport,
                                    "refused a redirect to " + hop_url.scheme + "://" +
                                        hop_url.host + ":" +
                                        std::to_string(hop_url.effective_port())});
        }
        // Judged on this hop's address, not the first one: under LoopbackOnly,
        // host.docker.internal is still fully verified.
        const bool relaxed = request.relaxation == CertificateRelaxation::LoopbackOnly
                                 ? is_loopback_https_url(hop_url)
                                 : is_local_development_url(hop_url);
        if (relaxed) {
            // A development server's self-signed certificate; only ever for this hop.
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        if (method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
        } else if (method != "GET") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (send_body) {
            // For a method such as PUT, CUSTOMREQUEST keeps the method word and this option only
            // makes libcurl send a body, which on_read supplies.
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_size));
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, on_read);
            curl_easy_setopt(curl, CURLOPT_READDATA, &body);
            curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, on_seek);
            curl_easy_setopt(curl, CURLOPT_SEEKDATA, &body);
            curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kTransferBufferSize);
            // A header without a value removes the one libcurl would add itself; otherwise a
            // larger upload may first wait for a 100 answer.
            if (!headers.add("Expect:")) {
                return fail(HttpFailure{HttpFailureKind::Transport, "out of memory"});
            }
        }
        // Set only after the last add, because the first append changes the list pointer from
        // null.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
        if (request.time_limit) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *request.time_limit - (Clock::now() - started));
            // libcurl reads a timeout of 0 as no limit, so a used-up one must fail here. With a
            // limit of 30 s and 12 s spent on earlier hops, 18000 ms are left.
            if (left.count() <= 0) {
                return fail(HttpFailure{HttpFailureKind::TimedOut, "deadline has elapsed"});
            }
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        }

        if (request.stall_limit) {
            // Less than 1 byte per second over the stall limit counts as a stall; the connect
            // phase gets the same limit separately.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                             static_cast<long>(request.stall_limit->count()));
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                             static_cast<long>(request.stall_limit->count()));
        }

        const CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK) {
            if (hop.aborted) return fail(HttpFailure{HttpFailureKind::Aborted, "transfer stopped"});
            if (code == CURLE_OPERATION_TIMEDOUT) {
                // libcurl reports one code for every kind of timeout, so the clock tells them
                // apart: with limits of 60 s overall and 10 s for stalls, a timeout after 25 s is
                // a stall.
                const bool whole_limit =
                    request.time_limit && Clock::now() - started >= *request.time_limit;
                return fail(HttpFailure{HttpFailureKind::TimedOut,
                                        whole_limit || !request.stall_limit
                                            ? "deadline has elapsed"
                                            : "no data arrived for " +
                                                  std::to_string(request.stall_limit->count()) +
                                                  " s"});
            }
            const auto kind = hop.final_head ? HttpFailureKind::Body : HttpFailureKind::Transport;
            return fail(HttpFailure{kind, curl_easy_strerror(code)});
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        // With FOLLOWLOCATION off, libcurl gives the redirect target here as an absolute URL. A
        // redirect status without one is final; on_header did not mark it, so the status is filled
        // in below and the sink saw no body.
        if (!is_redirect(status) || location == nullptr) {
            if (!hop.final_head) hop.head.status = status;
            return hop.head;
        }
        auto next = links::parse_web_url(location);
        if (!next || !next->is_web()) {
            return fail(HttpFailure{HttpFailureKind::Transport, "redirect to an unusable address"});
        }

        hop_url = std::move(*next);
        // Browsers' and libcurl's rule: 303 always turns into GET, 301 and 302 turn a POST into
        // GET.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            // HEAD stays HEAD. A 307 or 308 skips this block, so the method and body are kept and
            // a new BodyReader starts again at offset 0.
            if (method != "HEAD") method = "GET";
            send_body = false;
        }
    }
    return fail(HttpFailure{HttpFailureKind::Transport, "too many redirects"});
}

}  // namespace murmika::transfer

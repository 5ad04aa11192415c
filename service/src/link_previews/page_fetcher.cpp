/*
 * Downloads one page over HTTP with libcurl, one request per hop. For each hop fetch_page splits
 * the URL with parse_target, gets an address from checked_address and passes both to fetch_once,
 * which connects to that address only. A redirect sends the new URL through the same three steps,
 * so the order must stay: check first, connect after. All hops share one deadline and one stop
 * token, and any failure ends the fetch at once.
 */
#include "link_previews/page_fetcher.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>
#include <optional>

namespace murmika::link_previews {

namespace {

using boost::asio::ip::address;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
// Receives a string from curl_url_get, which the caller must release with curl_free.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

bool global_init() {
    // A local static is initialised once even when several threads arrive together. The result is
    // remembered, so a failed start is not tried again.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct Target {
    std::string url;
    std::string host;  // as curl names it (IPv6 literals in brackets)
    long port = 0;
};

// Splits a URL into what the check and the connection need, or returns nullopt. Without a
// guess-scheme flag, curl rejects text that has no scheme.
std::optional<Target> parse_target(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) return std::nullopt;
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    CurlText scheme, host, port, full;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK)
        return std::nullopt;
    const std::string scheme_text = scheme.text;
    if (scheme_text != "http" && scheme_text != "https") return std::nullopt;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) return std::nullopt;
    // Gives the scheme's own port when the URL names none, for example 443 for https.
    if (curl_url_get(handle.get(), CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
        return std::nullopt;
    }
    if (curl_url_get(handle.get(), CURLUPART_URL, &full.text, 0) != CURLUE_OK) return std::nullopt;
    Target target{full.text, host.text, std::strtol(port.text, nullptr, 10)};
    if (target.host.empty() || target.port <= 0 || target.port > 65535) return std::nullopt;
    return target;
}

// Every address the host has must pass: a name that also points inside is refused outright.
std::variant<address, FetchFailure> checked_address(const Target& target,
                                                    const AddressPolicy& may_connect) {
    std::string host = target.host;
    // make_address and the resolver want an IPv6 literal without brackets: "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    boost::system::error_code error;
    const auto literal = boost::asio::ip::make_address(host, error);
    // The host is already an address, so there is nothing to look up and the policy judges it
    // directly.
    if (!error) {
        if (!may_connect(literal)) return FetchFailure::refused_target;
        return literal;
    }
    // The synchronous resolve needs a context to exist but not to run.
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    const auto results = resolver.resolve(host, std::to_string(target.port), error);
    // Ruling out an empty result here is what guarantees that `chosen` is set after the loop.
    if (error || results.empty()) return FetchFailure::unresolvable;
    std::optional<address> chosen;
    for (const auto& entry : results) {
        const auto candidate = entry.endpoint().address();
        if (!may_connect(candidate)) return FetchFailure::refused_target;
        // The first address is the one to use, but the loop goes on because a later one can still
        // refuse the host.
        if (!chosen) chosen = candidate;
    }
    return *chosen;
}

struct Download {
    std::string body;
    std::size_t cap = 0;
    // Tells a transfer that on_body ended on purpose from a real write error.
    bool capped = false;
};

// curl calls this for each piece of the body. Any return value other than the piece's size makes
// curl stop with CURLE_WRITE_ERROR.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const std::size_t bytes = size * count;
    // The min keeps the unsigned subtraction from wrapping. With a cap of 524288 and 520000 bytes
    // held, a piece of 16384 has room for 4288: those are kept and the transfer ends.
    const std::size_t room = download.cap - std::min(download.cap, download.body.size());
    if (bytes > room) {
        download.body.append(data, room);
        download.capped = true;
        return 0;  // stops the transfer: enough has been read
    }
    download.body.append(data, bytes);
    return bytes;
}

bool is_html(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only the start is compared, so "Text/HTML; charset=utf-8" passes. A missing content type is
    // an empty string here and does not.
    return type.rfind("text/html", 0) == 0 || type.rfind("application/xhtml+xml", 0) == 0;
}

// The outcome of one request. `redirect` stays empty when the answer names no further address.
struct Hop {
    long status = 0;
    std::string redirect;
    std::string content_type;
    Download download;
};

using Clock = std::chrono::steady_clock;

// Asked by curl while it waits and transfers: a non-zero answer stops the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

// Time left, held between 1 ms and the cap: with a cap of 3000, 4500 left gives 3000, 1200 gives
// 1200 and -20 gives 1. Zero must not come out, since curl takes it as "use the default" rather
// than "no time". The cap must be at least 1 ms for the clamp to be valid.
long milliseconds_until(Clock::time_point deadline, std::chrono::milliseconds cap) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<long>(std::clamp(left, std::chrono::milliseconds(1), cap).count());
}

std::variant<Hop, FetchFailure> fetch_once(const Target& target, const address& pinned,
                                           const FetchLimits& limits, Clock::time_point deadline,
                                           const std::stop_token& stop) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return FetchFailure::network_error;
    std::string host = target.host;
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    const std::string pinned_text =
        pinned.is_v6() ? "[" + pinned.to_string() + "]" : pinned.to_string();
    // curl's form is host:port:address, with an IPv6 address in brackets. Host and port must match
    // those in the URL, or curl ignores the entry and does its own lookup.
    const std::string resolve_entry = host + ":" + std::to_string(target.port) + ":" + pinned_text;
    // curl keeps pointers to these lists instead of copying them, so they have to live until the
    // transfer is over.
    std::unique_ptr<curl_slist, ListDeleter> resolve(
        curl_slist_append(nullptr, resolve_entry.c_str()));
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, "Accept: text/html,application/xhtml+xml;q=0.9,*/*;q=0.1"));

    Hop hop;
    hop.download.cap = limits.max_bytes;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, target.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are only reported, not followed, so that fetch_page can check each new target.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.get());
    // Turns off proxies, including those from environment variables. Through a proxy, the pinned
    // address would not decide where the request goes.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    // Keeps curl from using signals for timeouts, which does not work in a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     milliseconds_until(deadline, limits.connect_timeout));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, milliseconds_until(deadline, limits.total_timeout));
    // curl calls the progress function only when this is switched off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stop);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "MurmikaLinkPreview/1.0");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop.download);

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_ABORTED_BY_CALLBACK) return FetchFailure::abandoned;
    if (code == CURLE_OPERATION_TIMEDOUT) return FetchFailure::timed_out;
    // A write error after reaching the cap counts as success: the start of the page is there, and
    // status and headers arrived before it.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && hop.download.capped)) {
        return FetchFailure::network_error;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
    char* location = nullptr;
    // curl gives the redirect target as an absolute URL. The text belongs to the handle, so it is
    // copied before the handle goes.
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        hop.redirect = location;
    }
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        hop.content_type = type;
    }
    return hop;
}

}  // namespace

FetchResult fetch_page(const std::string& url, const AddressPolicy& may_connect,
                       const FetchLimits& limits, std::stop_token stop) {
    if (!global_init()) return FetchFailure::network_error;
    const auto deadline = Clock::now() + limits.total_timeout;
    std::string next = url;
    // The first request is not a redirect, hence <=. With max_redirects at 5, up to six requests
    // are made, and a redirect in the sixth answer ends in too_many_redirects.
    for (int hop_index = 0; hop_index <= limits.max_redirects; ++hop_index) {
        if (stop.stop_requested()) return FetchFailure::abandoned;
        if (Clock::now() >= deadline) return FetchFailure::timed_out;
        const auto target = parse_target(next);
        if (!target) return FetchFailure::invalid_url;
        auto pinned = checked_address(*target, may_connect);
        if (auto* failure = std::get_if<FetchFailure>(&pinned)) return *failure;
        auto answer = fetch_once(*target, std::get<address>(pinned), limits, deadline, stop);
        if (auto* failure = std::get_if<FetchFailure>(&answer)) return *failure;
        auto& hop = std::get<Hop>(answer);
        if (hop.status >= 300 && hop.status < 400) {
            if (hop.redirect.empty()) return FetchFailure::http_error;
            next = hop.redirect;
            continue;
        }
        if (hop.status < 200 || hop.status >= 300) return FetchFailure::http_error;
        if (!is_html(hop.content_type)) return FetchFailure::not_html;
        // The URL is the one curl wrote back after parsing the last hop, so it can differ in form
        // from the link given even without a redirect.
        return FetchedPage{target->url, hop.content_type, std::move(hop.download.body)};
    }
    return FetchFailure::too_many_redirects;
}

}  // namespace murmika::link_previews

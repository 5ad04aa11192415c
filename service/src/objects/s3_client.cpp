/*
 * Sends signed HTTP requests to the object store through libcurl and builds presigned download
 * links. send() signs a list of headers and then hands that same list to curl, so what goes over
 * the wire matches what was signed. Callbacks gather the reply into an S3Answer, whose reached
 * flag turns true only after a complete transfer. presigned_get() does no network work; it signs
 * and assembles a URL.
 */
#include "objects/s3_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "auth/access_tokens.hpp"

namespace murmika::objects {
namespace {

constexpr std::string_view kEmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// Answers to HEAD, copy and DELETE are small; anything larger is not read further.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The static local runs the global setup once, even when several threads arrive together, and a
// failure is remembered for later calls.
bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Returning fewer bytes than curl delivered makes it abort the transfer, so a reply over the limit
// ends with reached still false.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* target) {
    auto& body = *static_cast<std::string*>(target);
    const auto bytes = size * count;
    if (body.size() + bytes > kMaxBodyBytes) return 0;
    body.append(data, bytes);
    return bytes;
}

// Curl calls this once per header line, including the status line and the closing blank line;
// having no colon, those two are skipped but still counted as consumed. "ETag: abc\r\n" is stored
// as {"etag", "abc"}.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* target) {
    auto& headers = *static_cast<Pairs*>(target);
    const std::string_view line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.remove_suffix(1);
        headers.emplace_back(std::move(name), std::string(value));
    }
    return size * count;
}

}  // namespace

// The comparison is exact, so name must be given in lower case; with repeated headers the first
// one wins.
std::optional<std::string> S3Answer::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

S3Client::S3Client(S3Location location, Credentials credentials)
    : location_(std::move(location)), credentials_(std::move(credentials)) {}

// The first eight characters of "20130524T000000Z" are the day, "20130524", which must agree with
// the timestamp being signed.
SigningKey S3Client::signing_key(std::int64_t at) const {
    return SigningKey(credentials_, amz_date(at).substr(0, 8), location_.region);
}

S3Answer S3Client::send(const std::string& method, const std::string& path, const Pairs& headers,
                        std::string_view body) const {
    S3Answer answer;
    if (!curl_ready()) return answer;
    // One clock reading feeds both the timestamp and the key's day, so they cannot disagree around
    // midnight.
    const auto now = auth::unix_now();
    const auto timestamp = amz_date(now);
    const auto payload_hash = body.empty() ? std::string(kEmptyPayloadHash) : sha256_hex(body);
    SignableRequest request{method, path, {}, headers, payload_hash};
    request.headers.emplace_back("host", location_.host);
    request.headers.emplace_back("x-amz-content-sha256", payload_hash);
    request.headers.emplace_back("x-amz-date", timestamp);
    const auto authorization = authorization_header(signing_key(now), request, timestamp);

    std::unique_ptr<curl_slist, ListDeleter> list;
    const auto add = [&list](const std::string& line) {
        // The head stays the same once there is one; a failed append leaves the list as it was.
        if (auto* head = curl_slist_append(list.get(), line.c_str()); head && !list)
            list.reset(head);
    };
    for (const auto& [name, value] : request.headers) add(name + ": " + value);
    add("Authorization: " + authorization);
    // An empty Expect header stops curl from adding its own "Expect: 100-continue" and waiting for
    // the go-ahead.
    add("Expect:");

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl || !list) return answer;
    // The path is encoded with the same call that canonical_request() uses; a different encoding
    // here would break the signature.
    const auto url = location_.endpoint + uri_encode(path, true);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    // A HEAD reply can announce a length without sending a body. CUSTOMREQUEST changes only the
    // verb, so this option is what keeps curl from waiting for those bytes.
    if (method == "HEAD") curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    if (method == "PUT") {
        // Curl does not copy these bytes, so body must stay alive until the transfer ends. The
        // explicit size lets data containing zero bytes go out whole.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(kTimeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kTimeout.count()));
    // Keeps curl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &answer.headers);
    if (curl_easy_perform(curl.get()) != CURLE_OK) return answer;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    answer.reached = true;
    return answer;
}

// Only host is signed, so a client may add headers of its own. The clock is not read here: equal
// arguments give an identical link.
std::string S3Client::presigned_get(const std::string& path, const Pairs& query,
                                    std::int64_t signed_at, std::int64_t lifetime_seconds) const {
    const SignableRequest request{"GET", path, query, {{"host", location_.host}}, {}};
    return location_.endpoint + uri_encode(path, true) + "?" +
           presign_query(signing_key(signed_at), request, amz_date(signed_at), lifetime_seconds);
}

}  // namespace murmika::objects

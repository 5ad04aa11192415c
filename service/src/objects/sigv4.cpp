/*
 * Computes AWS Signature Version 4 signatures in fixed stages. A request is reduced to one
 * canonical text, the hash of that text joins the timestamp and scope in a string to sign, and a
 * SigningKey turns this into a hex signature. authorization_header() and presign_query() share
 * these stages and differ in where the signature ends up: in a header or in the query string. The
 * store rebuilds the same text on its side, so a change to encoding, order or separators here
 * makes it reject requests.
 */
#include "objects/sigv4.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace murmika::objects {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // A value made only of blanks ends here; going on with npos as the start would make substr
    // throw.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string canonical_query(const Pairs& query) {
    Pairs encoded;
    encoded.reserve(query.size());
    for (const auto& [name, value] : query)
        encoded.emplace_back(uri_encode(name), uri_encode(value));
    // SigV4 orders parameters by their encoded form, so sorting follows encoding. {"b", "x y"} and
    // {"a", "1/2"} come out as "a=1%2F2&b=x%20y".
    std::sort(encoded.begin(), encoded.end());
    std::string out;
    for (const auto& [name, value] : encoded) {
        if (!out.empty()) out += '&';
        out += name + "=" + value;
    }
    return out;
}

// Lower-case names, sorted, values trimmed; the second member is the signed-headers list.
std::pair<std::string, std::string> canonical_headers(const Pairs& headers) {
    Pairs normal;
    for (const auto& [name, value] : headers) normal.emplace_back(lower(name), trim(value));
    std::sort(normal.begin(), normal.end());
    std::string block;
    std::string names;
    for (const auto& [name, value] : normal) {
        // Each header line ends with a newline, the last one too, while the names are only
        // separated: "host;x-amz-date".
        block += name + ":" + value + "\n";
        if (!names.empty()) names += ';';
        names += name;
    }
    return {block, names};
}

}  // namespace

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes are read as unsigned, because a negative char would give an index outside the
    // table. Byte 0xAF becomes "af".
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex({reinterpret_cast<const char*>(digest), sizeof digest});
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &length);
    // The result is 32 raw bytes that may include zeros, so the length is passed along instead of
    // relying on a terminator.
    return {reinterpret_cast<const char*>(mac), length};
}

std::string uri_encode(std::string_view text, bool keep_slash) {
    // Upper-case digits, unlike in hex(), because SigV4 wants escapes such as "%2F" written that
    // way and the signature covers the exact text.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
            (keep_slash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

std::string utc_text(std::int64_t unix_seconds, const char* format) {
    const auto seconds = static_cast<std::time_t>(unix_seconds);
    std::tm parts{};
    // gmtime_r fills the local struct instead of a shared static one, so threads do not disturb
    // each other.
    gmtime_r(&seconds, &parts);
    char text[64];
    // strftime returns 0 when the text does not fit into the buffer, which yields an empty string.
    const auto length = std::strftime(text, sizeof text, format, &parts);
    return {text, length};
}

std::string amz_date(std::int64_t unix_seconds) {
    return utc_text(unix_seconds, "%Y%m%dT%H%M%SZ");
}

SigningKey::SigningKey(const Credentials& credentials, std::string_view date, std::string region,
                       std::string service)
    : access_key_(credentials.access_key),
      scope_(std::string(date) + "/" + region + "/" + service + "/aws4_request") {
    // Each HMAC result is the key of the next, in the order day, region, service, fixed ending.
    // These are the same values, in the same order, as in scope_; if they differ, the store
    // derives another key. The secret itself is not kept in the object.
    const auto day = hmac_sha256("AWS4" + credentials.secret_key, date);
    const auto in_region = hmac_sha256(day, region);
    const auto in_service = hmac_sha256(in_region, service);
    key_ = hmac_sha256(in_service, "aws4_request");
}

std::string SigningKey::sign(std::string_view text) const {
    return hex(hmac_sha256(key_, text));
}

std::string canonical_request(const SignableRequest& request) {
    // The header block already ends with a newline, so the "\n" added after it produces the blank
    // line SigV4 expects before the signed names. An empty query still takes up its own line.
    const auto [headers, signed_names] = canonical_headers(request.headers);
    return request.method + "\n" + uri_encode(request.path, true) + "\n" +
           canonical_query(request.query) + "\n" + headers + "\n" + signed_names + "\n" +
           request.payload_hash;
}

std::string string_to_sign(std::string_view timestamp, std::string_view scope,
                           std::string_view canonical) {
    return "AWS4-HMAC-SHA256\n" + std::string(timestamp) + "\n" + std::string(scope) + "\n" +
           sha256_hex(canonical);
}

// The caller must send the headers with the values given here, and timestamp must equal the
// x-amz-date among them.
std::string authorization_header(const SigningKey& key, const SignableRequest& request,
                                 std::string_view timestamp) {
    const auto signed_names = canonical_headers(request.headers).second;
    const auto signature =
        key.sign(string_to_sign(timestamp, key.scope(), canonical_request(request)));
    return "AWS4-HMAC-SHA256 Credential=" + key.credential() + ",SignedHeaders=" + signed_names +
           ",Signature=" + signature;
}

std::string presign_query(const SigningKey& key, const SignableRequest& request,
                          std::string_view timestamp, std::int64_t expires_seconds) {
    SignableRequest signed_request = request;
    // The body's hash is not known when a link is made, so S3's fixed marker takes its place; any
    // payload_hash in the request is ignored.
    signed_request.payload_hash = "UNSIGNED-PAYLOAD";
    signed_request.query.emplace_back("X-Amz-Algorithm", "AWS4-HMAC-SHA256");
    signed_request.query.emplace_back("X-Amz-Credential", key.credential());
    signed_request.query.emplace_back("X-Amz-Date", std::string(timestamp));
    signed_request.query.emplace_back("X-Amz-Expires", std::to_string(expires_seconds));
    signed_request.query.emplace_back("X-Amz-SignedHeaders",
                                      canonical_headers(request.headers).second);
    // All other parameters must be in the query by now, since the signature covers them. It cannot
    // cover itself, so it is appended afterwards, outside the sorted part.
    const auto signature =
        key.sign(string_to_sign(timestamp, key.scope(), canonical_request(signed_request)));
    return canonical_query(signed_request.query) + "&X-Amz-Signature=" + signature;
}

}  // namespace murmika::objects

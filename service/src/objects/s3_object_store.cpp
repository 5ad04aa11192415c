/*
 * Keeps files in one S3 bucket, with separate prefixes for what clients post and what the service
 * has accepted. upload_form() only signs a form; confirm() later copies the posted object across,
 * reads its facts from the copy and deletes the original. serve() answers with a redirect to a
 * signed link, so the file's bytes do not pass through the service. put() writes straight to the
 * accepted prefix and needs no confirm().
 */
#include "objects/s3_object_store.hpp"

#include <algorithm>

#include "auth/access_tokens.hpp"
#include "objects/post_policy.hpp"

namespace murmika::objects {
namespace {

// The longest a presigned URL may be valid in SigV4.
constexpr std::int64_t kMaxPresignSeconds = 7 * 24 * 3600;

}  // namespace

S3ObjectStore::S3ObjectStore(S3Client client) : client_(std::move(client)) {}

std::string S3ObjectStore::path_of(const std::string& key) const {
    return "/" + client_.location().bucket + "/" + key;
}

std::string S3ObjectStore::prepare() {
    const auto bucket = "/" + client_.location().bucket;
    auto answer = client_.send("HEAD", bucket);
    // The answer to the PUT replaces the 404, so the checks below judge whichever request came
    // last.
    if (answer.reached && answer.status == 404) answer = client_.send("PUT", bucket);
    if (!answer.reached)
        return "the object store at " + client_.location().endpoint + " does not answer";
    if (answer.status == 403) return "the object store refuses these keys (403)";
    if (answer.status != 200) {
        return "the object store answers " + std::to_string(answer.status) + " for the bucket";
    }
    return {};
}

UploadForm S3ObjectStore::upload_form(const FormTerms& terms) const {
    const auto now = auth::unix_now();
    // The policy names the incoming key, so a form cannot write to the stored one. Its expiry
    // comes from the terms, not from the signing time.
    const PostPolicyTerms policy{client_.location().bucket, incoming_key(terms.object_key),
                                 terms.content_type, terms.max_bytes, terms.expires_at};
    return {client_.location().endpoint + "/" + client_.location().bucket,
            post_policy_fields(policy, client_.signing_key(now), amz_date(now))};
}

// No answer or a 5xx gives unreachable, other failures give missing; facts are meant to be read
// only after confirmed. Calling it again after a success works while the stored file exists: the
// copy gets a 404 and the HEAD fills the facts again.
Confirmation S3ObjectStore::confirm(const std::string& object_key, ObjectFacts& facts) {
    const auto copied =
        client_.send("PUT", path_of(stored_key(object_key)),
                     {{"x-amz-copy-source", uri_encode(path_of(incoming_key(object_key)), true)},
                      {"x-amz-metadata-directive", "COPY"}});
    if (!copied.reached || copied.status >= 500) return Confirmation::unreachable;
    // A copy can fail after its 200 has been sent; the body then names an error. Without an
    // incoming object the file may have been moved already by an earlier take whose request
    // then failed (its record rolled back): files/ is written only here, so it is that file.
    const bool moved = copied.status == 200 && copied.body.find("<Error>") == std::string::npos;
    // Among failed copies only a 404 goes on to the HEAD; a 403, or a 200 whose body holds an
    // error, ends here.
    if (!moved && copied.status != 404) return Confirmation::missing;
    const auto head = client_.send("HEAD", path_of(stored_key(object_key)));
    if (!head.reached || head.status >= 500) return Confirmation::unreachable;
    if (head.status != 200) return Confirmation::missing;
    try {
        // An absent length is reported as -1, while text that does not start with a number, or a
        // number too large, counts as missing.
        facts.size_bytes = std::stoll(head.header("content-length").value_or("-1"));
    } catch (const std::exception&) {
        return Confirmation::missing;
    }
    facts.content_type = head.header("content-type").value_or("");
    // The delete comes last, once the facts are read, and its answer does not affect the result:
    // the stored copy is already complete.
    client_.send("DELETE", path_of(incoming_key(object_key)));
    return Confirmation::confirmed;
}

http::Response S3ObjectStore::serve(const std::string& object_key,
                                    const DownloadTerms& terms) const {
    const auto now = auth::unix_now();
    std::int64_t signed_at = now;
    std::int64_t lifetime = 0;
    if (terms.expires_at == 0) {
        // Rounding down to the window makes the link repeat. With now = 7500 the link is signed at
        // 7200 and lasts until 14400, and calls from 7200 to 10799 with the same terms give the
        // same URL.
        signed_at = now - now % kPublicWindow;
        lifetime = 2 * kPublicWindow;
    } else {
        // SigV4 needs a positive lifetime, so a time left of zero or less becomes one second;
        // anything over seven days is cut to 604800.
        lifetime = std::clamp<std::int64_t>(terms.expires_at - now, 1, kMaxPresignSeconds);
    }
    http::Response response;
    response.status = 302;
    // The response-* parameters are part of the signed query, so changing one in the link makes
    // its signature invalid.
    response.headers.emplace_back(
        "Location", client_.presigned_get(path_of(stored_key(object_key)),
                                          {{"response-content-type", terms.content_type},
                                           {"response-content-disposition", terms.disposition},
                                           {"response-cache-control", terms.cache_control}},
                                          signed_at, lifetime));
    response.headers.emplace_back("Cache-Control", terms.cache_control);
    return response;
}

bool S3ObjectStore::put(const std::string& object_key, const std::string& content_type,
                        std::string_view bytes) {
    const auto answer = client_.send("PUT", path_of(stored_key(object_key)),
                                     {{"content-type", content_type}}, bytes);
    return answer.reached && answer.status == 200;
}

// The object may be on either side of confirm(), so both keys are deleted; S3 accepts a DELETE for
// a key that does not exist.
void S3ObjectStore::remove(const std::string& object_key) {
    client_.send("DELETE", path_of(stored_key(object_key)));
    client_.send("DELETE", path_of(incoming_key(object_key)));
}

}  // namespace murmika::objects

/*
 * Keeps each stored file in a folder under its object key. upload_form signs a form that points
 * back at the service, put writes bytes the service already holds, and serve describes a download
 * by path and headers. The signer is held by reference and must outlive the store.
 */
#include "objects/local_object_store.hpp"

#include <fstream>
#include <system_error>

#include "store/ids.hpp"

namespace murmika::objects {

namespace fs = std::filesystem;

LocalObjectStore::LocalObjectStore(fs::path dir, const uploads::UploadSigner& signer,
                                   std::string public_origin)
    : dir_(std::move(dir)), signer_(signer), public_origin_(std::move(public_origin)) {
    // An existing folder is fine; a failure throws, so no store is built without its folder.
    fs::create_directories(dir_);
}

UploadForm LocalObjectStore::upload_form(const FormTerms& terms) const {
    // The signature covers the encoded text, so the form has to carry this same string.
    const auto policy = signer_.encode_policy(
        {terms.object_key, terms.content_type, terms.max_bytes, terms.expires_at});
    return {public_origin_ + "/storage/uploads",
            {{"key", terms.object_key},
             {"Content-Type", terms.content_type},
             {"policy", policy},
             {"signature", signer_.sign_policy(policy)}}};
}

Confirmation LocalObjectStore::confirm(const std::string&, ObjectFacts&) {
    // Posts here are recorded as they arrive: one that is not recorded never arrived whole.
    return Confirmation::missing;
}

http::Response LocalObjectStore::serve(const std::string& object_key,
                                       const DownloadTerms& terms) const {
    http::Response response;
    // Only the path is set here; the file is neither opened nor checked.
    response.file = path(object_key);
    response.content_type = terms.content_type;
    response.headers.emplace_back("Content-Disposition", terms.disposition);
    // Keeps a stored page that a browser opens directly from running scripts or loading anything.
    response.headers.emplace_back("Content-Security-Policy", "sandbox; default-src 'none'");
    response.headers.emplace_back("Cache-Control", terms.cache_control);
    return response;
}

bool LocalObjectStore::put(const std::string& object_key, const std::string&,
                           std::string_view bytes) {
    // Written beside the target and renamed, as a posted form is.
    auto part = path(object_key);
    // The new id keeps two writes of one key from sharing a part file, and staying in the target's
    // folder keeps the rename within one file system.
    part += "." + store::new_id() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last bytes, so a full disk may show in the stream only after this;
        // the check must follow it.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(part, ignored);
            return false;
        }
    }
    std::error_code failed;
    fs::rename(part, path(object_key), failed);
    if (failed) fs::remove(part, failed);
    return !failed;
}

void LocalObjectStore::remove(const std::string& object_key) {
    // A key without a file, or a failed removal, passes silently.
    std::error_code ignored;
    fs::remove(path(object_key), ignored);
}

}  // namespace murmika::objects

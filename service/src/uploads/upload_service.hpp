#pragma once

// Files: an area asks for an upload session for one file, the client posts the presigned form
// to /storage/uploads, and the area then takes the uploaded object by its key. Object keys are
// made here and name files only inside the data directory; client file names are metadata.
//
//   auto session = ctx.uploads.create_session(request.user_id, uploads::read_upload_request(body),
//                                             uploads::UploadRules::image("server-icon"));
//   return http::Response::json(session.to_json());
//   ...
//   auto object = ctx.uploads.take(object_key, request.user_id, "server-icon");  // 400 if not
//   std::string url = ctx.uploads.public_url(object.object_key);

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "http/body_sink.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "objects/object_store.hpp"
#include "uploads/upload_signature.hpp"

namespace murmika::store {
class Database;
}
namespace murmika::http {
class Router;
}
namespace murmika::objects {
class LocalObjectStore;
}
namespace murmika::work {
class WorkerPool;
}

namespace murmika::uploads {

struct UploadRequest {
    std::string file_name;
    std::string content_type;
    std::int64_t size = 0;
};

// Reads `fileName`, `contentType` and `size` from an upload-session request body (400 when any
// is missing or of the wrong type).
UploadRequest read_upload_request(const nlohmann::json& body);

struct UploadRules {
    std::string purpose;
    std::int64_t max_bytes = 0;
    bool images_only = false;
    bool is_public = false;  // public objects get a lasting URL (avatars, icons, emoji)

    static UploadRules image(std::string purpose, std::int64_t max_bytes = 8 * 1024 * 1024) {
        return {std::move(purpose), max_bytes, true, true};
    }
    static UploadRules file(std::string purpose, std::int64_t max_bytes = 25 * 1024 * 1024) {
        return {std::move(purpose), max_bytes, false, false};
    }
};

struct UploadSession {
    std::string upload_url;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string object_key;
    std::optional<std::string> public_url;
    nlohmann::json to_json() const;
};

struct StoredObject {
    std::string object_key;
    std::string owner_id;
    std::string purpose;
    std::string file_name;
    std::string content_type;
    std::int64_t size_bytes = 0;
    bool is_public = false;
};

class UploadService {
  public:
    static constexpr std::chrono::seconds kFormLifetime{15 * 60};
    static constexpr std::chrono::seconds kDefaultLinkLifetime{10 * 60};

    // Files in a local folder; forms are posted to this service.
    UploadService(store::Database& db, std::filesystem::path objects_dir, std::string signing_key,
                  std::string public_origin);
    // Files in another store (an S3 bucket); forms are posted there.
    UploadService(store::Database& db, std::unique_ptr<objects::ObjectStore> store,
                  std::string signing_key, std::string public_origin);
    ~UploadService();

    // 400 "uploads.request_invalid" for a bad name or type, 413 "uploads.file_too_large" when
    // the announced size exceeds the rules.
    UploadSession create_session(const std::string& owner_id, const UploadRequest& request,
                                 const UploadRules& rules);

    // Stores a file the service itself holds (the demo seed's images) under a new key, recorded
    // as uploaded by owner_id; the rules apply as to a client's upload.
    std::string store_file(const std::string& owner_id, const UploadRequest& request,
                           const UploadRules& rules, std::string_view bytes);

    // The uploaded object for this owner and purpose; 400 "uploads.object_invalid" when it does
    // not exist, is not uploaded yet, or belongs to someone or something else. With a store
    // that receives the forms itself, the first take confirms the upload there (size and type
    // checked against the session) and records it; 503 "uploads.storage_unavailable" when the
    // store does not answer. The store is asked off the network thread: take() then throws
    // http::RunAgainAfter, so it must come before the handler changes anything.
    StoredObject take(const std::string& object_key, const std::string& owner_id,
                      const std::string& purpose) const;
    std::optional<StoredObject> find(const std::string& object_key) const;
    // Forgets the file and deletes it from the store; a remote store's delete runs on the
    // workers given to remove_files_on(), so no request waits for it.
    void remove(const std::string& object_key);
    void remove_files_on(work::WorkerPool& workers) { workers_ = &workers; }

    std::string public_url(const std::string& object_key) const;
    // A link that works without sign-in until it expires.
    std::string access_url(const std::string& object_key,
                           std::chrono::seconds lifetime = kDefaultLinkLifetime) const;

    void add_routes(http::Router& router);

    // The form post as it arrives: its fields (key, type, policy, signature) must come before
    // the file and are checked before any file byte is written; the file then goes to disk as
    // it arrives and never past the size announced for its session. The answer is ready at
    // once when the form is not multipart at all.
    http::StreamStart begin_form(std::string_view content_type);

    // Route bodies (public for tests).
    http::Response accept_form(const http::Request& request);
    http::Response serve_signed(const http::Request& request) const;
    http::Response serve_public(const http::Request& request) const;

  private:
    friend class FormReceiver;
    void await_confirmation(const std::string& object_key, const std::string& owner_id,
                            const std::string& purpose) const;
    std::shared_ptr<void> settle_confirmation(const std::string& object_key,
                                              objects::Confirmation outcome,
                                              std::int64_t size_bytes) const;
    http::Response serve(const StoredObject& object, std::int64_t expires_at) const;

    store::Database& db_;
    UploadSigner signer_;
    std::string public_origin_;
    // Shared with the store requests still running on workers.
    std::shared_ptr<objects::ObjectStore> store_;
    objects::LocalObjectStore* local_ = nullptr;  // set when files are in a local folder
    work::WorkerPool* workers_ = nullptr;
    // Uploads the store has just said it does not hold, for the handler run that asked: kept on
    // the network thread only, from the answer to the end of that run.
    mutable std::set<std::string> found_missing_;
};

// Object keys are the service's own identifiers; anything else never reaches the file system.
bool is_valid_object_key(std::string_view key);

}  // namespace murmika::uploads

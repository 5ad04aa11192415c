#pragma once

// Stored files in an S3 bucket. A form posts straight to the bucket under incoming/KEY; when an
// area takes the upload, the service copies it to files/KEY and reads its size and type there,
// so whatever the same form posts later lands where nothing reads it. Downloads are presigned
// GETs that carry the type, name and caching the service decided.

#include <string>

#include "objects/object_store.hpp"
#include "objects/s3_client.hpp"

namespace murmika::objects {

class S3ObjectStore final : public ObjectStore {
  public:
    // Public lasting links are signed per hour window and stay valid for two, so the same link
    // is handed out for an hour (browsers cache it) and every handed-out link lasts an hour more.
    static constexpr std::int64_t kPublicWindow = 3600;

    explicit S3ObjectStore(S3Client client);

    // Checks the bucket at start and makes it when it is missing; the problem, or empty.
    std::string prepare();

    UploadForm upload_form(const FormTerms& terms) const override;
    bool receives_forms_itself() const override { return false; }
    Confirmation confirm(const std::string& object_key, ObjectFacts& facts) override;
    bool put(const std::string& object_key, const std::string& content_type,
             std::string_view bytes) override;
    http::Response serve(const std::string& object_key, const DownloadTerms& terms) const override;
    void remove(const std::string& object_key) override;

    static std::string incoming_key(const std::string& object_key) {
        return "incoming/" + object_key;
    }
    static std::string stored_key(const std::string& object_key) { return "files/" + object_key; }

  private:
    std::string path_of(const std::string& key) const;
    S3Client client_;
};

}  // namespace murmika::objects

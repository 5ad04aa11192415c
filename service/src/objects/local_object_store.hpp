#pragma once

// Stored files as plain files in one folder (the data directory's objects/ by default). Forms
// are posted to the service itself, which writes each file as it arrives.

#include <filesystem>

#include "objects/object_store.hpp"
#include "uploads/upload_signature.hpp"

namespace murmika::objects {

class LocalObjectStore final : public ObjectStore {
  public:
    LocalObjectStore(std::filesystem::path dir, const uploads::UploadSigner& signer,
                     std::string public_origin);

    std::filesystem::path path(const std::string& object_key) const { return dir_ / object_key; }

    UploadForm upload_form(const FormTerms& terms) const override;
    bool receives_forms_itself() const override { return true; }
    Confirmation confirm(const std::string& object_key, ObjectFacts& facts) override;
    bool put(const std::string& object_key, const std::string& content_type,
             std::string_view bytes) override;
    http::Response serve(const std::string& object_key, const DownloadTerms& terms) const override;
    void remove(const std::string& object_key) override;

  private:
    std::filesystem::path dir_;
    const uploads::UploadSigner& signer_;
    std::string public_origin_;
};

}  // namespace murmika::objects

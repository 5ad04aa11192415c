#pragma once

// Where the bytes of stored files live: the data directory's folder (the default) or an S3
// bucket. The upload service keeps the records and the rules; a store hands out the upload
// form, confirms what arrived, serves downloads and removes files.

#include <cstdint>
#include <optional>
#include <string>

#include "http/response.hpp"
#include "objects/sigv4.hpp"

namespace murmika::objects {

struct FormTerms {
    std::string object_key;
    std::string content_type;
    std::int64_t max_bytes = 0;
    std::int64_t expires_at = 0;
};

struct UploadForm {
    std::string url;
    Pairs fields;  // posted before the file, in this order
};

// What the store holds under a key once it has been confirmed.
struct ObjectFacts {
    std::int64_t size_bytes = 0;
    std::string content_type;
};

// How a download is presented: the type and disposition decided by the upload service's
// sandboxing rules, the caching allowed, and until when the answer may be used.
struct DownloadTerms {
    std::string content_type;
    std::string disposition;
    std::string cache_control;
    std::int64_t expires_at = 0;
};

enum class Confirmation { confirmed, missing, unreachable };

class ObjectStore {
  public:
    virtual ~ObjectStore() = default;

    virtual UploadForm upload_form(const FormTerms& terms) const = 0;
    // Whether the service's own /storage/uploads receives the forms (and records each upload
    // as it arrives), rather than the store.
    virtual bool receives_forms_itself() const = 0;
    // For an upload not yet recorded: moves what the form delivered to where downloads read it,
    // so later posts of the same form change nothing, and tells what it is.
    virtual Confirmation confirm(const std::string& object_key, ObjectFacts& facts) = 0;
    // Stores bytes the service itself has (the demo seed's images) where downloads read them.
    virtual bool put(const std::string& object_key, const std::string& content_type,
                     std::string_view bytes) = 0;
    virtual http::Response serve(const std::string& object_key,
                                 const DownloadTerms& terms) const = 0;
    virtual void remove(const std::string& object_key) = 0;
};

}  // namespace murmika::objects

#pragma once
// The client documents compiled into the executable: path → Brotli-compressed bytes.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace murmika::app {

struct EmbeddedDocument {
    std::string_view path;  // "/index.html", "/assets/index-….js"
    const unsigned char* compressed;
    std::size_t compressed_size;
    std::size_t original_size;
};

class DocumentTable {
  public:
    explicit DocumentTable(std::span<const EmbeddedDocument> documents) : documents_(documents) {}

    // The document for a request path; "/" and every unknown path answer "/index.html" so that
    // the single-page client handles its own routes. Null only when the table has no index.
    const EmbeddedDocument* resolve(std::string_view request_path) const;

    std::size_t size() const { return documents_.size(); }

  private:
    const EmbeddedDocument* find(std::string_view path) const;

    std::span<const EmbeddedDocument> documents_;
};

// The original bytes of a document.
Result<std::string> decompress_document(const EmbeddedDocument& document);

// The Content-Type to answer for a path ("text/html; charset=utf-8" for markup).
std::string_view mime_type_for(std::string_view path);

// The documents of this build (generated at build time from the client's output).
std::span<const EmbeddedDocument> embedded_documents();

}  // namespace murmika::app

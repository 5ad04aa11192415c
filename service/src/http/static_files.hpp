#pragma once

// Serves a client build from a directory at "/" (browser mode). Paths that look like a page
// route fall back to index.html; nothing outside the directory can be reached.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "http/content_coding.hpp"
#include "http/response.hpp"

namespace murmika::http {

class StaticFiles {
  public:
    explicit StaticFiles(std::filesystem::path root);

    // nullopt when the path is not one of ours (caller answers 404). Text files go out in
    // Brotli or gzip when the Accept-Encoding value allows it; a large file's first compression
    // runs off the network thread (the response's off_thread step).
    std::optional<Response> serve(std::string_view decoded_path,
                                  std::string_view accept_encoding = {}) const;

  private:
    struct Compressed {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const std::string> body;
    };

    // Shared with compressions still running on a worker, which may outlive this object.
    struct Cache {
        std::mutex mutex;
        std::map<std::pair<std::filesystem::path, ContentCoding>, Compressed> entries;
    };

    // A file in the coding, compressed once and kept while the file stays the same; with
    // `cached_only`, nullptr unless it is already kept.
    static std::shared_ptr<const std::string> compressed(Cache& cache,
                                                         const std::filesystem::path& file,
                                                         ContentCoding coding, bool cached_only);

    std::filesystem::path root_;
    std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
};

// The file under root that a decoded request path names, or nullopt when the path is unsafe
// (dot segments, backslashes, NUL) or leaves root after resolving links.
std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root,
                                                   std::string_view decoded_path);

std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace murmika::http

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

#include "http/response.hpp"

namespace murmika::http {

class StaticFiles {
  public:
    explicit StaticFiles(std::filesystem::path root);

    // nullopt when the path is not one of ours (caller answers 404). Text files go out gzipped
    // when the Accept-Encoding value allows it.
    std::optional<Response> serve(std::string_view decoded_path,
                                  std::string_view accept_encoding = {}) const;

  private:
    struct Compressed {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const std::string> body;
    };

    // The gzip form of a file, compressed once and kept while the file stays the same.
    std::shared_ptr<const std::string> compressed(const std::filesystem::path& file) const;

    std::filesystem::path root_;
    mutable std::mutex cache_mutex_;
    mutable std::map<std::filesystem::path, Compressed> cache_;
};

// The file under root that a decoded request path names, or nullopt when the path is unsafe
// (dot segments, backslashes, NUL) or leaves root after resolving links.
std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root,
                                                   std::string_view decoded_path);

std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace murmika::http

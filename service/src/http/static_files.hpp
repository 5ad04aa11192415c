#pragma once

// Serves a client build from a directory at "/" (browser mode). Paths that look like a page
// route fall back to index.html; nothing outside the directory can be reached.

#include <filesystem>
#include <optional>
#include <string_view>

#include "http/response.hpp"

namespace murmika::http {

class StaticFiles {
  public:
    explicit StaticFiles(std::filesystem::path root);

    // nullopt when the path is not one of ours (caller answers 404).
    std::optional<Response> serve(std::string_view decoded_path) const;

  private:
    std::filesystem::path root_;
};

// The file under root that a decoded request path names, or nullopt when the path is unsafe
// (dot segments, backslashes, NUL) or leaves root after resolving links.
std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root,
                                                   std::string_view decoded_path);

std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace murmika::http

/*
 * Turns a decoded request path into a file response, compressed when the client accepts it and the
 * type is worth it. serve() resolves the path, falls back to index.html for page routes, sets the
 * cache headers and then asks compressed() for a packed body. Small files are packed during the
 * call, while larger ones not yet cached are left to the response's off_thread step. The cache is
 * the only state that changes after construction, and its mutex guards the entries across threads.
 */
#include "http/static_files.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "http/content_coding.hpp"
#include "http/router.hpp"

namespace murmika::http {

namespace fs = std::filesystem;

namespace {

// Larger files are streamed as they are rather than held in memory compressed.
constexpr std::uintmax_t kMaxCompressedSourceBytes = 16 * 1024 * 1024;
// Up to this size a file is compressed on the spot (well under a millisecond); larger ones the
// first time on a worker.
constexpr std::uintmax_t kInlineCompressionBytes = 64 * 1024;

// The first two tests are prefixes because those types carry a charset suffix; the others are
// compared whole, as content_type_for() returns them without one.
bool is_compressible(std::string_view content_type) {
    return content_type.starts_with("text/") || content_type.starts_with("application/json") ||
           content_type == "image/svg+xml" || content_type == "application/wasm";
}

}  // namespace

// resolve_under() compares link-free paths with the root, so the root must be link-free too. If
// /srv/app links to /srv/build, files resolve to /srv/build/..., which would look outside an
// unresolved /srv/app. canonical() fails for a directory that does not exist; the plain absolute
// path is kept then.
StaticFiles::StaticFiles(fs::path root) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec) root_ = fs::absolute(root);
}

std::optional<fs::path> resolve_under(const fs::path& root, std::string_view decoded_path) {
    if (decoded_path.find('\0') != std::string_view::npos ||
        decoded_path.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    fs::path candidate = root;
    for (const auto& segment : split_path(decoded_path)) {
        if (segment == "." || segment == "..") return std::nullopt;
        candidate /= segment;
    }
    std::error_code ec;
    // The weak form accepts a path whose tail does not exist, so a page route still resolves and
    // serve() can fall back to index.html.
    const auto resolved = fs::weakly_canonical(candidate, ec);
    if (ec) return std::nullopt;
    // Symbolic links inside the build must not lead out of it either.
    const auto relative = resolved.lexically_relative(root);
    // For root /srv/build, a link resolving to /srv/other gives "../other" and is refused; the
    // root itself gives "." and is accepted.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return resolved;
}

// Returns nullptr when there is no compressed form to use, which callers treat as "send the file
// as it is". The shared pointer keeps a body alive for its readers even after a newer one replaces
// it in the cache.
std::shared_ptr<const std::string> StaticFiles::compressed(Cache& cache, const fs::path& file,
                                                           ContentCoding coding, bool cached_only) {
    std::error_code ec;
    // Size and time are read before the content. If the file changes after this point, the entry
    // is stored under the old stamp and the next lookup packs it again.
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxCompressedSourceBytes) return nullptr;
    const auto modified = fs::last_write_time(file, ec);
    if (ec) return nullptr;
    const auto key = std::make_pair(file, coding);
    {
        const std::lock_guard lock(cache.mutex);
        const auto found = cache.entries.find(key);
        if (found != cache.entries.end() && found->second.size == size &&
            found->second.modified == modified) {
            return found->second.body;
        }
    }
    // This exit keeps reading and encoding off the calling thread. The mutex is already released,
    // so a slow compression does not block other lookups; two threads may pack the same file, and
    // the later result replaces the earlier.
    if (cached_only) return nullptr;
    std::ifstream in(file, std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A stream that failed to open has its fail bit set but not its end-of-file bit, so it ends
    // here.
    if (!in.good() && !in.eof()) return nullptr;
    auto packed = encode(coding, data);
    if (!packed) return nullptr;
    auto body = std::make_shared<const std::string>(std::move(*packed));
    const std::lock_guard lock(cache.mutex);
    cache.entries[key] = Compressed{size, modified, body};
    return body;
}

std::optional<Response> StaticFiles::serve(std::string_view decoded_path,
                                           std::string_view accept_encoding) const {
    std::error_code ec;
    auto file = resolve_under(root_, decoded_path);
    if (!file) return std::nullopt;
    // A directory stands for its index.html; if that is missing, the page-route test below
    // decides.
    if (fs::is_directory(*file, ec)) *file /= "index.html";
    if (!fs::is_regular_file(*file, ec)) {
        // A client-side route such as /channels/42 gets the application; a missing asset
        // (anything with an extension) stays a 404 so broken builds are visible.
        const auto last = split_path(decoded_path);
        if (!last.empty() && last.back().find('.') != std::string::npos) return std::nullopt;
        *file = root_ / "index.html";
        if (!fs::is_regular_file(*file, ec)) return std::nullopt;
    }
    Response response;
    response.content_type = std::string(content_type_for(*file));
    response.file = *file;
    // Files under /assets/ must change their name when their content changes: a browser may reuse
    // its copy for 31536000 seconds (365 days) without asking again.
    const bool hashed_asset = decoded_path.starts_with("/assets/");
    response.headers.emplace_back(
        "Cache-Control", hashed_asset ? "public, max-age=31536000, immutable" : "no-cache");
    if (!is_compressible(response.content_type)) return response;
    // Caches must keep the plain and the compressed answers apart.
    response.headers.emplace_back("Vary", "Accept-Encoding");
    // Vary is already set at this point, so an uncompressed answer for a compressible type carries
    // it as well.
    const auto coding = preferred_coding(accept_encoding);
    if (coding == ContentCoding::identity) return response;

    const auto with_body = [coding](Response plain, std::shared_ptr<const std::string> body) {
        // Without a compressed form (the encoder failed, the file is too large) the file goes
        // out as it is.
        if (!body) return plain;
        // The file must be cleared because the listener prefers it to body.
        plain.file.reset();
        plain.body = *body;
        plain.headers.emplace_back("Content-Encoding", std::string(coding_token(coding)));
        return plain;
    };
    const auto size = fs::file_size(*file, ec);
    const bool inline_ok = !ec && size <= kInlineCompressionBytes;
    // A 40 KiB file is inline_ok and gets packed here. A 300 KiB file is only looked up: a cached
    // body goes out at once, otherwise the worker step below is set. When an inline attempt yields
    // nothing, with_body() sends the plain file.
    if (auto body = compressed(*cache_, *file, coding, !inline_ok); body || inline_ok) {
        return with_body(std::move(response), std::move(body));
    }
    // The worker gets its own share of the cache and copies of the rest, with no use of this
    // object. plain is copied while off_thread is still empty, so the final answer does not ask
    // for another worker step.
    response.off_thread = [cache = cache_, coding, with_body, path = *file,
                           plain = response]() -> std::function<Response()> {
        auto body = compressed(*cache, path, coding, false);
        return [with_body, plain, body = std::move(body)] { return with_body(plain, body); };
    };
    return response;
}

// Only the last extension counts, so app.js.map is treated as ".map". A new text type added here
// is compressed by serve() only if is_compressible() also accepts it.
std::string_view content_type_for(const fs::path& file) {
    const auto ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json" || ext == ".map") return "application/json; charset=utf-8";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".webp") return "image/webp";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".woff2") return "font/woff2";
    if (ext == ".woff") return "font/woff";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".pdf") return "application/pdf";
    return "application/octet-stream";
}

}  // namespace murmika::http

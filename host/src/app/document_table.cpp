/*
 * Looks up compiled-in client documents by path, unpacks them and names their content type. A
 * request goes through resolve, and the entry it returns is given to decompress_document. The
 * content type should come from that entry's path, not the request's: "/invite/abc" falls back to
 * the index but has no known extension itself. Entries are only pointed to, so the array behind
 * the table must outlive it.
 */
#include "app/document_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <cctype>
#include <utility>

namespace murmika::app {

namespace {

constexpr std::string_view kIndexPath = "/index.html";

// Extensions must be lowercase, since only the path is lowered when comparing. The declared size
// must match the entries: a padded empty extension would match every path.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kMimeTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".wasm", "application/wasm"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".mp3", "audio/mpeg"},
    {".ogg", "audio/ogg"},
}};

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size()) return false;
    const auto tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

const EmbeddedDocument* DocumentTable::find(std::string_view path) const {
    for (const auto& document : documents_) {
        if (document.path == path) return &document;
    }
    return nullptr;
}

const EmbeddedDocument* DocumentTable::resolve(std::string_view request_path) const {
    // The exact, case-sensitive match comes first, so a missing asset also answers with the index
    // rather than a failure.
    if (const auto* document = find(request_path)) return document;
    return find(kIndexPath);
}

Result<std::string> decompress_document(const EmbeddedDocument& document) {
    std::string output(document.original_size, '\0');
    // Goes in as the room available and comes back as the bytes written. A stream longer than
    // original_size fails in the decoder; a shorter one succeeds there and is caught by the size
    // comparison below.
    std::size_t decoded_size = output.size();
    const auto status =
        BrotliDecoderDecompress(document.compressed_size, document.compressed, &decoded_size,
                                reinterpret_cast<std::uint8_t*>(output.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != document.original_size) {
        return fail("embedded document " + std::string(document.path) + " is damaged");
    }
    return output;
}

std::string_view mime_type_for(std::string_view path) {
    for (const auto& [extension, type] : kMimeTypes) {
        if (ends_with_ignoring_case(path, extension)) return type;
    }
    return "application/octet-stream";
}

}  // namespace murmika::app

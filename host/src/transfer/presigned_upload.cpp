/*
 * Posts a file and a set of form fields to a web address as one multipart form, and turns the
 * answer into success or a user-facing error text. The three public functions differ in where the
 * file's bytes come from: memory, a stream, or a picked file, which is wrapped as a stream. They
 * meet in post_form, which checks the input, builds the form and client, and only then asks its
 * caller's make_body for the request body. Streamed bodies borrow the form and the reader, so both
 * must live until the send returns.
 */
#include "transfer/presigned_upload.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "links/web_url.hpp"
#include "transfer/http_client.hpp"
#include "transfer/multipart_form.hpp"

namespace murmika::transfer {

std::string upload_refused_text(long status) {
    return "Dosya yüklenemedi (" + std::to_string(status) + ").";
}

namespace {

// The form's head, then the file's bytes as they can be read, then the closing line.
RequestBody streamed_form_body(const MultipartForm& form, std::uint64_t file_size,
                               const BodyReadAt& read_file) {
    RequestBody body;
    // The total must match what read_at serves: with a head of 200 bytes, a file of 1000 and a
    // tail of 50, it is 1250 and the tail starts at 1200.
    body.size = form.head.size() + file_size + form.tail.size();
    body.read_at = [&form, file_size, &read_file](
                       std::uint64_t offset,
                       std::span<std::byte> into) -> std::optional<std::size_t> {
        // Sees the current value of offset, which by then is relative to the piece being copied.
        // Callers first check that offset is below text.size(), otherwise the subtraction would
        // wrap around.
        const auto copy_from = [&](const std::string& text) -> std::size_t {
            const auto n = std::min<std::size_t>(text.size() - offset, into.size());
            std::memcpy(into.data(), text.data() + offset, n);
            return n;
        };
        if (offset < form.head.size()) return copy_from(form.head);
        offset -= form.head.size();
        if (offset < file_size) {
            // One call never crosses from one piece into the next. With a head of 200 and a file
            // of 1000, a read of 100 bytes at offset 1150 gets at most 50, and the next read at
            // 1200 begins the tail.
            const auto room = std::min<std::uint64_t>(into.size(), file_size - offset);
            return read_file(offset, into.first(static_cast<std::size_t>(room)));
        }
        offset -= file_size;
        if (offset < form.tail.size()) return copy_from(form.tail);
        return 0;
    };
    return body;
}

// Checks the address and the form, then posts the body `make_body` gives for the form.
Result<Ok> post_form(
    const std::string& url, const std::map<std::string, std::string>& fields,
    const std::string& file_name, std::span<const std::uint8_t> file_bytes,
    const std::function<std::optional<RequestBody>(const MultipartForm&)>& make_body) {
    auto parsed = links::parse_web_url(url);
    if (!parsed) return fail(kInvalidUploadUrl);
    if (!parsed->is_web()) return fail(kOnlyWebUploads);

    // Presigned forms spell the field either way; other spellings are not the file's type.
    std::optional<std::string> file_type;
    if (const auto it = fields.find("Content-Type"); it != fields.end()) {
        file_type = it->second;
    } else if (const auto lower = fields.find("content-type"); lower != fields.end()) {
        file_type = lower->second;
    }
    // A form without the field skips this check and leaves file_type unset.
    if (file_type && !is_valid_media_type(*file_type)) return fail(kBadUploadContentType);

    const MultipartForm form = build_multipart_form(fields, file_name, file_bytes, file_type);

    auto client = HttpClient::build(*parsed);
    if (!client) return fail(kClientBuildFailed);

    HttpRequest request;
    request.method = "POST";
    request.headers.push_back("Content-Type: " + form.content_type);
    // Called after the other checks because the streamed variant can block here waiting for the
    // file's size; a bad address or type fails without that wait.
    auto body = make_body(form);
    if (!body) return fail(kUploadFileIncomplete);
    request.body = std::move(*body);
    const auto head = client->send(*parsed, request, [](const auto&, auto) { return true; });
    if (!head) return fail(kUploadTransportFailed);
    const long status = head->status;
    // The status alone decides the outcome, as the callback above ignores its arguments. A 500,
    // for example, falls through to the generic text with the number in it.
    if (status >= 200 && status <= 299) return Ok{};
    if (status == 413) return fail(kUploadTooLarge);
    if (status == 404) return fail(kUploadStorageMissing);
    return fail(upload_refused_text(status));
}

}  // namespace

Result<Ok> upload_presigned_post(const std::string& url,
                                 const std::map<std::string, std::string>& fields,
                                 const std::string& file_name,
                                 std::span<const std::uint8_t> file_bytes) {
    return post_form(url, fields, file_name, file_bytes,
                     [](const MultipartForm& form) -> std::optional<RequestBody> {
                         return body_of_pieces(form.pieces());
                     });
}

Result<Ok> upload_presigned_post_streamed(const std::string& url,
                                          const std::map<std::string, std::string>& fields,
                                          const std::string& file_name, const UploadStream& file) {
    // The file bytes are left empty here, since streamed_form_body serves them between the form's
    // head and tail.
    return post_form(url, fields, file_name, {},
                     [&file](const MultipartForm& form) -> std::optional<RequestBody> {
                         const auto size = file.wait_size();
                         if (!size) return std::nullopt;
                         return streamed_form_body(form, *size, file.read_at);
                     });
}

Result<Ok> upload_presigned_post_picked(const std::string& url,
                                        const std::map<std::string, std::string>& fields,
                                        const std::string& file_name, const PickedFile& file) {
    // Must outlive the upload call below, because both stream callbacks hold a reference to it.
    auto opened = OpenedFile::open(file);
    if (!opened) return fail(kPickedFileUnreadable);
    const UploadStream stream{
        [&opened]() -> std::optional<std::uint64_t> { return opened->size(); },
        [&opened](std::uint64_t offset, std::span<std::byte> into) {
            return opened->read_at(offset, into);
        }};
    auto uploaded = upload_presigned_post_streamed(url, fields, file_name, stream);
    // A file that shrank while it was sent.
    if (!uploaded && uploaded.error() == kUploadFileIncomplete) return fail(kPickedFileUnreadable);
    return uploaded;
}

}  // namespace murmika::transfer

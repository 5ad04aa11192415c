#include "transfer/presigned_upload.hpp"

#include "links/web_url.hpp"
#include "transfer/http_client.hpp"
#include "transfer/multipart_form.hpp"

namespace murmika::transfer {

std::string upload_refused_text(long status) {
    return "Dosya yüklenemedi (" + std::to_string(status) + ").";
}

Result<Ok> upload_presigned_post(const std::string& url,
                                 const std::map<std::string, std::string>& fields,
                                 const std::string& file_name,
                                 std::span<const std::uint8_t> file_bytes) {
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
    if (file_type && !is_valid_media_type(*file_type)) return fail(kBadUploadContentType);

    const MultipartForm form = build_multipart_form(fields, file_name, file_bytes, file_type);

    auto client = HttpClient::build(*parsed);
    if (!client) return fail(kClientBuildFailed);

    HttpRequest request;
    request.method = "POST";
    request.headers.push_back("Content-Type: " + form.content_type);
    request.body = form.pieces();
    const auto head = client->send(*parsed, request, [](const auto&, auto) { return true; });
    if (!head) return fail(kUploadTransportFailed);
    const long status = head->status;
    if (status >= 200 && status <= 299) return Ok{};
    if (status == 413) return fail(kUploadTooLarge);
    if (status == 404) return fail(kUploadStorageMissing);
    return fail(upload_refused_text(status));
}

}  // namespace murmika::transfer

#include "uploads/upload_service.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <system_error>

#include "auth/access_tokens.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/router.hpp"
#include "store/database.hpp"
#include "store/ids.hpp"
#include "uploads/multipart.hpp"

namespace murmika::uploads {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// type "/" subtype, both tokens (RFC 7231), parameters not allowed for stored files.
bool is_media_type(std::string_view type) {
    const auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
    const auto token = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](unsigned char c) {
            return std::isalnum(c) || std::string_view("!#$&-^_.+").find(static_cast<char>(c)) !=
                                          std::string_view::npos;
        });
    };
    return type.size() <= 127 && token(type.substr(0, slash)) && token(type.substr(slash + 1));
}

bool is_image_type(std::string_view type) {
    return type == "image/png" || type == "image/jpeg" || type == "image/gif" ||
           type == "image/webp";
}

// Types served under their own name. Everything else is served as a download so a stored
// page can never run script in the service's origin.
bool is_inline_safe(std::string_view type) {
    return is_image_type(type) || type == "application/pdf" || type == "text/plain" ||
           type.starts_with("audio/") || type.starts_with("video/");
}

bool valid_file_name(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    return std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

StoredObject read_object(const store::Statement& row) {
    StoredObject object;
    object.object_key = row.text(0);
    object.owner_id = row.text(1);
    object.purpose = row.text(2);
    object.file_name = row.text(3);
    object.content_type = row.text(4);
    object.size_bytes = row.integer(5);
    object.is_public = row.boolean(6);
    return object;
}

http::Response form_error(int status, std::string_view code, std::string_view message) {
    return http::Response::error(status, code, message);
}

}  // namespace

bool is_valid_object_key(std::string_view key) {
    return key.size() == 36 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
           });
}

UploadRequest read_upload_request(const nlohmann::json& body) {
    UploadRequest request;
    request.file_name = http::required_string(body, "fileName");
    request.content_type = http::required_string(body, "contentType");
    const auto size = http::optional_integer(body, "size");
    if (!size) {
        throw http::ApiError::bad_request("common.request_invalid", "The field 'size' is required.",
                                          {{"field", "size"}});
    }
    request.size = *size;
    return request;
}

nlohmann::json UploadSession::to_json() const {
    nlohmann::json form = nlohmann::json::object();
    for (const auto& [name, value] : fields) form[name] = value;
    nlohmann::json out = {{"uploadUrl", upload_url}, {"fields", form}, {"objectKey", object_key}};
    if (public_url) out["publicUrl"] = *public_url;
    return out;
}

UploadService::UploadService(store::Database& db, fs::path objects_dir, std::string signing_key,
                             std::string public_origin)
    : db_(db),
      objects_dir_(std::move(objects_dir)),
      signer_(std::move(signing_key)),
      public_origin_(std::move(public_origin)) {
    fs::create_directories(objects_dir_);
}

UploadSession UploadService::create_session(const std::string& owner_id,
                                            const UploadRequest& request,
                                            const UploadRules& rules) {
    const auto type = lower(request.content_type);
    if (!valid_file_name(request.file_name)) {
        throw http::ApiError::bad_request("uploads.request_invalid", "The file name is not valid.",
                                          {{"field", "fileName"}});
    }
    if (!is_media_type(type) || (rules.images_only && !is_image_type(type))) {
        throw http::ApiError::bad_request("uploads.content_type_invalid",
                                          "This file type is not accepted here.",
                                          {{"field", "contentType"}});
    }
    if (request.size <= 0) {
        throw http::ApiError::bad_request("uploads.request_invalid", "The file is empty.",
                                          {{"field", "size"}});
    }
    if (request.size > rules.max_bytes) {
        throw http::ApiError(413, "uploads.file_too_large", "The file is too large.",
                             {{"maxBytes", rules.max_bytes}});
    }
    const auto key = store::new_id();
    const auto expires_at = auth::unix_now() + form_lifetime.count();
    db_.prepare(
           "INSERT INTO uploads(object_key, owner_id, purpose, file_name, content_type, max_bytes,"
           " is_public, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(key, owner_id, rules.purpose, request.file_name, type, rules.max_bytes,
                  rules.is_public, store::now_timestamp(), expires_at)
        .run();
    const auto policy = signer_.encode_policy({key, type, rules.max_bytes, expires_at});
    UploadSession session;
    session.upload_url = public_origin_ + "/storage/uploads";
    session.fields = {{"key", key},
                      {"Content-Type", type},
                      {"policy", policy},
                      {"signature", signer_.sign_policy(policy)}};
    session.object_key = key;
    if (rules.is_public) session.public_url = public_url(key);
    return session;
}

std::optional<StoredObject> UploadService::find(const std::string& object_key) const {
    auto row = db_.prepare(
        "SELECT object_key, owner_id, purpose, file_name, content_type, size_bytes, is_public"
        " FROM uploads WHERE object_key = ? AND uploaded_at IS NOT NULL");
    row.bind(1, object_key);
    if (!row.step()) return std::nullopt;
    return read_object(row);
}

StoredObject UploadService::take(const std::string& object_key, const std::string& owner_id,
                                 const std::string& purpose) const {
    auto object = find(object_key);
    if (!object || object->owner_id != owner_id || object->purpose != purpose) {
        throw http::ApiError::bad_request("uploads.object_invalid",
                                          "The uploaded file could not be found.",
                                          {{"field", "objectKey"}});
    }
    return *object;
}

void UploadService::remove(const std::string& object_key) {
    if (!is_valid_object_key(object_key)) return;
    db_.prepare("DELETE FROM uploads WHERE object_key = ?").bind_all(object_key).run();
    std::error_code ignored;
    fs::remove(object_path(object_key), ignored);
}

std::string UploadService::public_url(const std::string& object_key) const {
    return public_origin_ + "/storage/public/" + object_key;
}

std::string UploadService::access_url(const std::string& object_key,
                                      std::chrono::seconds lifetime) const {
    const auto expires_at = auth::unix_now() + lifetime.count();
    return public_origin_ + "/storage/objects/" + object_key +
           "?expires=" + std::to_string(expires_at) +
           "&signature=" + signer_.sign_access(object_key, expires_at);
}

fs::path UploadService::object_path(const std::string& object_key) const {
    return objects_dir_ / object_key;
}

http::Response UploadService::accept_form(const http::Request& request) {
    const auto boundary = multipart_boundary(request.header("content-type"));
    if (!boundary) {
        return form_error(400, "uploads.form_invalid", "A multipart form is required.");
    }
    const auto parts = parse_multipart(request.body, *boundary);
    if (!parts) return form_error(400, "uploads.form_invalid", "The form is not well formed.");
    std::map<std::string, std::string> fields;
    const FormPart* file = nullptr;
    for (const auto& part : *parts) {
        if (part.name == "file") {
            if (file) return form_error(400, "uploads.form_invalid", "Only one file per form.");
            file = &part;
        } else {
            fields[part.name] = std::string(part.data);
        }
    }
    if (!file) return form_error(400, "uploads.form_invalid", "The form carries no file.");
    const auto policy = signer_.verify_policy(fields["policy"], fields["signature"]);
    if (!policy) return form_error(403, "uploads.signature_invalid", "The form is not signed.");
    if (policy->expires_at <= auth::unix_now()) {
        return form_error(403, "uploads.form_expired", "The upload form has expired.");
    }
    const auto type_field =
        fields.contains("Content-Type") ? fields["Content-Type"] : fields["content-type"];
    if (fields["key"] != policy->object_key || lower(type_field) != policy->content_type ||
        (!file->content_type.empty() && lower(file->content_type) != policy->content_type)) {
        return form_error(403, "uploads.signature_invalid", "The form does not match its policy.");
    }
    if (static_cast<std::int64_t>(file->data.size()) > policy->max_bytes) {
        return form_error(413, "uploads.file_too_large", "The file is too large.");
    }
    if (!is_valid_object_key(policy->object_key)) {
        return form_error(400, "uploads.form_invalid", "The object key is not valid.");
    }
    auto pending =
        db_.prepare("SELECT 1 FROM uploads WHERE object_key = ? AND uploaded_at IS NULL");
    pending.bind(1, policy->object_key);
    if (!pending.step()) {
        return form_error(409, "uploads.already_uploaded", "This form has been used already.");
    }

    // Written beside the target and renamed, so a reader never sees half a file.
    const auto target = object_path(policy->object_key);
    auto temporary = target;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return form_error(507, "uploads.storage_unavailable", "The file could not be stored.");
        }
    }
    fs::rename(temporary, target);
    db_.prepare("UPDATE uploads SET uploaded_at = ?, size_bytes = ? WHERE object_key = ?")
        .bind_all(store::now_timestamp(), static_cast<std::int64_t>(file->data.size()),
                  policy->object_key)
        .run();
    return http::Response::no_content();
}

http::Response UploadService::serve(const StoredObject& object) const {
    http::Response response;
    response.file = object_path(object.object_key);
    const bool inline_safe = is_inline_safe(object.content_type);
    response.content_type = inline_safe ? object.content_type : "application/octet-stream";
    // The stored name is only a suggestion to the browser, encoded so it cannot break the header.
    std::string encoded;
    for (const unsigned char c : object.file_name) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    response.headers.emplace_back(
        "Content-Disposition",
        std::string(inline_safe ? "inline" : "attachment") + "; filename*=UTF-8''" + encoded);
    response.headers.emplace_back("Content-Security-Policy", "sandbox; default-src 'none'");
    response.headers.emplace_back("Cache-Control",
                                  object.is_public ? "public, max-age=3600" : "private, no-store");
    return response;
}

http::Response UploadService::serve_signed(const http::Request& request) const {
    const auto& key = request.param("objectKey");
    const auto expires = request.query_value("expires").value_or("");
    const auto signature = request.query_value("signature").value_or("");
    std::int64_t expires_at = 0;
    try {
        expires_at = std::stoll(expires);
    } catch (const std::exception&) {
        return form_error(403, "uploads.link_invalid", "This link is not valid.");
    }
    if (!is_valid_object_key(key) || !signer_.verify_access(key, expires_at, signature)) {
        return form_error(403, "uploads.link_invalid", "This link is not valid.");
    }
    if (expires_at <= auth::unix_now()) {
        return form_error(403, "uploads.link_expired", "This link has expired.");
    }
    const auto object = find(key);
    if (!object) return form_error(404, "uploads.not_found", "The file does not exist.");
    return serve(*object);
}

http::Response UploadService::serve_public(const http::Request& request) const {
    const auto& key = request.param("objectKey");
    const auto object = is_valid_object_key(key) ? find(key) : std::nullopt;
    if (!object || !object->is_public) {
        return form_error(404, "uploads.not_found", "The file does not exist.");
    }
    return serve(*object);
}

void UploadService::add_routes(http::Router& router) {
    router.post(
        "/storage/uploads", [this](http::Request& request) { return accept_form(request); },
        http::Access::anyone);
    router.get(
        "/storage/objects/{objectKey}",
        [this](http::Request& request) { return serve_signed(request); }, http::Access::anyone);
    router.get(
        "/storage/public/{objectKey}",
        [this](http::Request& request) { return serve_public(request); }, http::Access::anyone);
}

}  // namespace murmika::uploads

/*
 * Checks and normalises the user-supplied parts of a message: its text, its link preview and its
 * file names, and shortens text for previews. Bad content or a malformed preview throws a 400,
 * while a bad file name comes back as nullopt and leaves the response to the caller.
 */
#include "messages/message_input.hpp"

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "link_previews/preview_resolver.hpp"

namespace murmika::messages {

using http::ApiError;

constexpr std::size_t kMaxLinkLength = 2048;

std::string content_from(const nlohmann::json& body) {
    const auto it = body.find("content");
    // Missing and null content both become an empty string; whether an empty message is acceptable
    // is not decided here.
    if (it == body.end() || it->is_null()) return {};
    if (!it->is_string()) {
        throw ApiError::bad_request("messages.content_invalid", "The content must be text.",
                                    {{"field", "content"}});
    }
    auto content = it->get<std::string>();
    if (http::utf8_length(content) > kMaxContentLength) {
        throw ApiError::bad_request("messages.content_invalid", "The message is too long.",
                                    {{"field", "content"}, {"max", kMaxContentLength}});
    }
    // A NUL ends the text early wherever it is shown or copied as a C string.
    if (content.find('\0') != std::string::npos) {
        throw ApiError::bad_request("messages.content_invalid",
                                    "The message holds a character that cannot be sent.",
                                    {{"field", "content"}});
    }
    return content;
}

namespace {

bool is_http_url(const std::string& text) {
    return text.size() <= kMaxLinkLength &&
           (text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0);
}

}  // namespace

std::optional<nlohmann::json> link_preview_from(const nlohmann::json& body,
                                                const std::string& content,
                                                link_previews::PreviewResolver* previews) {
    // Tested first, so the shape of a suppressed preview is never examined.
    if (http::optional_bool(body, "suppressLinkPreview").value_or(false)) return std::nullopt;
    const auto it = body.find("linkPreview");
    if (it == body.end() || it->is_null()) return std::nullopt;
    const auto invalid = [] {
        return ApiError::bad_request("messages.request_invalid", "The link preview is not valid.",
                                     {{"field", "linkPreview"}});
    };
    if (!it->is_object()) throw invalid();
    const auto url = it->find("url");
    if (url == it->end() || !url->is_string() || !is_http_url(url->get<std::string>())) {
        throw invalid();
    }
    // These fields are checked although their values are not stored; only the resolver's result
    // is.
    for (const char* field : {"title", "description", "siteName", "imageUrl"}) {
        const auto value = it->find(field);
        if (value == it->end() || value->is_null()) continue;
        if (!value->is_string() || value->get<std::string>().size() > kMaxLinkLength) {
            throw invalid();
        }
    }
    // After the loop above, an imageUrl that is present is either null or a string, so the string
    // test here just lets null through.
    if (const auto image = it->find("imageUrl");
        image != it->end() && image->is_string() && !is_http_url(image->get<std::string>())) {
        throw invalid();
    }
    // Without a resolver the preview is dropped, but only after validation, so a malformed one
    // still gets its 400.
    if (!previews) return std::nullopt;
    const auto resolved = previews->preview_for_message(url->get<std::string>(), content);
    if (!resolved) return std::nullopt;
    return link_previews::stored_json(*resolved);
}

std::optional<std::string> valid_file_name(const std::string& raw) {
    auto name = http::trim(raw);
    // Tested after trimming, so a name of only trimmed characters counts as empty and surrounding
    // ones do not use up the 255 bytes.
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return std::nullopt;
    for (const char ch : name) {
        // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed and
        // would be refused as control characters.
        if (ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20) return std::nullopt;
    }
    return name;
}

std::string preview_text(const std::string& content) {
    constexpr std::size_t kPreviewLength = 180;
    std::string out;
    std::size_t chars = 0;
    for (const char ch : content) {
        const auto byte = static_cast<unsigned char>(ch);
        // Continuation bytes (10xxxxxx) are not counted, so the cut falls just before the first
        // byte of the 181st character. Text of exactly 180 characters is returned unchanged.
        if ((byte & 0xC0) != 0x80 && ++chars > kPreviewLength) return out + "...";
        out.push_back(ch);
    }
    return out;
}

}  // namespace murmika::messages

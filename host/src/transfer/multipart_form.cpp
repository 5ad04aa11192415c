/*
 * Builds the text around a borrowed file so that the two together form a multipart/form-data body.
 * build_multipart_form draws one random boundary and uses it in the content type, before each part
 * and in the closing line; pieces() then lists head, file and tail in sending order. The media
 * type check is one left-to-right scan whose helpers return the index where they stopped.
 * build_multipart_form does not call it, so a caller has to check the file type beforehand.
 */
#include "transfer/multipart_form.hpp"

#include "core/random_hex.hpp"

namespace murmika::transfer {
namespace {

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Answers the index just past the token; getting `at` back unchanged means no token was there,
// which is how empty names and values are noticed.
std::size_t take_token(std::string_view text, std::size_t at) {
    while (at < text.size() && is_token_char(text[at])) ++at;
    return at;
}

std::size_t skip_spaces(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

// Quotes and line breaks in part names are escaped the way browsers do it.
std::string escape_disposition_value(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

std::string random_boundary() {
    return "----MurmikaFormBoundary" + random_hex(16);
}

}  // namespace

// For "text/plain; charset=utf-8" the slash is at 4, the subtype ends at 10, the name runs from 12
// to the "=" at 19, and the value ends at 25, the text's size, so the next turn answers true.
// Spaces around "=" are refused.
bool is_valid_media_type(std::string_view text) {
    std::size_t at = take_token(text, 0);
    if (at == 0 || at >= text.size() || text[at] != '/') return false;
    const std::size_t subtype_start = at + 1;
    at = take_token(text, subtype_start);
    if (at == subtype_start) return false;
    while (true) {
        at = skip_spaces(text, at);
        if (at == text.size()) return true;
        if (text[at] != ';') return false;
        at = skip_spaces(text, at + 1);
        if (at == text.size()) return true;  // a trailing ";" is tolerated
        const std::size_t name_start = at;
        at = take_token(text, at);
        if (at == name_start || at >= text.size() || text[at] != '=') return false;
        ++at;
        if (at < text.size() && text[at] == '"') {
            ++at;
            while (at < text.size() && text[at] != '"') {
                const auto c = static_cast<unsigned char>(text[at]);
                if (c == '\\')
                    ++at;
                else if (c < 0x20 && c != '\t')
                    return false;
                ++at;
            }
            // A backslash as the very last character leaves `at` one past size(), so this has to
            // be >= and not ==.
            if (at >= text.size()) return false;
            ++at;
        } else {
            const std::size_t value_start = at;
            at = take_token(text, at);
            if (at == value_start) return false;
        }
    }
}

// Take the views once the form has its final place: moving it can relocate the characters of a
// short head or tail.
std::vector<std::span<const std::byte>> MultipartForm::pieces() const {
    return {std::as_bytes(std::span<const char>(head)), std::as_bytes(file),
            std::as_bytes(std::span<const char>(tail))};
}

MultipartForm build_multipart_form(const std::map<std::string, std::string>& fields,
                                   std::string_view file_name,
                                   std::span<const std::uint8_t> file_bytes,
                                   const std::optional<std::string>& file_type) {
    const std::string boundary = random_boundary();
    MultipartForm form;
    form.content_type = "multipart/form-data; boundary=" + boundary;
    std::string& head = form.head;
    for (const auto& [name, value] : fields) {
        head += "--" + boundary + "\r\n";
        head += "Content-Disposition: form-data; name=\"" + escape_disposition_value(name) +
                "\"\r\n\r\n";
        head += value;
        head += "\r\n";
    }
    head += "--" + boundary + "\r\n";
    head += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
            escape_disposition_value(file_name) + "\"\r\n";
    if (file_type) head += "Content-Type: " + *file_type + "\r\n";
    head += "\r\n";
    form.file = file_bytes;
    // The leading line break belongs to the boundary, so the receiver does not count it as part of
    // the file.
    form.tail = "\r\n--" + boundary + "--\r\n";
    return form;
}

}  // namespace murmika::transfer

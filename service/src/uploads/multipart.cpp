/*
 * Reads multipart/form-data bodies that arrive in pieces of any size. multipart_boundary takes the
 * boundary from the content type; feed() then appends bytes to pending_ and calls step() until it
 * needs more input. step() moves from the opening boundary to headers, data and the bytes after a
 * delimiter, and back to headers for another part. The handler hears on_part, then on_data zero or
 * more times, then on_part_end, and can stop the reading by returning false. parse_multipart runs
 * the same reader over a complete body.
 */
#include "uploads/multipart.hpp"

#include <algorithm>
#include <cctype>

namespace murmika::uploads {
namespace {

// Headers of one part (disposition and type); anything longer is not a form we sent.
constexpr std::size_t kMaxPartHeaderBytes = 8 * 1024;

// The lambda takes unsigned char because std::tolower is undefined for most negative values, which
// bytes above 127 can be as plain char.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of `key` in a header such as: form-data; name="file"; filename="a.png"
std::optional<std::string> header_parameter(std::string_view header, std::string_view key) {
    std::size_t pos = 0;
    while ((pos = header.find(';', pos)) != std::string_view::npos) {
        ++pos;
        auto rest = trim(header.substr(pos));
        const auto eq = rest.find('=');
        if (eq == std::string_view::npos) continue;
        // `key` must be given in lower case, since only the header's side is folded.
        if (lower(trim(rest.substr(0, eq))) != key) continue;
        auto value = trim(rest.substr(eq + 1));
        if (!value.empty() && value.front() == '"') {
            std::string out;
            for (std::size_t i = 1; i < value.size(); ++i) {
                // A backslash makes the next character literal: "a\"b" is read as a"b, and the
                // inner quote does not end the value.
                if (value[i] == '\\' && i + 1 < value.size()) {
                    out.push_back(value[++i]);
                } else if (value[i] == '"') {
                    return out;
                } else {
                    out.push_back(value[i]);
                }
            }
            // The closing quote never came, so the value is incomplete and counts as missing.
            return std::nullopt;
        }
        return std::string(value.substr(0, value.find(';')));
    }
    return std::nullopt;
}

}  // namespace

// The type is compared without regard to case, but the boundary is returned with its case kept
// because the reader matches it byte for byte.
std::optional<std::string> multipart_boundary(std::string_view content_type) {
    const auto type = lower(trim(content_type.substr(0, content_type.find(';'))));
    if (type != "multipart/form-data") return std::nullopt;
    auto boundary = header_parameter(content_type, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
    return boundary;
}

// delimiter_ is built from opening_, so the class must declare opening_ first. For the boundary X
// they are --X and the same with CR LF in front.
MultipartReader::MultipartReader(std::string_view boundary, PartHandler& handler)
    : opening_("--" + std::string(boundary)), delimiter_("\r\n" + opening_), handler_(handler) {}

MultipartReader::State MultipartReader::feed(std::string_view bytes) {
    // Bytes that come after the end of the form, or after a failure, are ignored and the final
    // state is repeated.
    if (state_ != State::reading) return state_;
    pending_.append(bytes);
    while (state_ == State::reading && step()) {
    }
    return state_;
}

// One step of the reader; false when it needs more bytes or has stopped.
bool MultipartReader::step() {
    const auto fail = [this](State state) {
        state_ = state;
        pending_.clear();
        return false;
    };
    switch (phase_) {
        case Phase::opening: {
            if (pending_.size() < opening_.size()) {
                // Too short to decide: with the boundary X, a lone - may still become --X and
                // waits, while any other first byte fails at once.
                return opening_.starts_with(pending_) ? false : fail(State::malformed);
            }
            if (!pending_.starts_with(opening_)) return fail(State::malformed);
            pending_.erase(0, opening_.size());
            phase_ = Phase::after_delimiter;
            return true;
        }
        case Phase::after_delimiter: {
            if (pending_.size() < 2) return false;
            if (pending_.starts_with("--")) {
                state_ = State::done;
                pending_.clear();
                return false;
            }
            if (!pending_.starts_with("\r\n")) return fail(State::malformed);
            pending_.erase(0, 2);
            phase_ = Phase::headers;
            return true;
        }
        case Phase::headers: {
            const auto end = pending_.find("\r\n\r\n");
            if (end == std::string::npos) {
                return pending_.size() > kMaxPartHeaderBytes ? fail(State::malformed) : false;
            }
            // Headers that arrive whole in one piece skip the size test above, so the limit is
            // tested here too: 9000 bytes are refused either way.
            if (end > kMaxPartHeaderBytes) return fail(State::malformed);
            // read_headers sets state_ itself when it returns false. Its view points into
            // pending_, so the erase must come after it.
            if (!read_headers(std::string_view(pending_).substr(0, end))) return false;
            pending_.erase(0, end + 4);
            phase_ = Phase::data;
            return true;
        }
        case Phase::data: {
            const auto next = pending_.find(delimiter_);
            if (next == std::string::npos) {
                // Everything but a possible start of the delimiter is data.
                const auto keep = std::min(pending_.size(), delimiter_.size() - 1);
                // With the 5-byte delimiter of the boundary X, "hello" and a CR make 6 pending
                // bytes: 4 are kept, 2 are passed on, and the CR can still meet its LF in the next
                // piece.
                const auto ready = pending_.size() - keep;
                if (ready > 0) {
                    if (!handler_.on_data(std::string_view(pending_).substr(0, ready)))
                        return fail(State::stopped);
                    pending_.erase(0, ready);
                }
                return false;
            }
            // A part without data gets no on_data call but still its on_part_end.
            if (next > 0 && !handler_.on_data(std::string_view(pending_).substr(0, next)))
                return fail(State::stopped);
            if (!handler_.on_part_end()) return fail(State::stopped);
            pending_.erase(0, next + delimiter_.size());
            phase_ = Phase::after_delimiter;
            return true;
        }
    }
    return false;
}

// Headers other than the two used here are skipped, but a line without a colon, or a part without
// a form-data disposition and a name, makes the body malformed.
bool MultipartReader::read_headers(std::string_view headers) {
    PartHeader part;
    bool has_disposition = false;
    while (!headers.empty()) {
        const auto eol = headers.find("\r\n");
        const auto line = headers.substr(0, eol);
        headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            state_ = State::malformed;
            return false;
        }
        const auto name = lower(trim(line.substr(0, colon)));
        const auto value = trim(line.substr(colon + 1));
        if (name == "content-disposition") {
            auto field = header_parameter(value, "name");
            if (lower(trim(value.substr(0, value.find(';')))) != "form-data" || !field) {
                state_ = State::malformed;
                return false;
            }
            part.name = std::move(*field);
            part.file_name = header_parameter(value, "filename");
            has_disposition = true;
        } else if (name == "content-type") {
            part.content_type = std::string(value);
        }
    }
    if (!has_disposition) {
        state_ = State::malformed;
        return false;
    }
    if (!handler_.on_part(part)) {
        state_ = State::stopped;
        return false;
    }
    return true;
}

namespace {

// on_data can rely on parts.back() because the reader calls on_part before it passes on data.
class CollectParts final : public PartHandler {
  public:
    bool on_part(const PartHeader& header) override {
        parts.push_back({header.name, header.file_name, header.content_type, {}});
        return true;
    }
    bool on_data(std::string_view bytes) override {
        parts.back().data.append(bytes);
        return true;
    }
    bool on_part_end() override { return true; }
    std::vector<FormPart> parts;
};

}  // namespace

std::optional<std::vector<FormPart>> parse_multipart(std::string_view body,
                                                     std::string_view boundary) {
    CollectParts collect;
    MultipartReader reader(boundary, collect);
    // A body cut short leaves the reader in State::reading, so it is refused like a malformed one
    // and no partial list is returned.
    if (reader.feed(body) != MultipartReader::State::done) return std::nullopt;
    return std::move(collect.parts);
}

}  // namespace murmika::uploads

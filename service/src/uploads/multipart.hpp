#pragma once

// A multipart/form-data reader (RFC 7578) for the storage form post. It reads the body as it
// arrives, so a file part can go straight to disk once the fields before it have been checked.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murmika::uploads {

struct PartHeader {
    std::string name;
    std::optional<std::string> file_name;  // present for file parts
    std::string content_type;              // empty when the part has none
};

// Gets the parts as they are read. Returning false from any call stops the reader.
class PartHandler {
  public:
    virtual ~PartHandler() = default;
    virtual bool on_part(const PartHeader& header) = 0;
    virtual bool on_data(std::string_view bytes) = 0;
    virtual bool on_part_end() = 0;
};

class MultipartReader {
  public:
    enum class State { reading, done, malformed, stopped };

    MultipartReader(std::string_view boundary, PartHandler& handler);

    // Takes the next bytes of the body, in pieces of any size; bytes after the closing
    // delimiter are ignored.
    State feed(std::string_view bytes);
    State state() const { return state_; }

  private:
    enum class Phase { opening, headers, data, after_delimiter };
    bool step();
    bool read_headers(std::string_view block);

    std::string opening_;    // "--" boundary
    std::string delimiter_;  // CRLF "--" boundary
    PartHandler& handler_;
    std::string pending_;
    Phase phase_ = Phase::opening;
    State state_ = State::reading;
};

// The boundary parameter of a multipart/form-data Content-Type, or nullopt.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// The whole body at once: nullopt when it is not well-formed multipart with that boundary.
struct FormPart {
    std::string name;
    std::optional<std::string> file_name;
    std::string content_type;
    std::string data;
};
std::optional<std::vector<FormPart>> parse_multipart(std::string_view body,
                                                     std::string_view boundary);

}  // namespace murmika::uploads

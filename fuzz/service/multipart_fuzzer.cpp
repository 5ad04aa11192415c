// The multipart reader, fed the same body whole and in pieces of varying size: both must agree
// on the parts, and neither may read out of bounds. The first input byte picks the piece size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "uploads/multipart.hpp"

using namespace murmika::uploads;

namespace {

constexpr std::string_view kBoundary = "FuzzBoundary";

class Collect final : public PartHandler {
  public:
    bool on_part(const PartHeader& header) override {
        parts.push_back({header.name, header.file_name, header.content_type, ""});
        return true;
    }
    bool on_data(std::string_view bytes) override {
        if (parts.empty()) std::abort();  // data before any part header
        parts.back().data.append(bytes);
        return true;
    }
    bool on_part_end() override { return true; }
    std::vector<FormPart> parts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

    (void)multipart_boundary(body.substr(0, 200));
    const auto whole = parse_multipart(body, kBoundary);

    Collect collected;
    MultipartReader reader(kBoundary, collected);
    for (std::size_t at = 0; at < body.size() && reader.state() == MultipartReader::State::reading;
         at += piece) {
        reader.feed(body.substr(at, piece));
    }
    if (whole && reader.state() == MultipartReader::State::done) {
        if (whole->size() != collected.parts.size()) std::abort();
        for (std::size_t i = 0; i < whole->size(); ++i) {
            const auto& a = (*whole)[i];
            const auto& b = collected.parts[i];
            if (a.name != b.name || a.file_name != b.file_name ||
                a.content_type != b.content_type || a.data != b.data) {
                std::abort();
            }
        }
    }
    return 0;
}

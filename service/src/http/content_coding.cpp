/*
 * Picks a content coding from an Accept-Encoding value and compresses whole buffers with zlib or
 * Brotli. preferred_coding splits the header into elements, has weight_of read each one's q
 * parameter and compares the results; encode then hands the data to the matching compressor. The
 * parsing works on views into the caller's header text and copies nothing. Compression failures
 * come back as nullopt, not as exceptions.
 */
#include "http/content_coding.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace murmika::http {

namespace {

// The casts matter: std::isspace is undefined for negative values, which a plain char above 0x7F
// can be.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    // The size check has to come first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The weight of one list element ("gzip;q=0.5"); 1 without a q parameter, 0 when unreadable.
double weight_of(std::string_view parameters) {
    // Takes one parameter per round. Without a further ';', end is npos, so substr takes all that
    // is left and the empty view ends the loop.
    while (!parameters.empty()) {
        const auto end = parameters.find(';');
        const auto parameter = trim(parameters.substr(0, end));
        parameters =
            end == std::string_view::npos ? std::string_view{} : parameters.substr(end + 1);
        if (parameter.size() < 2 || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q' ||
            parameter[1] != '=') {
            continue;
        }
        const auto value = trim(parameter.substr(2));
        double weight = 0;
        const auto [rest, error] =
            std::from_chars(value.data(), value.data() + value.size(), weight);
        // The number must fill the whole value: "0.5" gives 0.5, while "0.5x" or an empty value
        // gives 0, which counts as a refusal of that coding.
        return error == std::errc{} && rest == value.data() + value.size() ? weight : 0;
    }
    return 1;
}

}  // namespace

ContentCoding preferred_coding(std::string_view accept_encoding) {
    // Optionals keep "not mentioned" apart from "refused with weight 0". For "gzip;q=0, *" gzip
    // stays at 0 while Brotli takes 1 from the wildcard. If a coding is listed twice, the last
    // weight wins.
    std::optional<double> gzip;
    std::optional<double> brotli;
    std::optional<double> any;
    while (!accept_encoding.empty()) {
        const auto end = accept_encoding.find(',');
        const auto element = accept_encoding.substr(0, end);
        accept_encoding =
            end == std::string_view::npos ? std::string_view{} : accept_encoding.substr(end + 1);
        const auto semicolon = element.find(';');
        const auto coding = trim(element.substr(0, semicolon));
        const auto weight =
            semicolon == std::string_view::npos ? 1.0 : weight_of(element.substr(semicolon + 1));
        if (equals_ignoring_case(coding, "gzip") || equals_ignoring_case(coding, "x-gzip")) {
            gzip = weight;
        } else if (equals_ignoring_case(coding, "br")) {
            brotli = weight;
        } else if (coding == "*") {
            any = weight;
        }
    }
    // A coding named outright overrides the wildcard.
    const double gzip_weight = gzip.value_or(any.value_or(0));
    const double brotli_weight = brotli.value_or(any.value_or(0));
    // The test for above zero keeps a 0 to 0 tie from choosing Brotli. "br;q=0.5, gzip" compares
    // 0.5 with 1 and gives gzip; an empty header leaves both at 0 and ends at identity.
    if (brotli_weight > 0 && brotli_weight >= gzip_weight) return ContentCoding::brotli;
    if (gzip_weight > 0) return ContentCoding::gzip;
    return ContentCoding::identity;
}

std::string_view coding_token(ContentCoding coding) {
    switch (coding) {
        case ContentCoding::gzip:
            return "gzip";
        case ContentCoding::brotli:
            return "br";
        case ContentCoding::identity:
            break;
    }
    return {};
}

std::optional<std::string> encode(ContentCoding coding, std::string_view data) {
    switch (coding) {
        case ContentCoding::gzip:
            return gzip_compress(data);
        case ContentCoding::brotli:
            return brotli_compress(data);
        case ContentCoding::identity:
            break;
    }
    return std::string(data);
}

std::optional<std::string> gzip_compress(std::string_view data) {
    z_stream stream{};
    // 15 window bits plus 16 selects the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    // deflateBound depends on the settings given to deflateInit2, so it must come after it. The
    // buffer is then large enough for a single deflate call with Z_FINISH to complete.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    // zlib only reads the input; the const_cast is there for the pointer type of next_in.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // The length is read before deflateEnd tears the stream down, and deflateEnd comes before the
    // result check so that the failure path frees zlib's state too.
    const auto written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::string> brotli_compress(std::string_view data) {
    // Quality 9 packs within a few per cent of the slowest setting at a tenth of its time, so the
    // first request for a large script is not held for seconds.
    constexpr int kQuality = 9;
    std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    // The bound is 0 when the size would overflow. Empty input still gets a non-zero bound and
    // encodes normally.
    if (out.empty()) return std::nullopt;
    // Goes in as the buffer's capacity and comes out as the encoded length, to which the string is
    // then cut.
    std::size_t written = out.size();
    if (BrotliEncoderCompress(kQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                              reinterpret_cast<const std::uint8_t*>(data.data()), &written,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
        return std::nullopt;
    }
    out.resize(written);
    return out;
}

}  // namespace murmika::http

/*
 * Turns configured minisign text into a key and checks signatures with it. Both paths unwrap an
 * outer base64 layer, split the result into lines and decode the binary line inside. The key from
 * parse_minisign_public_key is then matched by its id and used for two Ed25519 checks, first over
 * the data and then over the trusted comment. The comment is handed out only after both succeed.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace murmika::updater {
namespace {

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // Decoded base64 is never longer than its text, so this size is enough; it is cut to the real
    // length below.
    std::vector<std::uint8_t> out(text.size());
    std::size_t length = 0;
    // Whitespace is skipped, so wrapped text decodes. With no end pointer passed, libsodium fails
    // on trailing characters it cannot decode instead of stopping there quietly.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return fail("not valid base64");
    }
    out.resize(length);
    return out;
}

// The lines are views into `text`, which must outlive them. Empty lines in the middle count, but a
// final line break adds none: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool ready() {
    // The static makes initialisation run once, even with concurrent callers. sodium_init answers
    // 1 when the library was already set up, hence the test for >= 0.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
    if (!ready()) return fail("cryptography library unavailable");
    auto decoded = decode_base64(text);
    if (!decoded) return fail("public key is " + decoded.error());
    std::vector<std::uint8_t> raw = std::move(*decoded);
    // A bare key line decodes to 42 bytes: 2 for the algorithm, 8 for the key id, 32 for the key.
    // Any other length is read as the text of a key file.
    if (raw.size() != 42) {
        // The base64 form of the key file: its second line holds the key.
        const std::string file(raw.begin(), raw.end());
        const auto lines = lines_of(file);
        if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
            return fail("public key is not a minisign key");
        }
        auto key_line = decode_base64(lines[1]);
        if (!key_line) return fail("public key line is " + key_line.error());
        raw = std::move(*key_line);
    }
    // Checked for both forms, so the fixed offsets of the copies below stay within `raw`.
    if (raw.size() != 42 || raw[0] != 'E' || raw[1] != 'd') {
        return fail("public key is not a minisign Ed25519 key");
    }
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw.data() + 2, 8);
    std::memcpy(key.key.data(), raw.data() + 10, 32);
    return key;
}

Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_text,
                                    std::span<const std::byte> data) {
    if (!ready()) return fail("cryptography library unavailable");
    auto decoded = decode_base64(signature_text);
    if (!decoded) return fail("signature is " + decoded.error());
    const std::string file(decoded->begin(), decoded->end());
    const auto lines = lines_of(file);
    // Four lines are needed: untrusted comment, signature, trusted comment, and the signature over
    // that comment.
    if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
        lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
        return fail("signature is not a minisign signature file");
    }
    auto signature = decode_base64(lines[1]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the Ed25519 signature, which
    // therefore starts at offset 10.
    if (!signature || signature->size() != 74) return fail("signature line is malformed");
    const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
    const bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
    if (!prehashed && !legacy) return fail("signature algorithm is not supported");
    // The id only selects the key and gives a clearer error; the proof is the signature check
    // below.
    if (std::memcmp(signature->data() + 2, key.key_id.data(), 8) != 0) {
        return fail("signature was made with another key");
    }
    const std::uint8_t* ed_signature = signature->data() + 10;

    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int verified = -1;
    if (prehashed) {
        // The full 64-byte hash, without a key, is the signed message here; another hash length
        // would make every such signature fail.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
        verified =
            crypto_sign_verify_detached(ed_signature, hash.data(), hash.size(), key.key.data());
    } else {
        verified = crypto_sign_verify_detached(ed_signature, bytes, data.size(), key.key.data());
    }
    if (verified != 0) return fail("signature does not match the archive");

    // The trusted comment is bound to the signature by a second signature over both.
    const std::string_view comment = lines[2].substr(kTrustedPrefix.size());
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != crypto_sign_BYTES) {
        return fail("trusted comment signature is malformed");
    }
    // The signed message is the 64 raw signature bytes followed by the comment without its prefix
    // or line ending.
    std::vector<unsigned char> signed_comment(ed_signature, ed_signature + 64);
    signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                    key.key.data()) != 0) {
        return fail("trusted comment signature does not match");
    }
    // Copied because `comment` views `file`, which ends with this function.
    return std::string(comment);
}

}  // namespace murmika::updater

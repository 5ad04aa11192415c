#include "transfer/attachment_download.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "links/web_url.hpp"
#include "transfer/file_name.hpp"
#include "transfer/http_client.hpp"

namespace murmika::transfer {
namespace {

// Closes the descriptor on every path out.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string random_suffix() {
    std::array<unsigned char, 6> random{};
    randombytes_buf(random.data(), random.size());
    std::array<char, 13> hex{};
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    return hex.data();
}

}  // namespace

std::string target_path_to_string(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        const auto lead = static_cast<unsigned char>(raw[i]);
        std::size_t length = lead < 0x80                      ? 1
                             : (lead >= 0xC2 && lead <= 0xDF) ? 2
                             : (lead >= 0xE0 && lead <= 0xEF) ? 3
                             : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                              : 0;
        bool valid = length > 0 && i + length <= raw.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length >= 3) {
            const auto second = static_cast<unsigned char>(raw[i + 1]);
            // Overlong forms, surrogates and values past U+10FFFF.
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
                valid = false;
            }
        }
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(raw, i, length);
        i += length;
    }
    return out;
}

Result<Ok> write_file_whole(const std::filesystem::path& path, const std::string& bytes) {
    // Written beside the target and renamed over it: a full disk or a crash midway leaves the
    // user's existing file (if any) untouched and no half-written file behind.
    std::filesystem::path temporary = path;
    temporary += ".murmika-" + random_suffix() + ".part";
    {
        FileDescriptor file;
        file.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0) return fail("cannot create the file");
        if (!write_all(file.fd, bytes) || ::fsync(file.fd) != 0) {
            ::unlink(temporary.c_str());
            return fail("cannot write the file");
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot move the file into place");
    }
    return Ok{};
}

Result<std::optional<std::string>> download_attachment_to_path(const std::string& url,
                                                               const std::string& file_name,
                                                               const SaveDialog& save_dialog,
                                                               const FileWriter& write_file) {
    auto parsed = links::parse_web_url(url);
    if (!parsed) return fail(kInvalidDownloadUrl);
    if (!parsed->is_web()) return fail(kOnlyWebDownloads);

    auto chosen = save_dialog(sanitize_file_name(file_name));
    if (!chosen) return fail(kSaveDialogFailed);
    if (!chosen->has_value()) return std::optional<std::string>{};
    const std::filesystem::path target = **chosen;

    auto client = HttpClient::build(*parsed);
    if (!client) return fail(kClientBuildFailed);

    std::string body;
    const auto head =
        client->send(*parsed, HttpRequest{}, [&](const HttpResponseHead& response, auto piece) {
            if (response.status < 200 || response.status > 299) {
                return true;  // a refusal's body is not the file
            }
            constexpr std::uint64_t kReserveLimit = std::uint64_t{256} << 20;
            if (body.empty() && response.content_length &&
                *response.content_length <= kReserveLimit) {
                body.reserve(*response.content_length);  // one allocation for the usual sizes
            }
            if (body.size() + piece.size() > body.max_size() / 2) {
                return false;
            }
            body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return true;
        });
    if (!head) {
        // A body that broke off or could not be held (the sink stopped) was not readable.
        const auto kind = head.error().kind;
        const bool body_broke = kind == HttpFailureKind::Body || kind == HttpFailureKind::Aborted;
        return fail(body_broke ? kDownloadBodyFailed : kDownloadFailed);
    }
    if (head->status < 200 || head->status > 299) return fail(kDownloadFailed);

    if (!write_file(target, body)) return fail(kDiskWriteFailed);
    return std::optional<std::string>{target_path_to_string(target)};
}

}  // namespace murmika::transfer

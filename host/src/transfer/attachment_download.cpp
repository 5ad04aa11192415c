/*
 * Checks the address, asks the user for a target, then streams the response into a PartFile and
 * commits it at the end. The file is created inside the body callback when the first piece of a
 * 2xx answer arrives, so a refused request creates nothing. Failures on the way are mapped to the
 * fixed user-facing texts, and a cancelled dialog is a success without a path.
 */
#include "transfer/attachment_download.hpp"

#include "links/web_url.hpp"
#include "transfer/file_name.hpp"
#include "transfer/http_client.hpp"
#include "transfer/part_file.hpp"

namespace murmika::transfer {

std::string target_path_to_string(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        const auto lead = static_cast<unsigned char>(raw[i]);
        // C0 and C1 could only start overlong two-byte forms, and nothing above F4 starts a valid
        // sequence, so they get length 0 like stray continuation bytes.
        std::size_t length = lead < 0x80                      ? 1
                             : (lead >= 0xC2 && lead <= 0xDF) ? 2
                             : (lead >= 0xE0 && lead <= 0xEF) ? 3
                             : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                              : 0;
        // Also catches a sequence cut off by the end of the path, before the loop below reads past
        // it.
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
            // Only one byte is skipped, so a valid character right after a bad byte survives: 61
            // FF 62 gives "a", U+FFFD, "b".
            ++i;
            continue;
        }
        out.append(raw, i, length);
        i += length;
    }
    return out;
}

Result<std::optional<std::string>> download_attachment_to_path(const std::string& url,
                                                               const std::string& file_name,
                                                               const SaveDialog& save_dialog) {
    auto parsed = links::parse_web_url(url);
    if (!parsed) return fail(kInvalidDownloadUrl);
    if (!parsed->is_web()) return fail(kOnlyWebDownloads);

    // The dialog comes before any network traffic, so cancelling costs no request.
    auto chosen = save_dialog(sanitize_file_name(file_name));
    if (!chosen) return fail(kSaveDialogFailed);
    if (!chosen->has_value()) return std::optional<std::string>{};
    const std::filesystem::path target = **chosen;

    auto client = HttpClient::build(*parsed);
    if (!client) return fail(kClientBuildFailed);

    std::optional<PartFile> file;
    bool disk_failed = false;
    const auto head =
        client->send(*parsed, HttpRequest{}, [&](const HttpResponseHead& response, auto piece) {
            if (response.status < 200 || response.status > 299) {
                // Returning true lets the refusal run to its end, so send answers with the status
                // and not with an aborted transfer.
                return true;  // a refusal's body is not the file
            }
            if (!file) {
                auto created = PartFile::create(target);
                if (!created) {
                    disk_failed = true;
                    return false;
                }
                file.emplace(std::move(*created));
            }
            if (!file->write(piece)) {
                disk_failed = true;
                return false;
            }
            return true;
        });
    if (!head) {
        // Checked first, because a callback that returned false also ends as Aborted and would
        // otherwise be reported as an unreadable body.
        if (disk_failed) return fail(kDiskWriteFailed);
        // A body that broke off was not readable.
        const auto kind = head.error().kind;
        const bool body_broke = kind == HttpFailureKind::Body || kind == HttpFailureKind::Aborted;
        return fail(body_broke ? kDownloadBodyFailed : kDownloadFailed);
    }
    // The callback dropped such a body, so file is still empty here.
    if (head->status < 200 || head->status > 299) return fail(kDownloadFailed);

    if (!file) {  // an empty file: no piece ever arrived
        auto created = PartFile::create(target);
        if (!created) return fail(kDiskWriteFailed);
        file.emplace(std::move(*created));
    }
    // Success is reported only after the commit, so the returned path names the finished file.
    if (!file->commit()) return fail(kDiskWriteFailed);
    return std::optional<std::string>{target_path_to_string(target)};
}

}  // namespace murmika::transfer

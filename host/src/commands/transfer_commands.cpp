/*
 * Connects the command bodies to the transfer functions and turns their results into answers. The
 * download passes in a callback that asks for the target path through the runtime's blocking pool.
 * The uploads differ in where the bytes come from: a buffer in memory, a picked file, or a stream
 * that is still filling. The streamed one also sorts failures by whether the page or the transfer
 * was at fault.
 */
#include "commands/transfer_commands.hpp"

#include <chrono>
#include <filesystem>
#include <span>

#include "transfer/attachment_download.hpp"
#include "transfer/presigned_upload.hpp"

namespace murmika::commands {

CommandAnswer download_attachment_to_path(CommandContext& context, const std::string& url,
                                          const std::string& file_name) {
    // The dialog blocks until the user answers; it waits on the blocking pool, never on a
    // command worker (the dialog itself is shown by the main thread).
    const transfer::SaveDialog ask =
        [&context](const std::string& suggested) -> Result<std::optional<std::filesystem::path>> {
        // `suggested` is captured by value because the job runs on another thread and should not
        // depend on the caller's string.
        auto waiting = context.runtime.spawn_blocking(
            [&context, suggested] { return context.save_dialog.ask_save_path(suggested); });
        try {
            // get() waits for the job and rethrows what it threw; the catch below turns that into
            // an ordinary failure.
            auto chosen = waiting.get();
            if (!chosen) return fail(chosen.error());
            // Three outcomes are kept apart: a failure, an empty optional for a cancelled dialog,
            // and a path.
            if (!chosen->has_value()) return std::optional<std::filesystem::path>{};
            return std::optional<std::filesystem::path>{std::filesystem::path(**chosen)};
        } catch (...) {
            return fail("the blocking worker stopped");
        }
    };
    auto saved = transfer::download_attachment_to_path(url, file_name, ask);
    if (!saved) return CommandAnswer::failure(saved.error());
    // Cancelling is a success with null, so the page does not show it as an error.
    if (!saved->has_value()) return CommandAnswer::success(nullptr);
    return CommandAnswer::success(**saved);
}

// The span only views `file_bytes`, so the caller's buffer must stay alive and unchanged until the
// upload returns.
CommandAnswer upload_presigned_post(CommandContext&, const std::string& url,
                                    const std::map<std::string, std::string>& fields,
                                    const std::string& file_name, const Bytes& file_bytes) {
    auto uploaded = transfer::upload_presigned_post(
        url, fields, file_name,
        std::span<const std::uint8_t>(file_bytes.data(), file_bytes.size()));
    if (!uploaded) return CommandAnswer::failure(uploaded.error());
    return CommandAnswer::success(nullptr);
}

CommandAnswer upload_presigned_post_picked(CommandContext&, const std::string& url,
                                           const std::map<std::string, std::string>& fields,
                                           const std::string& file_name,
                                           const transfer::PickedFile& file) {
    auto uploaded = transfer::upload_presigned_post_picked(url, fields, file_name, file);
    if (!uploaded) return CommandAnswer::failure(uploaded.error());
    return CommandAnswer::success(nullptr);
}

namespace {

// A page that stops handing the file over for this long has given up on it.
constexpr std::chrono::seconds kIncomingStall(30);

}  // namespace

CommandAnswer upload_presigned_post_streamed(CommandContext&, const std::string& url,
                                             const std::map<std::string, std::string>& fields,
                                             const std::string& file_name,
                                             const std::shared_ptr<IncomingBytes>& file_bytes) {
    // The stall limit applies to each wait, not to the whole file: an upload may take ten minutes
    // as long as bytes keep arriving with gaps under 30 seconds. Both callbacks hold `file_bytes`
    // by reference and are meant for use during this call only.
    const transfer::UploadStream stream{
        [&file_bytes] { return file_bytes->wait_length(kIncomingStall); },
        [&file_bytes](std::uint64_t offset, std::span<std::byte> into) {
            return file_bytes->read_at(offset, into, kIncomingStall);
        }};
    auto uploaded = transfer::upload_presigned_post_streamed(url, fields, file_name, stream);
    if (uploaded) return CommandAnswer::success(nullptr);
    // Bytes that stopped arriving are the argument's fault, not the storage service's.
    if (uploaded.error() == transfer::kUploadFileIncomplete || file_bytes->broken()) {
        // broken() catches the case where the page gave up but the transfer reported some other
        // error. The key and command are spelled out because this function is not given them; they
        // must match the names used in the dispatcher, so that the page sees the same text as for
        // a refused argument.
        return CommandAnswer::failure(damaged_bytes_error("fileBytes", "upload_presigned_post"));
    }
    return CommandAnswer::failure(uploaded.error());
}

}  // namespace murmika::commands

#pragma once
// Installing a verified update archive (gzip-compressed tar) over the installed application.
// The archive holds one top-level folder whose content becomes the application folder. It is
// unpacked beside the application folder first, refusing anything that could write outside it
// (absolute paths, "..", links leading out, device and pipe files); then the two folders trade
// places in one atomic exchange, so the application folder is never missing. Where the file
// system cannot exchange, two renames are used and the old folder is put back if the second fails.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace murmika::updater {

struct InstallTarget {
    std::filesystem::path app_dir;  // the installed application folder
    std::string executable;         // its program, relative to app_dir; must exist in the archive
    // Folders with the user's own data (the web engine profile: local storage, sign-in). An
    // install that would replace one of them is refused.
    std::vector<std::filesystem::path> user_data;
};

// Renames `from` to `to`.
using RenameFunction =
    std::function<Result<Ok>(const std::filesystem::path& from, const std::filesystem::path& to)>;

struct ExchangeFailure {
    bool unsupported = false;  // the file system cannot exchange; nothing was changed
    std::string cause;
};
// Makes `first` and `second` trade places in one step.
using ExchangeFunction = std::function<Result<Ok, ExchangeFailure>(
    const std::filesystem::path& first, const std::filesystem::path& second)>;

Result<Ok> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);
// renameat2 with RENAME_EXCHANGE (on macOS the same step is renamex_np with RENAME_SWAP).
Result<Ok, ExchangeFailure> exchange_paths(const std::filesystem::path& first,
                                           const std::filesystem::path& second);

// The file operations of the swap; tests replace them to make a step fail.
struct SwapOperations {
    ExchangeFunction exchange = exchange_paths;
    RenameFunction rename = rename_path;
};

// Fails with the cause (for logs); the installed folder is then exactly as before, or, if even
// putting it back failed, kept aside where recover_interrupted_update finds it.
Result<Ok> install_update_archive(std::span<const std::byte> archive, const InstallTarget& target,
                                  const SwapOperations& swap = {});

// Run at start-up, before anything else touches the application folder. When the program was
// started from a folder an interrupted update kept aside (".NAME.previous-…") and the application
// folder NAME is missing, the kept folder is put back as NAME; the answer is then the folder the
// application now lives in. When the application folder is in place, leftovers of earlier updates
// beside it are removed. Fails with the cause, for the log.
Result<std::optional<std::filesystem::path>> recover_interrupted_update(
    const InstallTarget& running, const RenameFunction& rename = rename_path);

}  // namespace murmika::updater

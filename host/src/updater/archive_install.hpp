#pragma once
// Installing a verified update archive (gzip-compressed tar) over the installed application.
// The archive holds one top-level folder whose content becomes the application folder. It is
// unpacked beside the application folder first, refusing anything that could write outside it
// (absolute paths, "..", links leading out, device and pipe files); then the folders are swapped
// with renames, and the old folder is put back if the swap fails.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "core/result.hpp"

namespace murmika::updater {

struct InstallTarget {
    std::filesystem::path app_dir;  // the installed application folder
    std::string executable;         // its program, relative to app_dir; must exist in the archive
};

// Renames `from` to `to`; tests replace it to make a step of the swap fail.
using RenameFunction =
    std::function<Result<Ok>(const std::filesystem::path& from, const std::filesystem::path& to)>;

Result<Ok> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Fails with the cause (for logs); the installed folder is then exactly as before.
Result<Ok> install_update_archive(std::span<const std::byte> archive, const InstallTarget& target,
                                  const RenameFunction& rename = rename_path);

}  // namespace murmika::updater
